#pragma once

namespace Ogre
{
class MovableObject;
class SceneNode;
}

// Copies of the objects attached to game objects, for duplication.
namespace ObjectCopies
{
// Creates, under the target node's name, a copy of an entity, light, empty, camera, user-interface button, text
// or image, or particle system and attaches it to the target. Any other kind (a canvas, a billboard set, a
// manual object) is not copied. OGRE's exceptions (a name clash, a parameter a particle emitter refuses) pass
// to the caller.
void copyAttachedObject(Ogre::MovableObject* source, Ogre::SceneNode* target);
}

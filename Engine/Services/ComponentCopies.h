#pragma once

class GameObject;

namespace Ogre
{
class Component;
}

// Copies of components, for duplication and the inspector's "Paste component".
namespace ComponentCopies
{
// Appends to the target a new component of the source's type with the source's saved settings. Runtime state
// (bodies, sources, paths) is not copied: the new component builds its own. References to other nodes are
// copied as they are. A type without a copy is skipped.
void copyComponent(Ogre::Component* source, GameObject* target);
}

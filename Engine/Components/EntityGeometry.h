#pragma once

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <vector>

namespace Ogre
{
class Entity;
}

// An entity's triangles: its mesh scaled, then rotated, then moved; skinned entities in their current pose.
struct EntityGeometry
{
    std::vector<Ogre::Vector3> vertices;
    std::vector<int> indices; // three per triangle, into `vertices`
};

// Reads the mesh of the entity (main thread: it locks OGRE's hardware buffers). Shared vertices are read once and
// every sub-mesh that uses them indexes into that block.
EntityGeometry extractEntityGeometry(Ogre::Entity* entity, const Ogre::Vector3& position,
                                     const Ogre::Quaternion& orientation, const Ogre::Vector3& scale);

#pragma once

#include "Engine/OgreExtensions/Component.h"

#include <OgreVector.h>

#include <cstdint>
#include <string>

// A box carved out of the walkable area of the navigation mesh. The editor holds, shows and saves it; the tile
// cache takes it with the navigation mesh. The constructor registers with the navigation manager.
class NavMeshObstacle : public Ogre::Component
{
public:
    explicit NavMeshObstacle(Ogre::SceneNode* parent);
    ~NavMeshObstacle() override;

    std::string getComponentTypeName() override { return COMPONENT_TYPE; }

    static const std::string COMPONENT_TYPE;

    Ogre::Vector3 size = Ogre::Vector3::UNIT_SCALE; // half extents, node-local units
    Ogre::Vector3 offset = Ogre::Vector3::ZERO;     // centre of the box, node-local units
    uint32_t obstacleRef = 0;                       // tile-cache reference; 0 while not in the tile cache
};

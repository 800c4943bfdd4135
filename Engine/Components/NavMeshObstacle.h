#pragma once

#include "Engine/OgreExtensions/Component.h"

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>
#include <string>

// A box carved out of the walkable area of the navigation mesh through the tile cache, in both run modes. The
// constructor registers with the navigation manager, whose update adds, moves and re-adds it.
class NavMeshObstacle : public Ogre::Component
{
public:
    explicit NavMeshObstacle(Ogre::SceneNode* parent);
    ~NavMeshObstacle() override;

    std::string getComponentTypeName() override { return COMPONENT_TYPE; }
    void onSceneStart() override;
    void onStateChanged(bool enabled) override;
    void onNodeStateChanged(bool active) override;

    // Adds the box to the tile cache unless it is there already or there is no tile cache; a refused box keeps
    // `obstacleRef` 0 and is tried again by the next update.
    void addObstacle();
    void removeObstacle();
    void refreshObstacle();
    // Per frame while a navigation mesh exists: a box that moved, turned, grew or changed is put back once; a box
    // that is not in the tile cache (refused, or the cache was replaced) is added again.
    void update();
    // The axis-aligned world box around the node's transform of offset ± size.
    void worldBox(Ogre::Vector3& min, Ogre::Vector3& max) const;

    static const std::string COMPONENT_TYPE;

    Ogre::Vector3 size = Ogre::Vector3::UNIT_SCALE; // half extents, node-local units
    Ogre::Vector3 offset = Ogre::Vector3::ZERO;     // centre of the box, node-local units
    uint32_t obstacleRef = 0;                       // tile-cache reference; 0 while not in the tile cache

private:
    bool isLive() const; // enabled, on an active node

    // What the box was last put in the tile cache with.
    Ogre::Vector3 lastPosition = Ogre::Vector3::ZERO;
    Ogre::Quaternion lastOrientation = Ogre::Quaternion::IDENTITY;
    Ogre::Vector3 lastScale = Ogre::Vector3::UNIT_SCALE;
    Ogre::Vector3 lastSize = Ogre::Vector3::UNIT_SCALE;
    Ogre::Vector3 lastOffset = Ogre::Vector3::UNIT_SCALE;
    bool refreshPending = false; // a change waits for the tile cache to let the old box go
};

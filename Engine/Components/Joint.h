#pragma once

#include "Engine/OgreExtensions/Component.h"

#include <OgreVector.h>

#include <string>

// What every joint holds: the node it ties its rigid body to and where the two bodies meet. The editor holds the
// data; the Bullet constraint is built in runtime mode.
class Joint : public Ogre::Component
{
public:
    explicit Joint(Ogre::SceneNode* parent) : Ogre::Component(parent, nullptr) {}

    // Stores the name only; a built constraint keeps its bodies until the next build.
    void setConnectedObjectName(const std::string& name) { connectedObjectName = name; }
    std::string getConnectedObjectName() const { return connectedObjectName; }

    std::string connectedObjectName = "[None]";          // unique node name, not the alias
    Ogre::Vector3 anchor = Ogre::Vector3::ZERO;          // own node's local frame, before its scale
    Ogre::Vector3 connectedAnchor = Ogre::Vector3::ZERO; // connected node's local frame, before its scale
    bool linkedBodiesCollision = true;
};

#pragma once

#include "Engine/OgreExtensions/Component.h"

#include <OgreVector.h>

#include <string>

// Welds the node's rigid body to the connected node's. The editor holds the data; the Bullet constraint is
// built in runtime mode.
class FixedJoint : public Ogre::Component
{
public:
    explicit FixedJoint(Ogre::SceneNode* parent);

    std::string getComponentTypeName() override { return COMPONENT_TYPE; }

    // Stores the name only; a built constraint keeps its bodies until the next build.
    void setConnectedObjectName(const std::string& name) { connectedObjectName = name; }
    std::string getConnectedObjectName() const { return connectedObjectName; }

    static const std::string COMPONENT_TYPE;

    std::string connectedObjectName = "[None]"; // unique node name, not the alias
    Ogre::Vector3 anchor = Ogre::Vector3::ZERO;
    Ogre::Vector3 connectedAnchor = Ogre::Vector3::ZERO;
    bool linkedBodiesCollision = true;
};

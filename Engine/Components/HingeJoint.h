#pragma once

#include "Engine/OgreExtensions/Component.h"

#include <OgreVector.h>

#include <string>

// Lets the node's rigid body and the connected node's turn against each other about one axis within an angle
// range. The editor holds the data; the Bullet constraint is built in runtime mode.
class HingeJoint : public Ogre::Component
{
public:
    explicit HingeJoint(Ogre::SceneNode* parent);

    std::string getComponentTypeName() override { return COMPONENT_TYPE; }

    // Stores the name only; a built constraint keeps its bodies until the next build.
    void setConnectedObjectName(const std::string& name) { connectedObjectName = name; }
    std::string getConnectedObjectName() const { return connectedObjectName; }

    static const std::string COMPONENT_TYPE;

    std::string connectedObjectName = "[None]"; // unique node name, not the alias
    Ogre::Vector3 anchor = Ogre::Vector3::ZERO;
    Ogre::Vector3 connectedAnchor = Ogre::Vector3::ZERO;
    Ogre::Vector3 axis = Ogre::Vector3::UNIT_X; // in the own body's frame, not normalised
    float limitMin = -3.14f;                    // radians
    float limitMax = 3.14f;                     // radians
    bool linkedBodiesCollision = true;
};

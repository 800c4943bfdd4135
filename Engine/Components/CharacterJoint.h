#pragma once

#include "Engine/OgreExtensions/Component.h"

#include <OgreVector.h>

#include <string>

// Ties the node's rigid body to the connected node's with a six-degrees-of-freedom constraint whose rotation
// is bounded per axis. The editor holds the data; the Bullet constraint is built in runtime mode.
class CharacterJoint : public Ogre::Component
{
public:
    explicit CharacterJoint(Ogre::SceneNode* parent);

    std::string getComponentTypeName() override { return COMPONENT_TYPE; }

    // Stores the name only; a built constraint keeps its bodies until the next build.
    void setConnectedObjectName(const std::string& name) { connectedObjectName = name; }
    std::string getConnectedObjectName() const { return connectedObjectName; }

    static const std::string COMPONENT_TYPE;

    std::string connectedObjectName = "[None]";             // unique node name, not the alias
    Ogre::Vector3 anchor = Ogre::Vector3::ZERO;             // own node's local frame, before its scale
    Ogre::Vector3 connectedAnchor = Ogre::Vector3::ZERO;    // connected node's local frame, before its scale
    Ogre::Vector3 limitMin = Ogre::Vector3(-3.14f);         // radians about X, Y and Z of the joint frame
    Ogre::Vector3 limitMax = Ogre::Vector3(3.14f);          // radians
    Ogre::Vector3 spareVector1 = Ogre::Vector3::UNIT_SCALE; // saved with the joint; no computation reads it
    Ogre::Vector3 spareVector2 = Ogre::Vector3::UNIT_SCALE; // the same
    bool linkedBodiesCollision = true;
};

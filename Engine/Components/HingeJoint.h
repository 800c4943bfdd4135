#pragma once

#include "Engine/Components/Joint.h"

#include <OgreVector.h>

#include <string>

// Lets the node's rigid body and the connected node's turn against each other about one axis within an angle
// range. The editor holds the data; the Bullet constraint is built in runtime mode.
class HingeJoint : public Joint
{
public:
    explicit HingeJoint(Ogre::SceneNode* parent);

    std::string getComponentTypeName() override { return COMPONENT_TYPE; }

    static const std::string COMPONENT_TYPE;

    Ogre::Vector3 axis = Ogre::Vector3::UNIT_X; // in the own body's frame, not normalised
    float limitMin = -3.14f;                    // radians
    float limitMax = 3.14f;                     // radians
};

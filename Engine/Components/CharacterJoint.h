#pragma once

#include "Engine/Components/Joint.h"

#include <OgreVector.h>

#include <string>

// Ties the node's rigid body to the connected node's with a six-degrees-of-freedom constraint: the two joint points
// stay together and the rotation of one body against the other is bounded per axis of the world at the build.
class CharacterJoint : public Joint
{
public:
    explicit CharacterJoint(Ogre::SceneNode* parent);

    std::string getComponentTypeName() override { return COMPONENT_TYPE; }

    // An angle brought into [-pi, pi] the way the limits reach Bullet.
    static float normalizeAngle(float radians);

    static const std::string COMPONENT_TYPE;

    Ogre::Vector3 limitMin = Ogre::Vector3(-3.14f);         // radians about X, Y and Z of the joint frame
    Ogre::Vector3 limitMax = Ogre::Vector3(3.14f);          // radians
    Ogre::Vector3 spareVector1 = Ogre::Vector3::UNIT_SCALE; // saved with the joint; no computation reads it
    Ogre::Vector3 spareVector2 = Ogre::Vector3::UNIT_SCALE; // the same

protected:
    btTypedConstraint* createConstraint(btRigidBody& bodyA, btRigidBody& bodyB, const btTransform& frameA,
                                        const btTransform& frameB) override;
};

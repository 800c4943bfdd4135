#pragma once

#include "Engine/Components/Joint.h"

#include <OgreVector.h>

#include <string>

// Lets the node's rigid body and the connected node's turn against each other about one axis within an angle
// range. The hinge sits at the own anchor; the axis setting places the connected body's side, so the connected
// anchor plays no part in runtime mode.
class HingeJoint : public Joint
{
public:
    explicit HingeJoint(Ogre::SceneNode* parent);

    std::string getComponentTypeName() override { return COMPONENT_TYPE; }

    static const std::string COMPONENT_TYPE;

    Ogre::Vector3 axis = Ogre::Vector3::UNIT_X; // in the own body's frame, not normalised
    float limitMin = -3.14f;                    // radians
    float limitMax = 3.14f;                     // radians

protected:
    btTypedConstraint* createConstraint(btRigidBody& bodyA, btRigidBody& bodyB, const btTransform& frameA,
                                        const btTransform& frameB) override;
};

/*
 * A joint kind with no settings of its own: Joint decides when to build and release, and this
 * class only supplies the constraint.
 */
#pragma once

#include "Engine/Components/Joint.h"

#include <string>

// Welds the node's rigid body to the connected node's.
class FixedJoint : public Joint
{
public:
    explicit FixedJoint(Ogre::SceneNode* parent);

    std::string getComponentTypeName() override { return COMPONENT_TYPE; }

    static const std::string COMPONENT_TYPE;

protected:
    btTypedConstraint* createConstraint(btRigidBody& bodyA, btRigidBody& bodyB, const btTransform& frameA,
                                        const btTransform& frameB) override;
};

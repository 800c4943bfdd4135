/*
 * Creates the Bullet hinge when Joint builds, and gives it the angle limits and axis; Joint owns
 * the result.
 */
#include "Engine/Components/HingeJoint.h"

#include "Engine/Components/PhysicsSupport.h"

#include <btBulletDynamicsCommon.h>

const std::string HingeJoint::COMPONENT_TYPE = "HingeJoint";

HingeJoint::HingeJoint(Ogre::SceneNode* parent) : Joint(parent) {}

btTypedConstraint* HingeJoint::createConstraint(btRigidBody& bodyA, btRigidBody& bodyB, const btTransform& frameA,
                                                const btTransform& frameB)
{
    auto* hinge = new btHingeConstraint(bodyA, bodyB, frameA, frameB, false);
    hinge->setLimit(limitMin, limitMax, 0.9f, 0.3f, 1.0f);
    // setAxis takes a non-const reference, so the converted axis needs a named variable.
    btVector3 axisInA = toBullet(axis);
    hinge->setAxis(axisInA);
    return hinge;
}

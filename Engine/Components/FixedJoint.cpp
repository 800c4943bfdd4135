/*
 * Supplies the Bullet constraint that holds both frames together; Joint calls it during a build,
 * then owns and later deletes the result.
 */
#include "Engine/Components/FixedJoint.h"

#include <btBulletDynamicsCommon.h>

const std::string FixedJoint::COMPONENT_TYPE = "FixedJoint";

FixedJoint::FixedJoint(Ogre::SceneNode* parent) : Joint(parent) {}

btTypedConstraint* FixedJoint::createConstraint(btRigidBody& bodyA, btRigidBody& bodyB, const btTransform& frameA,
                                                const btTransform& frameB)
{
    return new btFixedConstraint(bodyA, bodyB, frameA, frameB);
}

/*
 * Supplies the constraint for the Joint base, with angular limits wrapped into a half turn either
 * way. The linear limits keep Bullet's default of zero, which holds the joint points together.
 */
#include "Engine/Components/CharacterJoint.h"

#include "Engine/Components/PhysicsSupport.h"
#include "Engine/OgreExtensions/GameObject.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

const std::string CharacterJoint::COMPONENT_TYPE = "CharacterJoint";

CharacterJoint::CharacterJoint(Ogre::SceneNode* parent) : Joint(parent) {}

float CharacterJoint::normalizeAngle(float radians)
{
    const float pi = 3.1415927f;
    const float twoPi = 6.2831855f;
    // The remainder keeps its sign and stays within one turn, so a single correction is enough: 4
    // becomes 4 - 6.2832 = -2.2832.
    float angle = std::fmod(radians, twoPi);
    if (angle < -pi)
        angle += twoPi;
    else if (angle > pi)
        angle -= twoPi;
    return angle;
}

btTypedConstraint* CharacterJoint::createConstraint(btRigidBody& bodyA, btRigidBody& bodyB, const btTransform& frameA,
                                                    const btTransform& frameB)
{
    // The last argument makes frame A the reference for the linear limits.
    auto* joint = new btGeneric6DofConstraint(bodyA, bodyB, frameA, frameB, true);
    joint->setAngularLowerLimit(
        btVector3(normalizeAngle(limitMin.x), normalizeAngle(limitMin.y), normalizeAngle(limitMin.z)));
    joint->setAngularUpperLimit(
        btVector3(normalizeAngle(limitMax.x), normalizeAngle(limitMax.y), normalizeAngle(limitMax.z)));
    return joint;
}

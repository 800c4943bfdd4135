/*
 * Turns a node's colliders and stored settings into one Bullet body and passes later changes of
 * those settings on to it. Building goes from initialize through buildBody to createBody, which
 * drops the old body, makes the new one and adds it to the world; buildBody then tells the
 * registered users. Teardown tells the users first, then takes the body out of the world and
 * deletes it. The setters of settings also store their value, so the next build starts from it.
 * centerOfMassTransform, set at each build, links the node's frame to the body's, and the pose
 * methods convert through it.
 */
#include "Engine/Components/RigidBody.h"

#include "Engine/Components/Collider.h"
#include "Engine/Components/PhysicsManager.h"
#include "Engine/Components/PhysicsSupport.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Services/Engine.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

const std::string RigidBody::COMPONENT_TYPE = "Rigidbody";

namespace
{
// Bullet scales the effect of forces on each axis by its factor: freezing X alone gives (0, 1, 1).
btVector3 factors(bool frozenX, bool frozenY, bool frozenZ)
{
    return btVector3(frozenX ? 0.0f : 1.0f, frozenY ? 0.0f : 1.0f, frozenZ ? 0.0f : 1.0f);
}
}

RigidBody::RigidBody(Ogre::SceneNode* parent) : Ogre::Component(parent, rigidbodyClass)
{
    if (engine.physicsManager)
        engine.physicsManager->addRigidBody(this);
}

RigidBody::~RigidBody()
{
    if (engine.physicsManager)
        engine.physicsManager->removeRigidBody(this);
    // Constraints and vehicles leave the world while both of their bodies still exist.
    const std::vector<RigidBodyUser*> told = users;
    // Emptied before the calls, so destroyBody below has nobody left to tell; the loop walks the
    // copy, which callbacks cannot change.
    users.clear();
    for (RigidBodyUser* user : told)
        user->onRigidBodyDestroyed(this);
    destroyBody();
}

bool RigidBody::isLive() const
{
    const GameObject* node = asGameObject(parent);
    return enabled && node && node->active;
}

void RigidBody::initialize(bool markInitialized)
{
    // Set even when the node is inactive now, so that onStateChanged can build the body once the
    // node becomes active.
    if (markInitialized)
        initialized = true;
    if (!isLive())
        return;
    buildBody();
}

void RigidBody::rebuildIfInitialized()
{
    if (initialized && enabled)
        initialize(false);
}

void RigidBody::buildBody()
{
    createBody();
    if (!body)
        return;
    // Taken before the kinematic flag goes in, so setIsKinematic can return to exactly these
    // flags.
    savedCollisionFlags = body->getCollisionFlags();
    if (isKinematic)
        body->setCollisionFlags(savedCollisionFlags | btCollisionObject::CF_KINEMATIC_OBJECT);
    // Must follow createBody: adding a moving body to the world overwrites its gravity with the
    // world's.
    if (useOwnGravity)
        body->setGravity(toBullet(gravity));
    const std::vector<RigidBodyUser*> told = users;
    for (RigidBodyUser* user : told)
    {
        // A user told earlier may have let go of this body for good.
        if (std::find(users.begin(), users.end(), user) != users.end())
            user->onBodyBuilt(this);
    }
}

// Without a live node this returns before destroyBody, so an earlier body stays as it is. The live
// check also guarantees the node and parent used below.
void RigidBody::createBody()
{
    if (!isLive())
        return;
    auto* shape = new btCompoundShape(true, 0);
    destroyBody();

    isTrigger = false;
    const GameObject* node = asGameObject(parent);
    const Ogre::Vector3 scale = parent->_getDerivedScale();
    for (Ogre::Component* component : node->components)
    {
        auto* collider = dynamic_cast<Collider*>(component);
        if (!collider || !collider->enabled)
            continue;
        // Bullet's no-contact-response flag covers a whole body, so one enabled trigger collider
        // makes all of it a trigger, even a collider that has no shape.
        if (collider->isTrigger)
            isTrigger = true;
        if (!collider->shape)
            continue;
        collider->shape->setLocalScaling(toBullet(scale));
        // A child transform carries no scale, so the offset is scaled here: offset (1, 0, 0) under
        // scale (2, 1, 1) puts the child at x = 2.
        const btTransform child(toBullet(collider->rotation), toBullet(collider->offset * scale));
        shape->addChildShape(child, collider->shape);
    }

    btTransform centerOfMass = btTransform::getIdentity();
    btVector3 localInertia(0.0f, 0.0f, 0.0f);
    const int children = shape->getNumChildShapes();
    if (!isStatic && mass > 0.0f && children > 0)
    {
        // The mass is shared evenly whatever the shapes' sizes: mass 6 over three children is 2
        // each. Equal children at x = 0 and x = 4 put the centre at x = 2.
        const std::vector<btScalar> masses(static_cast<std::size_t>(children), mass / static_cast<float>(children));
        btVector3 principalInertia;
        shape->calculatePrincipalAxisTransform(masses.data(), centerOfMass, principalInertia);
        const btTransform toPrincipal = centerOfMass.inverse();
        // Bullet takes a body's origin as its centre of mass and its axes as the principal ones,
        // so the children are shifted the opposite way to stay in place relative to the node.
        for (int index = 0; index < children; ++index)
            shape->updateChildTransform(index, toPrincipal * shape->getChildTransform(index), true);
        shape->calculateLocalInertia(mass, localInertia);
    }
    centerOfMassTransform = toOgre(centerOfMass);

    btTransform start;
    start.setIdentity();
    start.setOrigin(toBullet(parent->_getDerivedPosition()));
    start.setRotation(toBullet(parent->_getDerivedOrientation()));
    motionState = new btDefaultMotionState(start * centerOfMass);
    compound = shape;
    btRigidBody::btRigidBodyConstructionInfo info(mass, motionState, compound, localInertia);
    body = new btRigidBody(info);
    // This replaces the flags set by the constructor; setMassProps below puts the static flag back
    // for zero mass. Both come before addRigidBody, which picks the collision group by that flag.
    if (isTrigger)
        body->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
    body->setActivationState(DISABLE_DEACTIVATION);
    body->setMassProps(isStatic ? 0.0f : mass, localInertia);
    applyFactors();
    body->setFriction(friction);
    body->setRestitution(bounciness);
    body->setDamping(linearDamping, angularDamping);
    body->updateInertiaTensor();
    body->clearForces();
    if (btDiscreteDynamicsWorld* world = physicsWorld())
    {
        world->addRigidBody(body);
        inWorld = true;
    }
}

// Runs while the body still exists, so that users can let go of it. The copy lets a callback add
// or remove users.
void RigidBody::notifyReleasing()
{
    const std::vector<RigidBodyUser*> told = users;
    for (RigidBodyUser* user : told)
        user->onBodyReleasing(this);
}

void RigidBody::removeFromWorld()
{
    // A body whose world was emptied (scene clearing, shut-down) has no broadphase handle left.
    btDiscreteDynamicsWorld* world = builtPhysicsWorld();
    if (body && world && body->getBroadphaseHandle())
        world->removeRigidBody(body);
    inWorld = false;
}

// The body goes first because it points to the compound and the motion state. Deleting the
// compound leaves the colliders' shapes alone, as it does not own its children. The users stay
// listed and hear of the next build.
void RigidBody::destroyBody()
{
    if (body)
    {
        notifyReleasing();
        removeFromWorld();
    }
    delete body;
    body = nullptr;
    delete compound;
    compound = nullptr;
    delete motionState;
    motionState = nullptr;
}

// Works only in runtime mode and after initialize. Disabling takes the body out of the world but
// keeps the object; enabling builds a new one from the current settings and node pose. That build
// destroys the kept body, so its users get onBodyReleasing for it again.
void RigidBody::onStateChanged(bool value)
{
    if (engine.runMode != Engine::RuntimeMode || !initialized)
        return;
    if (value)
    {
        const GameObject* node = asGameObject(parent);
        if (inWorld || !node || !node->active)
            return;
        if (enabled)
            buildBody();
        if (engine.physicsManager)
            engine.physicsManager->addRigidBody(this);
        return;
    }
    if (inWorld && body)
    {
        if (engine.physicsManager)
            engine.physicsManager->removeRigidBody(this);
        notifyReleasing();
        removeFromWorld();
    }
}

// Needs a body, which the callers check. Bullet takes the three axes as one vector, so changing
// one flag sends them all.
void RigidBody::applyFactors()
{
    body->setLinearFactor(factors(freezePositionX, freezePositionY, freezePositionZ));
    body->setAngularFactor(factors(freezeRotationX, freezeRotationY, freezeRotationZ));
}

void RigidBody::updateInertia()
{
    body->updateInertiaTensor();
}

void RigidBody::setMass(float value)
{
    mass = value;
    if (!body || isStatic)
        return;
    // A body that turns from massless (static to Bullet) to massive or back needs its centre of mass and its place
    // among the world's moving bodies anew.
    const bool wasDynamic = body->getInvMass() > 0.0f;
    // Going from 0 to 5 rebuilds; going from 2 to 5 does not, since even shares leave the centre
    // of mass where it was and only the inertia changes.
    if (wasDynamic != (value > 0.0f))
    {
        if (initialized && isLive())
            buildBody();
        return;
    }
    btVector3 localInertia(0.0f, 0.0f, 0.0f);
    if (value > 0.0f && compound && compound->getNumChildShapes() > 0)
        compound->calculateLocalInertia(value, localInertia);
    body->setMassProps(value, localInertia);
    updateInertia();
}

void RigidBody::setGravity(const Ogre::Vector3& value)
{
    gravity = value;
    if (body)
        body->setGravity(toBullet(value));
}

void RigidBody::setFriction(float value)
{
    friction = value;
    if (!body)
        return;
    body->setFriction(value);
    updateInertia();
}

void RigidBody::setBounciness(float value)
{
    bounciness = value;
    if (!body)
        return;
    body->setRestitution(value);
    updateInertia();
}

void RigidBody::setLinearDamping(float value)
{
    linearDamping = value;
    if (!body)
        return;
    // Bullet sets both dampings in one call, so the angular one is passed along unchanged.
    body->setDamping(linearDamping, angularDamping);
    updateInertia();
}

void RigidBody::setAngularDamping(float value)
{
    angularDamping = value;
    if (!body)
        return;
    body->setDamping(linearDamping, angularDamping);
    updateInertia();
}

void RigidBody::setFreezePositionX(bool value)
{
    freezePositionX = value;
    if (body)
        applyFactors();
}

void RigidBody::setFreezePositionY(bool value)
{
    freezePositionY = value;
    if (body)
        applyFactors();
}

void RigidBody::setFreezePositionZ(bool value)
{
    freezePositionZ = value;
    if (body)
        applyFactors();
}

void RigidBody::setFreezeRotationX(bool value)
{
    freezeRotationX = value;
    if (body)
        applyFactors();
}

void RigidBody::setFreezeRotationY(bool value)
{
    freezeRotationY = value;
    if (body)
        applyFactors();
}

void RigidBody::setFreezeRotationZ(bool value)
{
    freezeRotationZ = value;
    if (body)
        applyFactors();
}

void RigidBody::setIsKinematic(bool value)
{
    isKinematic = value;
    // Starts from the saved flags, so turning kinematic off keeps the others: a moving trigger
    // goes from 4 to 6 and back to 4.
    if (body)
        body->setCollisionFlags(savedCollisionFlags | (value ? btCollisionObject::CF_KINEMATIC_OBJECT : 0));
}

Ogre::Vector3 RigidBody::getLinearVelocity() const
{
    return body ? toOgre(body->getLinearVelocity()) : Ogre::Vector3::ZERO;
}

void RigidBody::setLinearVelocity(const Ogre::Vector3& value)
{
    if (body)
        body->setLinearVelocity(toBullet(value));
}

Ogre::Vector3 RigidBody::getAngularVelocity() const
{
    return body ? toOgre(body->getAngularVelocity()) : Ogre::Vector3::ZERO;
}

void RigidBody::setAngularVelocity(const Ogre::Vector3& value)
{
    if (body)
        body->setAngularVelocity(toBullet(value));
}

void RigidBody::addForce(const Ogre::Vector3& force, const Ogre::Vector3& relativePosition)
{
    // The position counts from the centre of mass in world axes: force (0, 10, 0) at (1, 0, 0)
    // also adds torque (0, 0, 10).
    if (body)
        body->applyForce(toBullet(force), toBullet(relativePosition));
}

void RigidBody::addTorque(const Ogre::Vector3& torque)
{
    if (body)
        body->applyTorque(toBullet(torque));
}

namespace
{
// Recovers the node's pose from the body's by undoing the centre-of-mass transform: an unrotated
// body at (0, 5, 0) with its centre at (0, 1, 0) gives (0, 4, 0). A kinematic body's pose is read
// from the motion state, where setPosition and setRotation write it.
btTransform objectTransform(const btRigidBody& body, const btDefaultMotionState& state, bool kinematic,
                            const btTransform& centerOfMass)
{
    btTransform world = body.getWorldTransform();
    if (kinematic)
        state.getWorldTransform(world);
    return world * centerOfMass.inverse();
}
}

Ogre::Vector3 RigidBody::getPosition() const
{
    // A disabled component may still hold a body outside the world, so the node's own pose answers
    // then.
    if (!isLive() || !body)
        return parent ? parent->_getDerivedPosition() : Ogre::Vector3::ZERO;
    return toOgre(objectTransform(*body, *motionState, isKinematic, toBullet(centerOfMassTransform)).getOrigin());
}

Ogre::Quaternion RigidBody::getRotation() const
{
    if (!isLive() || !body)
        return parent ? parent->_getDerivedOrientation() : Ogre::Quaternion::IDENTITY;
    return toOgre(objectTransform(*body, *motionState, isKinematic, toBullet(centerOfMassTransform)).getRotation());
}

// Replaces the origin and keeps the rotation. The node itself is not moved, and without a body the
// call does nothing.
void RigidBody::setPosition(const Ogre::Vector3& position)
{
    if (!body)
        return;
    const btTransform centerOfMass = toBullet(centerOfMassTransform);
    btTransform object = objectTransform(*body, *motionState, isKinematic, centerOfMass);
    object.setOrigin(toBullet(position));
    if (isKinematic)
        motionState->setWorldTransform(object * centerOfMass);
    else
        body->setCenterOfMassTransform(object * centerOfMass);
}

void RigidBody::setRotation(const Ogre::Quaternion& rotation)
{
    if (!body)
        return;
    const btTransform centerOfMass = toBullet(centerOfMassTransform);
    btTransform object = objectTransform(*body, *motionState, isKinematic, centerOfMass);
    // Turns about the node's origin, not the centre of mass: with the centre at (1, 0, 0), a
    // quarter turn about Z from no rotation carries it to (0, 1, 0).
    object.setRotation(toBullet(rotation));
    if (isKinematic)
        motionState->setWorldTransform(object * centerOfMass);
    else
        body->setCenterOfMassTransform(object * centerOfMass);
}

// A user is listed once, so it gets one call per event. It is not told here of a body that already
// exists.
void RigidBody::addUser(RigidBodyUser* user)
{
    if (std::find(users.begin(), users.end(), user) == users.end())
        users.push_back(user);
}

void RigidBody::removeUser(RigidBodyUser* user)
{
    users.erase(std::remove(users.begin(), users.end(), user), users.end());
}

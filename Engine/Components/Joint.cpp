#include "Engine/Components/Joint.h"

#include "Engine/Components/PhysicsManager.h"
#include "Engine/Components/PhysicsSupport.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"

#include <btBulletDynamicsCommon.h>

namespace
{
void updateCollisionGroups()
{
    if (engine.physicsManager)
        engine.physicsManager->updateJointCollisionGroups();
}

// A joint point in its body's frame: the anchor scaled by the node's world scale (scale before rotation), its axes
// those of the world at the build.
btTransform jointFrame(const RigidBody& body, const Ogre::SceneNode& node, const Ogre::Vector3& anchor)
{
    btTransform frame;
    frame.setIdentity();
    frame.setRotation(toBullet(node._getDerivedOrientation().Inverse()));
    frame.setOrigin(toBullet(node._getDerivedScale() * anchor));
    return nodeFrameInBody(body, frame);
}
}

Joint::~Joint()
{
    releaseConstraint();
    forgetBodies();
}

void Joint::onSceneStart()
{
    const GameObject* node = asGameObject(parent);
    if (!enabled || !node || !node->active || engine.runMode != Engine::RuntimeMode)
        return;
    RigidBody* a = rigidBodyOf(parent);
    if (!a)
        return;
    GameObject* connected = findNodeByName(connectedObjectName);
    if (!connected)
        return;
    RigidBody* b = rigidBodyOf(connected);
    if (!b || !a->body || !b->body)
        return;

    const btTransform frameA = jointFrame(*a, *parent, anchor);
    const btTransform frameB = jointFrame(*b, *connected, connectedAnchor);
    releaseConstraint();
    // Bodies that stay keep the joint where it is among their users.
    if (ownBody && ownBody != a && ownBody != b)
        ownBody->removeUser(this);
    if (connectedBody && connectedBody != a && connectedBody != b)
        connectedBody->removeUser(this);
    constraint = createConstraint(*a->body, *b->body, frameA, frameB);
    if (btDiscreteDynamicsWorld* world = physicsWorld())
    {
        world->addConstraint(constraint, !linkedBodiesCollision);
        updateCollisionGroups();
    }
    ownBody = a;
    connectedBody = b;
    a->addUser(this);
    b->addUser(this);
}

void Joint::onStateChanged(bool value)
{
    if (!value)
    {
        if (constraint)
        {
            if (btDiscreteDynamicsWorld* world = builtPhysicsWorld())
            {
                world->removeConstraint(constraint);
                updateCollisionGroups();
            }
        }
        return;
    }
    const RigidBody* a = rigidBodyOf(parent);
    GameObject* connected = findNodeByName(connectedObjectName);
    const RigidBody* b = connected ? rigidBodyOf(connected) : nullptr;
    if (a && b && a->initialized && b->initialized)
        onSceneStart();
}

void Joint::releaseConstraint()
{
    if (!constraint)
        return;
    // Removing a constraint that is not in the world only drops its links from the bodies, which both still exist.
    if (btDiscreteDynamicsWorld* world = builtPhysicsWorld())
    {
        world->removeConstraint(constraint);
        updateCollisionGroups();
    }
    delete constraint;
    constraint = nullptr;
}

void Joint::forgetBodies()
{
    if (ownBody)
        ownBody->removeUser(this);
    if (connectedBody)
        connectedBody->removeUser(this);
    ownBody = nullptr;
    connectedBody = nullptr;
}

void Joint::onBodyReleasing(RigidBody*)
{
    releaseConstraint();
}

void Joint::onBodyBuilt(RigidBody*)
{
    // Both bodies may be rebuilt at once (a node and its child); the build that one starts must not nest.
    if (rebuilding)
        return;
    rebuilding = true;
    onSceneStart();
    rebuilding = false;
}

void Joint::onRigidBodyDestroyed(RigidBody* body)
{
    releaseConstraint();
    if (body == ownBody)
        ownBody = nullptr;
    if (body == connectedBody)
        connectedBody = nullptr;
    forgetBodies();
}

void Joint::autoConfigureConnectedAnchor()
{
    const GameObject* connected = findNodeByName(connectedObjectName);
    if (!connected || !parent)
        return;
    // The constraint scales the anchor before it rotates it; the world point here is found the same way.
    const Ogre::Vector3 world =
        parent->_getDerivedOrientation() * (parent->_getDerivedScale() * anchor) + parent->_getDerivedPosition();
    const Ogre::Vector3 local =
        connected->_getDerivedOrientation().Inverse() * (world - connected->_getDerivedPosition());
    connectedAnchor = local / connected->_getDerivedScale();
}

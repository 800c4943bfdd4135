#pragma once

#include "Engine/Components/RigidBody.h"
#include "Engine/OgreExtensions/Component.h"

#include <OgreVector.h>

#include <string>

class btRigidBody;
class btTransform;
class btTypedConstraint;

// What every joint holds and does: the node it ties its rigid body to, where the two bodies meet and, in runtime mode,
// the Bullet constraint between them. The constraint leaves the world before either body is destroyed or rebuilt and
// is built again with the new body.
class Joint : public Ogre::Component, public RigidBodyUser
{
public:
    explicit Joint(Ogre::SceneNode* parent) : Ogre::Component(parent, nullptr) {}
    ~Joint() override;

    // Builds the constraint when the joint is enabled, its node active, the engine in runtime mode and both nodes'
    // bodies exist; any failing check leaves things as they are, silently.
    void onSceneStart() override;
    // Enabling builds when both rigid bodies are initialised; disabling takes the constraint out of the world.
    void onStateChanged(bool enabled) override;
    void onNodeStateChanged(bool active) override { onStateChanged(active); }

    // Stores the name only; a built constraint keeps its bodies until the next build.
    void setConnectedObjectName(const std::string& name) { connectedObjectName = name; }
    std::string getConnectedObjectName() const { return connectedObjectName; }
    // Makes the connected anchor the same world point as the anchor; nothing without a connected node.
    void autoConfigureConnectedAnchor();

    void onBodyReleasing(RigidBody* body) override;
    void onBodyBuilt(RigidBody* body) override;
    void onRigidBodyDestroyed(RigidBody* body) override;

    std::string connectedObjectName = "[None]";          // unique node name, not the alias
    Ogre::Vector3 anchor = Ogre::Vector3::ZERO;          // own node's local frame, before its scale
    Ogre::Vector3 connectedAnchor = Ogre::Vector3::ZERO; // connected node's local frame, before its scale
    bool linkedBodiesCollision = true;
    btTypedConstraint* constraint = nullptr; // owned; runtime mode only

protected:
    // The joint kind's constraint between the bodies, with its frames in the bodies' frames.
    virtual btTypedConstraint* createConstraint(btRigidBody& bodyA, btRigidBody& bodyB, const btTransform& frameA,
                                                const btTransform& frameB) = 0;

private:
    void releaseConstraint();
    void forgetBodies();

    // The components whose bodies the constraint joins; told before either body goes.
    RigidBody* ownBody = nullptr;
    RigidBody* connectedBody = nullptr;
    bool rebuilding = false;
};

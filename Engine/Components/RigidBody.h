#pragma once

#include "Engine/OgreExtensions/Component.h"

#include <OgreMatrix4.h>
#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <string>
#include <vector>

class RigidBody;
class btCompoundShape;
class btDefaultMotionState;
class btRigidBody;

// What holds on to a rigid body's Bullet body (a joint's constraint, a vehicle's chassis). Bullet objects that refer
// to a body must leave the world before it does, so the rigid body tells its users first.
class RigidBodyUser
{
public:
    // The body is about to be destroyed, replaced or taken out of the world: let go of everything that refers to it.
    virtual void onBodyReleasing(RigidBody* body) = 0;
    // A new body has been built and added to the world.
    virtual void onBodyBuilt(RigidBody* body) = 0;
    // The component itself goes; it must not be reached afterwards.
    virtual void onRigidBodyDestroyed(RigidBody* body) = 0;

protected:
    ~RigidBodyUser() = default;
};

// The physical settings of a game object. The editor only holds, shows and saves them: the Bullet body is built from
// the node's enabled colliders only once the runtime mode's loader has initialised the component. The constructor
// registers with the physics manager.
class RigidBody : public Ogre::Component
{
public:
    explicit RigidBody(Ogre::SceneNode* parent);
    ~RigidBody() override;

    std::string getComponentTypeName() override { return COMPONENT_TYPE; }
    void onStateChanged(bool enabled) override;
    void onNodeStateChanged(bool active) override { onStateChanged(active); }

    // Builds the body when the component is enabled and its node active; with true it also marks the component
    // initialised, which only the runtime mode's loaders do.
    void initialize(bool markInitialized);
    // Rebuilds the body from the node's current colliders when it is initialised and enabled (what collider
    // changes call).
    void rebuildIfInitialized();

    // Setters store the value in every mode and apply it to a live body.
    float getMass() const { return mass; }
    // The inertia follows the new mass, so the body still turns.
    void setMass(float value);
    void setGravity(const Ogre::Vector3& value);
    void setFriction(float value);
    void setBounciness(float value);
    void setLinearDamping(float value);
    void setAngularDamping(float value);
    void setFreezePositionX(bool value);
    void setFreezePositionY(bool value);
    void setFreezePositionZ(bool value);
    void setFreezeRotationX(bool value);
    void setFreezeRotationY(bool value);
    void setFreezeRotationZ(bool value);
    void setIsKinematic(bool value);

    // Zero without a body.
    Ogre::Vector3 getLinearVelocity() const;
    void setLinearVelocity(const Ogre::Vector3& value);
    Ogre::Vector3 getAngularVelocity() const;
    void setAngularVelocity(const Ogre::Vector3& value);
    // Force in newtons at a point relative to the centre of mass, in world axes.
    void addForce(const Ogre::Vector3& force, const Ogre::Vector3& relativePosition);
    void addTorque(const Ogre::Vector3& torque);

    // The pose of the node's origin that the body implies; the node's own world pose without a body.
    Ogre::Vector3 getPosition() const;
    Ogre::Quaternion getRotation() const;
    // Moves the body so that the node's origin would be at the pose; nothing without a body.
    void setPosition(const Ogre::Vector3& position);
    void setRotation(const Ogre::Quaternion& rotation);

    // Joints and vehicles that refer to the body; each is listed once.
    void addUser(RigidBodyUser* user);
    void removeUser(RigidBodyUser* user);

    static const std::string COMPONENT_TYPE; // "Rigidbody", lower-case b

    btDefaultMotionState* motionState = nullptr; // owned
    btRigidBody* body = nullptr;                 // owned, with its compound shape
    // The compound's centre of mass and principal axes in the node's frame; identity when not computed.
    Ogre::Affine3 centerOfMassTransform = Ogre::Affine3::IDENTITY;
    int savedCollisionFlags = 0; // the body's Bullet flags as built, before the kinematic flag

    float mass = 1.0f;                                         // kilograms
    Ogre::Vector3 gravity = Ogre::Vector3(0.0f, -9.81f, 0.0f); // m/s², used only with useOwnGravity
    float friction = 1.0f;
    float bounciness = 0.0f;     // restitution, 0 ... 1
    float linearDamping = 0.0f;  // 0 ... 1
    float angularDamping = 0.0f; // 0 ... 1
    bool freezePositionX = false;
    bool freezePositionY = false;
    bool freezePositionZ = false;
    bool freezeRotationX = false;
    bool freezeRotationY = false;
    bool freezeRotationZ = false;
    bool isKinematic = false;
    bool inWorld = false;     // the body is in the dynamics world
    bool initialized = false; // set by the runtime mode's loaders only
    bool isStatic = false;    // built with mass 0
    bool useOwnGravity = false;
    bool isTrigger = false; // computed from the node's colliders when the body is built

private:
    bool isLive() const;
    // Builds the body and puts it into the world, then tells the users.
    void buildBody();
    // Replaces the body by a new one from the node's enabled colliders (the previous one goes after its users let
    // go of it) and adds it to the world.
    void createBody();
    // Tells the users, takes the body out of the world and destroys it with its compound and motion state.
    void destroyBody();
    void removeFromWorld();
    void applyFactors();
    void updateInertia();
    void notifyReleasing();

    btCompoundShape* compound = nullptr; // the body's shape; owned with the body
    std::vector<RigidBodyUser*> users;
};

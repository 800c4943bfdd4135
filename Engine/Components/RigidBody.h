#pragma once

#include "Engine/OgreExtensions/Component.h"

#include <OgreVector.h>

#include <string>

// The physical settings of a game object. The editor only holds, shows and saves them; the Bullet body is
// built from the node's colliders in runtime mode. The constructor registers with the physics manager.
class RigidBody : public Ogre::Component
{
public:
    explicit RigidBody(Ogre::SceneNode* parent);
    ~RigidBody() override;

    std::string getComponentTypeName() override { return COMPONENT_TYPE; }

    float getMass() const { return mass; }
    void setMass(float value) { mass = value; }
    void setGravity(const Ogre::Vector3& value) { gravity = value; }
    void setFriction(float value) { friction = value; }
    void setBounciness(float value) { bounciness = value; }
    void setLinearDamping(float value) { linearDamping = value; }
    void setAngularDamping(float value) { angularDamping = value; }
    void setFreezePositionX(bool value) { freezePositionX = value; }
    void setFreezePositionY(bool value) { freezePositionY = value; }
    void setFreezePositionZ(bool value) { freezePositionZ = value; }
    void setFreezeRotationX(bool value) { freezeRotationX = value; }
    void setFreezeRotationY(bool value) { freezeRotationY = value; }
    void setFreezeRotationZ(bool value) { freezeRotationZ = value; }
    void setIsKinematic(bool value) { isKinematic = value; }

    static const std::string COMPONENT_TYPE; // "Rigidbody", lower-case b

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
};

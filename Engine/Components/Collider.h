#pragma once

#include "Engine/OgreExtensions/Component.h"

#include <OgreQuaternion.h>
#include <OgreVector.h>

class btCollisionShape;

// Abstract base of the colliders: one Bullet shape, where it sits relative to its node and whether it is a trigger.
// Colliders make no Bullet object of their own: the node's RigidBody gathers its enabled colliders when it builds its
// body, and every change here rebuilds that body once it has been initialised (runtime mode only). The abstract base
// keeps the type name "Component".
class Collider : public Ogre::Component
{
public:
    ~Collider() override;

    void onStateChanged(bool enabled) override;

    // Stores the shape, whose ownership passes to the collider; the previous one is the caller's to destroy.
    void setShape(btCollisionShape* value);
    void setOffset(const Ogre::Vector3& value);
    void setRotation(const Ogre::Quaternion& value);
    void setIsTrigger(bool value);
    // The three above with one rebuild of the body.
    void setPlacement(const Ogre::Vector3& offsetValue, const Ogre::Quaternion& rotationValue, bool trigger);

    btCollisionShape* shape = nullptr;          // owned; null until the concrete collider makes one
    Ogre::Vector3 offset = Ogre::Vector3::ZERO; // node-local units, before the node's world scale
    Ogre::Quaternion rotation = Ogre::Quaternion::IDENTITY;
    bool isTrigger = false;

protected:
    Collider(Ogre::SceneNode* parent, MonoClass* managedClass);
    // Puts the new shape in place and only then destroys the old one, so that no body ever holds a destroyed shape.
    void replaceShape(btCollisionShape* value);
    // Rebuilds the node's body when it has been initialised and is enabled.
    void rebuildBody();
};

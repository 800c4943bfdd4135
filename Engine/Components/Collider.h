#pragma once

#include "Engine/OgreExtensions/Component.h"

#include <OgreQuaternion.h>
#include <OgreVector.h>

// Abstract base of the colliders: where the collision shape sits relative to its node and whether it is a
// trigger. The node's RigidBody gathers the colliders when it builds its body; the abstract base keeps the
// type name "Component".
class Collider : public Ogre::Component
{
public:
    void setOffset(const Ogre::Vector3& value) { offset = value; }
    void setRotation(const Ogre::Quaternion& value) { rotation = value; }
    void setIsTrigger(bool value) { isTrigger = value; }

    Ogre::Vector3 offset = Ogre::Vector3::ZERO; // node-local units, before the node's world scale
    Ogre::Quaternion rotation = Ogre::Quaternion::IDENTITY;
    bool isTrigger = false;

protected:
    Collider(Ogre::SceneNode* parent, MonoClass* managedClass);
};

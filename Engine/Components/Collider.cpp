#include "Engine/Components/Collider.h"

#include "Engine/Components/PhysicsSupport.h"
#include "Engine/Components/RigidBody.h"

#include <btBulletCollisionCommon.h>

Collider::Collider(Ogre::SceneNode* parent, MonoClass* managedClass) : Ogre::Component(parent, managedClass) {}

Collider::~Collider()
{
    // The node's list no longer holds this collider, so the rebuilt body lets go of the shape before it goes. A node
    // that is being destroyed takes its body with it and must not be searched while its components go.
    if (!nodeDestroying)
        rebuildBody();
    delete shape;
}

void Collider::rebuildBody()
{
    if (RigidBody* body = rigidBodyOf(parent))
        body->rebuildIfInitialized();
}

void Collider::onStateChanged(bool)
{
    RigidBody* body = rigidBodyOf(parent);
    if (body && body->initialized && body->enabled)
    {
        body->onStateChanged(false);
        body->onStateChanged(true);
    }
}

void Collider::setShape(btCollisionShape* value)
{
    shape = value;
    rebuildBody();
}

void Collider::replaceShape(btCollisionShape* value)
{
    btCollisionShape* old = shape;
    setShape(value);
    delete old;
}

void Collider::setOffset(const Ogre::Vector3& value)
{
    offset = value;
    rebuildBody();
}

void Collider::setRotation(const Ogre::Quaternion& value)
{
    rotation = value;
    rebuildBody();
}

void Collider::setIsTrigger(bool value)
{
    isTrigger = value;
    rebuildBody();
}

void Collider::setPlacement(const Ogre::Vector3& offsetValue, const Ogre::Quaternion& rotationValue, bool trigger)
{
    offset = offsetValue;
    rotation = rotationValue;
    isTrigger = trigger;
    rebuildBody();
}

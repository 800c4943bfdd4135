/*
 * Gives a collider its Bullet sphere: construction hands a new shape to the base class, and a
 * radius change makes another one, because the shape is replaced rather than resized.
 */
#include "Engine/Components/SphereCollider.h"

#include "Engine/Scripting/ScriptGlobals.h"

#include <btBulletCollisionCommon.h>

const std::string SphereCollider::COMPONENT_TYPE = "SphereCollider";

SphereCollider::SphereCollider(Ogre::SceneNode* parent) : SphereCollider(parent, 1.0f) {}

SphereCollider::SphereCollider(Ogre::SceneNode* parent, float radius)
    : Collider(parent, sphereColliderClass), radius(radius)
{
    sphereShape = new btSphereShape(radius);
    setShape(sphereShape);
}

void SphereCollider::setRadius(float value)
{
    radius = value;
    sphereShape = new btSphereShape(radius);
    replaceShape(sphereShape);
}

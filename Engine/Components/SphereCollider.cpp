#include "Engine/Components/SphereCollider.h"

#include "Engine/Scripting/ScriptGlobals.h"

#include <btBulletCollisionCommon.h>

const std::string SphereCollider::COMPONENT_TYPE = "SphereCollider";

SphereCollider::SphereCollider(Ogre::SceneNode* parent) : Collider(parent, sphereColliderClass)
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

#include "Engine/Components/BoxCollider.h"

#include "Engine/Components/PhysicsSupport.h"
#include "Engine/Scripting/ScriptGlobals.h"

#include <btBulletCollisionCommon.h>

const std::string BoxCollider::COMPONENT_TYPE = "BoxCollider";

BoxCollider::BoxCollider(Ogre::SceneNode* parent) : Collider(parent, boxColliderClass)
{
    boxShape = new btBoxShape(toBullet(size));
    setShape(boxShape);
}

void BoxCollider::setSize(const Ogre::Vector3& value)
{
    size = value;
    boxShape = new btBoxShape(toBullet(size));
    replaceShape(boxShape);
}

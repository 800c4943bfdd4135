/*
 * Builds the Bullet box and hands it to the Collider base, which rebuilds the node's rigid body
 * around it and deletes the shape in its destructor.
 */
#include "Engine/Components/BoxCollider.h"

#include "Engine/Components/PhysicsSupport.h"
#include "Engine/Scripting/ScriptGlobals.h"

#include <btBulletCollisionCommon.h>

const std::string BoxCollider::COMPONENT_TYPE = "BoxCollider";

BoxCollider::BoxCollider(Ogre::SceneNode* parent) : BoxCollider(parent, Ogre::Vector3::UNIT_SCALE) {}

BoxCollider::BoxCollider(Ogre::SceneNode* parent, const Ogre::Vector3& halfExtents)
    : Collider(parent, boxColliderClass), size(halfExtents)
{
    boxShape = new btBoxShape(toBullet(size));
    setShape(boxShape);
}

void BoxCollider::setSize(const Ogre::Vector3& value)
{
    size = value;
    boxShape = new btBoxShape(toBullet(size));
    // Rebuilds the body before deleting the old shape, which the body may still use.
    replaceShape(boxShape);
}

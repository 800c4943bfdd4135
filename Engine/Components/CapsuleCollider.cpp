/*
 * Keeps a Bullet capsule in step with the stored radius and height, leaving the shape's ownership
 * and the body's rebuild to the Collider base.
 */
#include "Engine/Components/CapsuleCollider.h"

#include "Engine/Scripting/ScriptGlobals.h"

#include <btBulletCollisionCommon.h>

const std::string CapsuleCollider::COMPONENT_TYPE = "CapsuleCollider";

CapsuleCollider::CapsuleCollider(Ogre::SceneNode* parent) : CapsuleCollider(parent, 1.0f, 2.0f) {}

CapsuleCollider::CapsuleCollider(Ogre::SceneNode* parent, float radius, float height)
    : Collider(parent, capsuleColliderClass), radius(radius), height(height)
{
    // Bullet adds the two caps to the height: 2 + 2 * 1 = 4 units overall by default.
    capsuleShape = new btCapsuleShape(radius, height);
    setShape(capsuleShape);
}

void CapsuleCollider::setRadius(float value)
{
    radius = value;
    remakeShape();
}

void CapsuleCollider::setHeight(float value)
{
    height = value;
    remakeShape();
}

void CapsuleCollider::remakeShape()
{
    // Built from both stored values, so the setters must store theirs first.
    capsuleShape = new btCapsuleShape(radius, height);
    replaceShape(capsuleShape);
}

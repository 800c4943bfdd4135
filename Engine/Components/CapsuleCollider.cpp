#include "Engine/Components/CapsuleCollider.h"

#include "Engine/Scripting/ScriptGlobals.h"

#include <btBulletCollisionCommon.h>

const std::string CapsuleCollider::COMPONENT_TYPE = "CapsuleCollider";

CapsuleCollider::CapsuleCollider(Ogre::SceneNode* parent) : Collider(parent, capsuleColliderClass)
{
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
    capsuleShape = new btCapsuleShape(radius, height);
    replaceShape(capsuleShape);
}

#include "Engine/Components/CapsuleCollider.h"

const std::string CapsuleCollider::COMPONENT_TYPE = "CapsuleCollider";

CapsuleCollider::CapsuleCollider(Ogre::SceneNode* parent) : Collider(parent, nullptr) {}

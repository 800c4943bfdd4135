#include "Engine/Components/SphereCollider.h"

const std::string SphereCollider::COMPONENT_TYPE = "SphereCollider";

SphereCollider::SphereCollider(Ogre::SceneNode* parent) : Collider(parent, nullptr) {}

#include "Engine/Components/BoxCollider.h"

const std::string BoxCollider::COMPONENT_TYPE = "BoxCollider";

BoxCollider::BoxCollider(Ogre::SceneNode* parent) : Collider(parent, nullptr) {}

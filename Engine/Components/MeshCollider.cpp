#include "Engine/Components/MeshCollider.h"

const std::string MeshCollider::COMPONENT_TYPE = "MeshCollider";

MeshCollider::MeshCollider(Ogre::SceneNode* parent) : Collider(parent, nullptr) {}

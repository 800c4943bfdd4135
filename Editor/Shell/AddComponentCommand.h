#pragma once

#include <cstddef>

namespace Ogre
{
class Component;
class SceneNode;
}

// The component kinds of the Add Component menu, in menu order.
enum class ComponentKind
{
    AudioSource,
    AudioListener,
    RigidBody,
    Vehicle,
    BoxCollider,
    SphereCollider,
    CapsuleCollider,
    MeshCollider,
    FixedJoint,
    HingeJoint,
    CharacterJoint,
    NavMeshAgent,
    NavMeshObstacle,
    Animation
};

namespace AddComponentCommand
{
const size_t KIND_COUNT = size_t(ComponentKind::Animation) + 1;

// The menu item's text ("Audio Source", "Box Collider"...).
const char* menuLabel(ComponentKind kind);
// The component's type name as the node's component list compares it ("Rigidbody" for RigidBody).
const char* typeName(ComponentKind kind);
// Makes the component for the node, fitted to the node's mesh where the kind fits, and appends it to the node's
// list. Null when the kind does not apply ("Animation" without a model mesh below the node).
Ogre::Component* addTo(Ogre::SceneNode* node, ComponentKind kind);
}

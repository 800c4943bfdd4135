#pragma once

#include "Engine/Components/Collider.h"

#include <string>

class btBoxShape;

// A box of half extents `size` around the collider's offset.
class BoxCollider : public Collider
{
public:
    explicit BoxCollider(Ogre::SceneNode* parent);
    // Made with its half extents at once: a scene of many colliders otherwise makes each shape twice.
    BoxCollider(Ogre::SceneNode* parent, const Ogre::Vector3& halfExtents);

    std::string getComponentTypeName() override { return COMPONENT_TYPE; }

    // Replaces the box shape by one of the new half extents.
    void setSize(const Ogre::Vector3& value);

    static const std::string COMPONENT_TYPE;

    Ogre::Vector3 size = Ogre::Vector3::UNIT_SCALE; // half extents, node-local units
    btBoxShape* boxShape = nullptr;                 // the same object as `shape`, owned once
};

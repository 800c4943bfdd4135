#pragma once

#include "Engine/Components/Collider.h"

#include <string>

// A box of half extents `size` around the collider's offset.
class BoxCollider : public Collider
{
public:
    explicit BoxCollider(Ogre::SceneNode* parent);

    std::string getComponentTypeName() override { return COMPONENT_TYPE; }

    void setSize(const Ogre::Vector3& value) { size = value; }

    static const std::string COMPONENT_TYPE;

    Ogre::Vector3 size = Ogre::Vector3::UNIT_SCALE; // half extents, node-local units
};

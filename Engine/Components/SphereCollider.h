#pragma once

#include "Engine/Components/Collider.h"

#include <string>

// A sphere around the collider's offset.
class SphereCollider : public Collider
{
public:
    explicit SphereCollider(Ogre::SceneNode* parent);

    std::string getComponentTypeName() override { return COMPONENT_TYPE; }

    void setRadius(float value) { radius = value; }

    static const std::string COMPONENT_TYPE;

    float radius = 1.0f; // node-local units
};

#pragma once

#include "Engine/Components/Collider.h"

#include <string>

// A capsule along the node's local Y axis; the default one is 4 units long overall.
class CapsuleCollider : public Collider
{
public:
    explicit CapsuleCollider(Ogre::SceneNode* parent);

    std::string getComponentTypeName() override { return COMPONENT_TYPE; }

    void setRadius(float value) { radius = value; }
    void setHeight(float value) { height = value; }

    static const std::string COMPONENT_TYPE;

    float radius = 1.0f; // node-local units
    float height = 2.0f; // distance between the centres of the two hemispheres, along local Y
};

#pragma once

#include "Engine/Components/Collider.h"

#include <string>

class btSphereShape;

// A sphere around the collider's offset.
class SphereCollider : public Collider
{
public:
    explicit SphereCollider(Ogre::SceneNode* parent);
    // Made with its radius at once: a scene of many colliders otherwise makes each shape twice.
    SphereCollider(Ogre::SceneNode* parent, float radius);

    std::string getComponentTypeName() override { return COMPONENT_TYPE; }

    // Replaces the sphere shape by one of the new radius.
    void setRadius(float value);

    static const std::string COMPONENT_TYPE;

    float radius = 1.0f;                  // node-local units
    btSphereShape* sphereShape = nullptr; // the same object as `shape`, owned once
};

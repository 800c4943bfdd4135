#pragma once

#include "Engine/Components/Collider.h"

#include <string>

class btCapsuleShape;

// A capsule along the node's local Y axis; the default one is 4 units long overall.
class CapsuleCollider : public Collider
{
public:
    explicit CapsuleCollider(Ogre::SceneNode* parent);
    // Made with its radius and height at once: a scene of many colliders otherwise makes each shape three times.
    CapsuleCollider(Ogre::SceneNode* parent, float radius, float height);

    std::string getComponentTypeName() override { return COMPONENT_TYPE; }

    // Each replaces the capsule shape by one of the stored radius and height.
    void setRadius(float value);
    void setHeight(float value);

    static const std::string COMPONENT_TYPE;

    float radius = 1.0f;                    // node-local units
    float height = 2.0f;                    // distance between the centres of the two hemispheres, along local Y
    btCapsuleShape* capsuleShape = nullptr; // the same object as `shape`, owned once

private:
    void remakeShape();
};

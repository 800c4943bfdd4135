#pragma once

#include "Engine/OgreExtensions/Component.h"

#include <OgreVector.h>

#include <string>

// An agent on the navigation mesh. The editor holds, shows and saves its settings; paths and movement come
// with the navigation mesh queries. The constructor registers with the navigation manager.
class NavMeshAgent : public Ogre::Component
{
public:
    explicit NavMeshAgent(Ogre::SceneNode* parent);
    ~NavMeshAgent() override;

    std::string getComponentTypeName() override { return COMPONENT_TYPE; }

    void setRadius(float value) { radius = value; }
    void setHeight(float value) { height = value; }
    void setSpeed(float value) { speed = value; }
    void setAcceleration(float value) { acceleration = value; }
    void setRotationSpeed(float value) { rotationSpeed = value; }
    void setTargetPosition(const Ogre::Vector3& value) { targetPosition = value; }
    Ogre::Vector3 getTargetPosition() const { return targetPosition; }

    static const std::string COMPONENT_TYPE;

    float radius = 0.6f;        // world units
    float height = 2.0f;        // world units; stored, saved and shown
    float speed = 3.5f;         // world units per second
    float acceleration = 8.0f;  // stored, saved and shown
    float rotationSpeed = 1.0f; // share of the remaining turn per frame, in units of 2 %
    Ogre::Vector3 targetPosition = Ogre::Vector3::ZERO;
};

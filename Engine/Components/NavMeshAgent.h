#pragma once

#include "Engine/OgreExtensions/Component.h"

#include <OgreVector.h>

#include <string>
#include <vector>

// The straight path of an agent: its corners in order, point 0 the start.
struct NavMeshPath
{
    static constexpr int MAX_POINTS = 2048;
    std::vector<Ogre::Vector3> points;
    int count() const { return static_cast<int>(points.size()); }
};

// An agent on the navigation mesh: finds a path to its target and, in runtime mode, walks its game object along
// it corner by corner, keeping apart from other agents, and stops at the last corner. The constructor registers
// with the navigation manager.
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
    // Stores the target and replaces the path with one from the node's world position.
    void setTargetPosition(const Ogre::Vector3& value);
    Ogre::Vector3 getTargetPosition() const { return targetPosition; }

    // The straight path between the nearest points of the navigation mesh to start and end; empty without a
    // navigation mesh or when either end is off it.
    static NavMeshPath findPath(const Ogre::Vector3& start, const Ogre::Vector3& end);
    // Runtime mode, per frame: moves towards the next corner, passing corners within the frame's step, and
    // turns towards the heading.
    void update();
    // True while corners remain ahead.
    bool isMoving() const { return nextCorner < path.count(); }

    static const std::string COMPONENT_TYPE;

    float radius = 0.6f;        // world units
    float height = 2.0f;        // world units; stored, saved and shown
    float speed = 3.5f;         // world units per second (the step is twice this per second)
    float acceleration = 8.0f;  // stored, saved and shown
    float rotationSpeed = 1.0f; // share of the remaining turn per frame, in units of 2 %
    Ogre::Vector3 targetPosition = Ogre::Vector3::ZERO;
    NavMeshPath path;
    int nextCorner = 0; // index into the path of the corner being walked to
};

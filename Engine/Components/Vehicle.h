#pragma once

#include "Engine/Components/RigidBody.h"
#include "Engine/OgreExtensions/Component.h"

#include <OgreVector.h>

#include <string>
#include <vector>

class btDefaultVehicleRaycaster;
class btRaycastVehicle;
struct btWheelInfo;

// One wheel of a vehicle. A new record holds the values of a wheel added in the inspector.
struct WheelInfo
{
    std::string connectedObjectName = "[None]"; // name of the scene node that stands for the wheel
    float radius = 0.5f;                        // world units, scaled by the chassis node's world scale Y
    float width = 0.4f;                         // world units; shown and saved only
    float suspensionStiffness = 20.0f;
    float suspensionDamping = 2.3f;     // Bullet's damping relaxation
    float suspensionCompression = 4.4f; // Bullet's damping compression
    float suspensionRestLength = 0.6f;  // world units
    float friction = 1000.0f;           // Bullet's friction slip
    float rollInfluence = 0.1f;
    Ogre::Vector3 direction = Ogre::Vector3(0.0f, -1.0f, 0.0f); // suspension direction
    Ogre::Vector3 axle = Ogre::Vector3(-1.0f, 0.0f, 0.0f);
    Ogre::Vector3 connectionPoint = Ogre::Vector3::ZERO; // chassis node's local, unscaled space
    bool isFrontWheel = false;
    btWheelInfo* bulletWheel = nullptr; // runtime link, never copied or saved
};

// Bullet's raycast-vehicle tuning: what every wheel takes from the vehicle rather than from its own record.
struct VehicleTuning
{
    float suspensionStiffness = 5.88f;
    float suspensionCompression = 0.83f;
    float suspensionDamping = 0.88f;
    float maxSuspensionTravel = 500.0f; // centimetres
    float frictionSlip = 10.5f;
    float maxSuspensionForce = 6000.0f;
};

// Makes the node's RigidBody the chassis of a raycast vehicle and describes its wheels. The editor holds the data; the
// Bullet vehicle is built in runtime mode and leaves the world before the chassis body is destroyed or rebuilt, then
// is built again on the new body. The constructor registers with the physics manager.
class Vehicle : public Ogre::Component, public RigidBodyUser
{
public:
    explicit Vehicle(Ogre::SceneNode* parent);
    ~Vehicle() override;

    std::string getComponentTypeName() override { return COMPONENT_TYPE; }
    // Builds the raycast vehicle on the chassis body (replacing an earlier one) when enabled, active, in runtime mode
    // and the node's RigidBody has a body.
    void onSceneStart() override;
    void onStateChanged(bool enabled) override;
    void onNodeStateChanged(bool active) override { onStateChanged(active); }

    // Places the wheel's connection point at its wheel node, in the chassis node's unscaled frame; nothing when no
    // node has the wheel's name. Throws std::out_of_range for an index past the end.
    void autoConfigureWheel(std::size_t index);

    void onBodyReleasing(RigidBody* body) override;
    void onBodyBuilt(RigidBody* body) override;
    void onRigidBodyDestroyed(RigidBody* body) override;

    static const std::string COMPONENT_TYPE;

    VehicleTuning tuning;
    // Indices of the chassis's right, up and forward axes, truncated to integers when the vehicle is built.
    Ogre::Vector3 axis = Ogre::Vector3(0.0f, 1.0f, 2.0f);
    bool invertForward = false; // shown and saved only
    std::vector<WheelInfo> wheels;
    btDefaultVehicleRaycaster* raycaster = nullptr; // owned; runtime mode only
    btRaycastVehicle* raycastVehicle = nullptr;     // owned; runtime mode only

private:
    void releaseVehicle();

    RigidBody* chassis = nullptr; // whose body the raycast vehicle drives
    bool rebuilding = false;
};

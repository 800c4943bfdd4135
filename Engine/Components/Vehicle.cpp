/*
 * Turns the wheel records and tuning into a Bullet raycast vehicle on the node's rigid body.
 * onSceneStart does the building: it converts the wheel data to the body's frame and adds the
 * vehicle to the world as an action. The component registers as a user of its chassis, so the
 * body's notices tear the vehicle down before the body goes and build it again on the new one.
 * Teardown goes through releaseVehicle, which can be repeated, while disabling just takes the
 * action out of the world.
 */
#include "Engine/Components/Vehicle.h"

#include "Engine/Components/PhysicsManager.h"
#include "Engine/Components/PhysicsSupport.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Services/Engine.h"

#include <btBulletDynamicsCommon.h>

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <cmath>

const std::string Vehicle::COMPONENT_TYPE = "Vehicle";

namespace
{
// Bullet indexes the chassis's basis with these: anything but 0, 1 or 2 reads past it.
int axisIndex(float stored, int fallback)
{
    // The range is checked before the cast, since converting NaN or a huge float to int is
    // undefined. 1.9 gives 1, while -0.5 and 3.0 give the fallback.
    return std::isfinite(stored) && stored >= 0.0f && stored < 3.0f ? static_cast<int>(stored) : fallback;
}
}

Vehicle::Vehicle(Ogre::SceneNode* parent) : Ogre::Component(parent, vehicleClass)
{
    if (engine.physicsManager)
        engine.physicsManager->addVehicle(this);
}

Vehicle::~Vehicle()
{
    if (engine.physicsManager)
        engine.physicsManager->removeVehicle(this);
    releaseVehicle();
    if (chassis)
        chassis->removeUser(this);
}

void Vehicle::autoConfigureWheel(std::size_t index)
{
    WheelInfo& wheel = wheels.at(index);
    const GameObject* node = findNodeByName(wheel.connectedObjectName);
    if (!node || !parent)
        return;
    const Ogre::Vector3 local =
        parent->_getDerivedOrientation().Inverse() * (node->_getDerivedPosition() - parent->_getDerivedPosition());
    // Dividing by the scale undoes what the build multiplies in again: a wheel 3 units away along
    // an axis scaled by 2 is stored as 1.5.
    wheel.connectionPoint = local / parent->_getDerivedScale();
}

void Vehicle::onSceneStart()
{
    const GameObject* node = asGameObject(parent);
    if (!enabled || !node || !node->active || engine.runMode != Engine::RuntimeMode)
        return;
    RigidBody* body = rigidBodyOf(parent);
    btDiscreteDynamicsWorld* world = physicsWorld();
    if (!body || !body->body || !world)
        return;

    // A vehicle built again must not leave its earlier action in the world.
    releaseVehicle();
    // The former body must stop sending notices here, or its release would tear down the vehicle
    // built on another body.
    if (chassis && chassis != body)
        chassis->removeUser(this);
    chassis = body;
    chassis->addUser(this);

    btRigidBody* chassisBody = body->body;
    // A sleeping chassis would not be moved by the wheels' forces, so it is kept awake.
    chassisBody->setActivationState(DISABLE_DEACTIVATION);
    btRaycastVehicle::btVehicleTuning bulletTuning;
    bulletTuning.m_suspensionStiffness = tuning.suspensionStiffness;
    bulletTuning.m_suspensionCompression = tuning.suspensionCompression;
    bulletTuning.m_suspensionDamping = tuning.suspensionDamping;
    bulletTuning.m_maxSuspensionTravelCm = tuning.maxSuspensionTravel;
    bulletTuning.m_frictionSlip = tuning.frictionSlip;
    bulletTuning.m_maxSuspensionForce = tuning.maxSuspensionForce;
    raycaster = new btDefaultVehicleRaycaster(world);
    raycastVehicle = new btRaycastVehicle(bulletTuning, chassisBody, raycaster);
    raycastVehicle->setCoordinateSystem(axisIndex(axis.x, 0), axisIndex(axis.y, 1), axisIndex(axis.z, 2));

    const Ogre::Vector3 scale = parent->_getDerivedScale();
    const Ogre::Quaternion toNode = parent->_getDerivedOrientation().Inverse();
    // Wheels are given in the chassis node's frame; Bullet takes them in the body's, which the centre of mass moves
    // and turns.
    const btTransform toChassis = toBullet(body->centerOfMassTransform).inverse();
    for (const WheelInfo& wheel : wheels)
    {
        const btVector3 point = toChassis * toBullet(wheel.connectionPoint * scale);
        const btVector3 direction = toChassis.getBasis() * toBullet(toNode * wheel.direction);
        const btVector3 axle = toChassis.getBasis() * toBullet(toNode * wheel.axle);
        btWheelInfo& added = raycastVehicle->addWheel(point, direction, axle, wheel.suspensionRestLength,
                                                      wheel.radius * scale.y, bulletTuning, wheel.isFrontWheel);
        // addWheel fills these from the tuning, then the wheel's own values replace them; the
        // suspension travel and force limits stay the vehicle's.
        added.m_suspensionStiffness = wheel.suspensionStiffness;
        added.m_wheelsDampingRelaxation = wheel.suspensionDamping;
        added.m_wheelsDampingCompression = wheel.suspensionCompression;
        added.m_frictionSlip = wheel.friction;
        added.m_rollInfluence = wheel.rollInfluence;
    }
    // Bullet's wheel list moves as it grows: the links are taken once it is complete.
    for (std::size_t index = 0; index < wheels.size(); ++index)
        wheels[index].bulletWheel = &raycastVehicle->getWheelInfo(static_cast<int>(index));
    world->addAction(raycastVehicle);
}

void Vehicle::onStateChanged(bool value)
{
    const RigidBody* body = rigidBodyOf(parent);
    if (value)
    {
        if (body && body->initialized)
        {
            onSceneStart();
            if (engine.physicsManager)
                engine.physicsManager->addVehicle(this);
        }
        return;
    }
    // The Bullet objects stay allocated while disabled; a later build in onSceneStart releases
    // them first.
    if (raycastVehicle)
    {
        if (btDiscreteDynamicsWorld* world = builtPhysicsWorld())
            world->removeAction(raycastVehicle);
    }
    if (engine.physicsManager)
        engine.physicsManager->removeVehicle(this);
}

// The action leaves the world first, so that no step reaches a deleted vehicle, and the raycaster
// goes after the vehicle that uses it. The chassis registration stays, so onBodyBuilt can still
// rebuild.
void Vehicle::releaseVehicle()
{
    if (raycastVehicle)
    {
        if (btDiscreteDynamicsWorld* world = builtPhysicsWorld())
            world->removeAction(raycastVehicle);
    }
    delete raycastVehicle;
    raycastVehicle = nullptr;
    delete raycaster;
    raycaster = nullptr;
    for (WheelInfo& wheel : wheels)
        wheel.bulletWheel = nullptr;
}

void Vehicle::onBodyReleasing(RigidBody*)
{
    releaseVehicle();
}

void Vehicle::onBodyBuilt(RigidBody*)
{
    if (rebuilding)
        return;
    // Keeps a notice that arrives during the build from starting a second one inside it.
    rebuilding = true;
    onSceneStart();
    rebuilding = false;
}

void Vehicle::onRigidBodyDestroyed(RigidBody* body)
{
    releaseVehicle();
    // With the pointer cleared, the destructor doesn't call removeUser on a destroyed body.
    if (body == chassis)
        chassis = nullptr;
}

#pragma once

#include "Engine/Components/ComponentRegistry.h"

#include <vector>

class RigidBody;
class Vehicle;
class btBroadphaseInterface;
class btCollisionDispatcher;
class btConstraintSolver;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;

// Owns the engine's one Bullet world and the registry of rigid bodies and vehicles. Nothing steps
// the simulation: the world only holds what is added to it.
class PhysicsManager
{
public:
    // Both lists empty, no world until `init`.
    PhysicsManager();
    // Destroys the world and its parts (world, solver, broadphase, dispatcher, configuration); it does not take
    // bodies out of the world first.
    ~PhysicsManager();
    PhysicsManager(const PhysicsManager&) = delete;
    PhysicsManager& operator=(const PhysicsManager&) = delete;

    // Creates the world with gravity (0, -9.81, 0) m/s². Called once after construction and again by `reset`.
    void init();
    // Takes every rigid body out of the world, empties `rigidBodies`, destroys the world's objects and creates
    // them anew; `vehicles` stays. Called by scene clearing after the scene's components are gone.
    void reset();

    // Appends, unless the body is listed already: each RigidBody occurs at most once.
    void addRigidBody(RigidBody* body);
    // Removes the first entry equal to `body`, keeping the order of the rest; nothing when absent.
    void removeRigidBody(RigidBody* body);
    void addVehicle(Vehicle* vehicle);
    void removeVehicle(Vehicle* vehicle);

    btDiscreteDynamicsWorld* getWorld() const { return dynamicsWorld; }

    btDiscreteDynamicsWorld* dynamicsWorld = nullptr;
    btDefaultCollisionConfiguration* collisionConfiguration = nullptr;
    btCollisionDispatcher* dispatcher = nullptr;
    btBroadphaseInterface* broadphase = nullptr;
    btConstraintSolver* solver = nullptr;
    ComponentRegistry<RigidBody> rigidBodies; // not owned; the components register themselves
    ComponentRegistry<Vehicle> vehicles;      // not owned

private:
    void destroyWorld();
};

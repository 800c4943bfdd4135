#pragma once

#include "Engine/Components/ComponentRegistry.h"

#include <set>
#include <utility>
#include <vector>

class RigidBody;
class Vehicle;
class btBroadphaseInterface;
class btCollisionObject;
class btCollisionDispatcher;
class btConstraintSolver;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;

namespace Ogre
{
class SceneNode;
}

// Owns the engine's one Bullet world and the registry of rigid bodies and vehicles. Nothing steps
// the simulation: the world only holds what is added to it.
class PhysicsManager
{
public:
    // Both lists empty, no world until `init` or `getWorld`.
    PhysicsManager();
    // Empties the world and destroys it with its parts (world, solver, broadphase, dispatcher, configuration).
    // Components that outlive it find no world and only free their own Bullet objects.
    ~PhysicsManager();
    PhysicsManager(const PhysicsManager&) = delete;
    PhysicsManager& operator=(const PhysicsManager&) = delete;

    // Creates the world with gravity (0, -9.81, 0) m/s², unless it exists. `getWorld` calls it at the first use and
    // `reset` again for a world that was built.
    void init();
    // Empties the world (constraints, vehicles and every body), empties `rigidBodies`, destroys the world's objects
    // but the collision configuration and creates them anew; `vehicles` stays. A world never built stays unbuilt.
    // Called by scene clearing after the scene's components are gone.
    void reset();

    // Initialises (runtime mode: builds) the rigid body of the node and of every node below it, depth first in
    // child order; the runtime mode's prefab loading calls it on a new instance.
    void initRigidBodies(Ogre::SceneNode* node);
    // Initialises every listed rigid body in list order; the runtime mode's scene loading calls it once every
    // component exists and before any component's scene start.
    void initAllRigidBodies();

    // Appends, unless the body is listed already: each RigidBody occurs at most once.
    void addRigidBody(RigidBody* body);
    // Removes the first entry equal to `body`, keeping the order of the rest; nothing when absent.
    void removeRigidBody(RigidBody* body);
    void addVehicle(Vehicle* vehicle);
    void removeVehicle(Vehicle* vehicle);

    // The world, built at the first call: an editor whose scene uses no physics never holds Bullet's collision pools
    // (4096 manifolds and as many algorithms, 3.6 MB filled in at their creation).
    btDiscreteDynamicsWorld* getWorld()
    {
        init();
        return dynamicsWorld;
    }
    // The world if it was built, else null: for taking something out of it, which an unbuilt world cannot hold.
    btDiscreteDynamicsWorld* builtWorld() const { return dynamicsWorld; }

    // The bodies that joints without linked-body collision tie together, directly or through other such joints,
    // form one group, whose bodies never collide with each other (a ragdoll's knee and pelvis shapes overlap without
    // a joint between them). Bullet keeps only directly joined bodies apart. The joints call it whenever their
    // constraint enters or leaves the world, before any of its bodies goes; it leaves Bullet's own entries alone.
    void updateJointCollisionGroups();

    btDiscreteDynamicsWorld* dynamicsWorld = nullptr;
    btDefaultCollisionConfiguration* collisionConfiguration = nullptr;
    btCollisionDispatcher* dispatcher = nullptr;
    btBroadphaseInterface* broadphase = nullptr;
    btConstraintSolver* solver = nullptr;
    ComponentRegistry<RigidBody> rigidBodies; // not owned; the components register themselves
    ComponentRegistry<Vehicle> vehicles;      // not owned

private:
    // Takes out every constraint, then every action, then every collision object: a constraint refers to its
    // bodies and must go before them.
    void emptyWorld();
    void destroyWorld();

    // The pairs that `updateJointCollisionGroups` keeps apart, the lower address first.
    std::set<std::pair<btCollisionObject*, btCollisionObject*>> groupPairs;
};

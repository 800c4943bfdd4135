#include "Engine/Components/PhysicsManager.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

namespace
{
}

PhysicsManager::PhysicsManager() = default;

PhysicsManager::~PhysicsManager()
{
    destroyWorld();
}

void PhysicsManager::init()
{
    if (dynamicsWorld)
        return; // a second init would lose the world's bodies; `reset` rebuilds it
    btDefaultCollisionConstructionInfo info;
    info.m_persistentManifoldPool = nullptr;
    info.m_collisionAlgorithmPool = nullptr;
    info.m_defaultMaxPersistentManifoldPoolSize = 4096;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 4096;
    info.m_customCollisionAlgorithmMaxElementSize = 0;
    info.m_useEpaPenetrationAlgorithm = 1;
    collisionConfiguration = new btDefaultCollisionConfiguration(info);
    dispatcher = new btCollisionDispatcher(collisionConfiguration);
    broadphase = new btDbvtBroadphase();
    solver = new btSequentialImpulseConstraintSolver();
    dynamicsWorld = new btDiscreteDynamicsWorld(dispatcher, broadphase, solver, collisionConfiguration);
    dynamicsWorld->setGravity(btVector3(0.0f, -9.81f, 0.0f));
}

void PhysicsManager::reset()
{
    // Until RigidBody exists the registry cannot hand out its Bullet bodies, so every rigid body of
    // the world is taken out; that includes the listed ones and leaves no body pointing into a destroyed world.
    if (dynamicsWorld)
    {
        for (int index = dynamicsWorld->getNumCollisionObjects() - 1; index >= 0; --index)
        {
            btCollisionObject* object = dynamicsWorld->getCollisionObjectArray()[index];
            if (btRigidBody* body = btRigidBody::upcast(object))
                dynamicsWorld->removeRigidBody(body);
        }
    }
    rigidBodies.clear();
    destroyWorld();
    init();
}

void PhysicsManager::addRigidBody(RigidBody* body)
{
    rigidBodies.add(body);
}

void PhysicsManager::removeRigidBody(RigidBody* body)
{
    rigidBodies.remove(body);
}

void PhysicsManager::addVehicle(Vehicle* vehicle)
{
    vehicles.add(vehicle);
}

void PhysicsManager::removeVehicle(Vehicle* vehicle)
{
    vehicles.remove(vehicle);
}

void PhysicsManager::destroyWorld()
{
    delete dynamicsWorld;
    dynamicsWorld = nullptr;
    delete solver;
    solver = nullptr;
    delete broadphase;
    broadphase = nullptr;
    delete dispatcher;
    dispatcher = nullptr;
    delete collisionConfiguration;
    collisionConfiguration = nullptr;
}

#include "Engine/Components/PhysicsManager.h"

#include "Engine/Components/PhysicsSupport.h"
#include "Engine/Components/RigidBody.h"

#include <OgreSceneNode.h>

#include <btBulletDynamicsCommon.h>

namespace
{
// Bullet lists a world's actions (the vehicles) but hands out no way to reach them.
class EngineDynamicsWorld : public btDiscreteDynamicsWorld
{
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    void removeAllActions()
    {
        while (m_actions.size() > 0)
            removeAction(m_actions[m_actions.size() - 1]);
    }
};
}

PhysicsManager::PhysicsManager() = default;

PhysicsManager::~PhysicsManager()
{
    emptyWorld();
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
    dynamicsWorld = new EngineDynamicsWorld(dispatcher, broadphase, solver, collisionConfiguration);
    dynamicsWorld->setGravity(btVector3(0.0f, -9.81f, 0.0f));
}

void PhysicsManager::reset()
{
    emptyWorld();
    rigidBodies.clear();
    destroyWorld();
    init();
}

void PhysicsManager::emptyWorld()
{
    if (!dynamicsWorld)
        return;
    for (int index = dynamicsWorld->getNumConstraints() - 1; index >= 0; --index)
        dynamicsWorld->removeConstraint(dynamicsWorld->getConstraint(index));
    static_cast<EngineDynamicsWorld*>(dynamicsWorld)->removeAllActions();
    for (int index = dynamicsWorld->getNumCollisionObjects() - 1; index >= 0; --index)
    {
        btCollisionObject* object = dynamicsWorld->getCollisionObjectArray()[index];
        if (btRigidBody* body = btRigidBody::upcast(object))
            dynamicsWorld->removeRigidBody(body);
        else
            dynamicsWorld->removeCollisionObject(object);
    }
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

void PhysicsManager::initRigidBodies(Ogre::SceneNode* node)
{
    if (!node)
        return;
    if (RigidBody* body = rigidBodyOf(node))
        body->initialize(true);
    for (Ogre::Node* child : node->getChildren())
        initRigidBodies(static_cast<Ogre::SceneNode*>(child));
}

void PhysicsManager::initAllRigidBodies()
{
    for (RigidBody* body : rigidBodies.items())
        body->initialize(true);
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

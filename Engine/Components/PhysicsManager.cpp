#include "Engine/Components/PhysicsManager.h"

#include "Engine/Components/PhysicsSupport.h"
#include "Engine/Components/RigidBody.h"

#include <OgreSceneNode.h>

#include <btBulletDynamicsCommon.h>

#include <map>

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
    if (!collisionConfiguration)
    {
        btDefaultCollisionConstructionInfo info;
        info.m_persistentManifoldPool = nullptr;
        info.m_collisionAlgorithmPool = nullptr;
        info.m_defaultMaxPersistentManifoldPoolSize = 4096;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 4096;
        info.m_customCollisionAlgorithmMaxElementSize = 0;
        info.m_useEpaPenetrationAlgorithm = 1;
        collisionConfiguration = new btDefaultCollisionConfiguration(info);
    }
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
    if (!dynamicsWorld)
        return;
    // The configuration holds no state of the world, only pools, which the emptied world has given back; filling
    // its 4096-slot pools anew was most of what clearing an empty scene cost.
    btDefaultCollisionConfiguration* kept = collisionConfiguration;
    collisionConfiguration = nullptr;
    destroyWorld();
    collisionConfiguration = kept;
    init();
}

namespace
{
// Bullet keeps a constraint's bodies apart itself (in both bodies' lists) when the constraint was added with
// collisions between them disabled; it lists the constraint among the bodies' references then.
bool keepsBodiesApart(btTypedConstraint& constraint)
{
    btRigidBody& a = constraint.getRigidBodyA();
    for (int index = 0; index < a.getNumConstraintRefs(); ++index)
    {
        if (a.getConstraintRef(index) == &constraint)
            return true;
    }
    return false;
}

// How many of the constraints that Bullet keeps the bodies apart for join the two.
int bulletJoins(btCollisionObject* a, const btCollisionObject* b)
{
    btRigidBody* body = btRigidBody::upcast(a);
    int count = 0;
    for (int index = 0; body && index < body->getNumConstraintRefs(); ++index)
    {
        const btTypedConstraint* constraint = body->getConstraintRef(index);
        count += (&constraint->getRigidBodyA() == a && &constraint->getRigidBodyB() == b) ||
                 (&constraint->getRigidBodyA() == b && &constraint->getRigidBodyB() == a);
    }
    return count;
}

// Bullet lists an object once per call that made it ignore the other, and each removal takes one entry: the list
// gets Bullet's own entries (one per joining constraint) and one more while the group wants the pair apart.
void keepApart(btCollisionObject* a, btCollisionObject* b, bool apart)
{
    const int wanted = bulletJoins(a, b) + (apart ? 1 : 0);
    int listed = 0;
    for (int index = 0; index < a->getNumObjectsWithoutCollision(); ++index)
        listed += a->getObjectWithoutCollision(index) == b;
    for (; listed < wanted; ++listed)
        a->setIgnoreCollisionCheck(b, true);
    for (; listed > wanted; --listed)
        a->setIgnoreCollisionCheck(b, false);
}

btCollisionObject* groupOf(std::map<btCollisionObject*, btCollisionObject*>& parents, btCollisionObject* body)
{
    while (parents[body] != body)
        body = parents[body] = parents[parents[body]];
    return body;
}
}

void PhysicsManager::updateJointCollisionGroups()
{
    std::map<btCollisionObject*, btCollisionObject*> parents;
    if (dynamicsWorld)
    {
        for (int index = 0; index < dynamicsWorld->getNumConstraints(); ++index)
        {
            btTypedConstraint* constraint = dynamicsWorld->getConstraint(index);
            btCollisionObject* a = &constraint->getRigidBodyA();
            btCollisionObject* b = &constraint->getRigidBodyB();
            if (a == b || !keepsBodiesApart(*constraint))
                continue;
            parents.emplace(a, a);
            parents.emplace(b, b);
            parents[groupOf(parents, a)] = groupOf(parents, b);
        }
    }
    std::map<btCollisionObject*, std::vector<btCollisionObject*>> groups;
    for (const auto& entry : parents)
        groups[groupOf(parents, entry.first)].push_back(entry.first);
    std::set<std::pair<btCollisionObject*, btCollisionObject*>> wanted;
    for (const auto& group : groups)
    {
        const std::vector<btCollisionObject*>& bodies = group.second; // in address order, as the map gave them
        for (std::size_t first = 0; first < bodies.size(); ++first)
        {
            for (std::size_t second = first + 1; second < bodies.size(); ++second)
                wanted.emplace(bodies[first], bodies[second]);
        }
    }

    for (const auto& pair : groupPairs)
    {
        if (!wanted.count(pair))
        {
            keepApart(pair.first, pair.second, false);
            keepApart(pair.second, pair.first, false);
        }
    }
    for (const auto& pair : wanted)
    {
        keepApart(pair.first, pair.second, true);
        keepApart(pair.second, pair.first, true);
    }
    groupPairs = std::move(wanted);
}

void PhysicsManager::emptyWorld()
{
    // The bodies' lists go with the bodies, which scene clearing destroys with their joints.
    groupPairs.clear();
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

/*
 * Checks a physics manager against the real Bullet library, with no engine running. The registry
 * of bodies and vehicles is tested with fake pointers, while the life of the Bullet world (first
 * use, init, reset) is tested with real bodies that the tests own. Each case has its own manager
 * on the stack, so nothing carries over between cases. A real body put into a world is taken out
 * again, by removal or by a reset, before the body itself is destroyed.
 */
#include "Engine/Components/PhysicsManager.h"

#include <LinearMath/btPoolAllocator.h>
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Addresses that stand in for RigidBody and Vehicle components: the registry only keeps them, never dereferences them.
RigidBody* body(int index)
{
    // Static storage gives eight distinct addresses that stay the same on each call, so body(1)
    // can be compared with an earlier body(1). The index must lie in 0 to 7.
    static char slots[8];
    return reinterpret_cast<RigidBody*>(&slots[index]);
}

Vehicle* vehicle(int index)
{
    // A separate array from the one in body(), so a vehicle and a body with the same index still
    // have different addresses.
    static char slots[8];
    return reinterpret_cast<Vehicle*>(&slots[index]);
}

// A static Bullet body the test owns, like the terrain's height-field collider.
struct OwnedBody
{
    OwnedBody() : shape(new btSphereShape(1.0f)), state(new btDefaultMotionState())
    {
        // Mass 0 makes the body static for Bullet. The body keeps raw pointers to the state and
        // the shape, so both have to exist first.
        rigidBody.reset(new btRigidBody(0.0f, state.get(), shape.get()));
    }
    // Members are destroyed in reverse order: the rigid body goes first, while the shape and
    // motion state it points to are still there.
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btMotionState> state;
    std::unique_ptr<btRigidBody> rigidBody;
};
}

TEST(PhysicsManager, ConstructionMakesNoWorldAndEmptyLists)
{
    PhysicsManager manager;
    // Reads the field itself, because getWorld() would build the world.
    EXPECT_EQ(manager.dynamicsWorld, nullptr);
    EXPECT_TRUE(manager.rigidBodies.empty());
    EXPECT_TRUE(manager.vehicles.empty());
}

TEST(PhysicsManager, InitCreatesAnEmptyWorldWithEarthGravity)
{
    PhysicsManager manager;
    manager.init();
    ASSERT_NE(manager.dynamicsWorld, nullptr);
    EXPECT_NE(manager.collisionConfiguration, nullptr);
    EXPECT_NE(manager.dispatcher, nullptr);
    EXPECT_NE(manager.broadphase, nullptr);
    EXPECT_NE(manager.solver, nullptr);
    const btVector3 gravity = manager.dynamicsWorld->getGravity();
    EXPECT_FLOAT_EQ(gravity.x(), 0.0f);
    EXPECT_FLOAT_EQ(gravity.y(), -9.81f);
    EXPECT_FLOAT_EQ(gravity.z(), 0.0f);
    EXPECT_EQ(manager.dynamicsWorld->getNumCollisionObjects(), 0);
    // The world has to work with the very parts the manager holds, as the tests reach the pools
    // through those fields.
    EXPECT_EQ(manager.dynamicsWorld->getDispatcher(), manager.dispatcher);
    EXPECT_EQ(manager.dynamicsWorld->getBroadphase(), manager.broadphase);
}

TEST(PhysicsManager, TheWorldIsBuiltAtItsFirstUseAndAResetBuildsNoWorldThatWasNeverUsed)
{
    PhysicsManager manager;
    manager.addRigidBody(body(0));
    manager.reset();
    // builtWorld() only reports what exists, so it can show that neither the registration nor the
    // reset made a world.
    EXPECT_EQ(manager.builtWorld(), nullptr);
    EXPECT_EQ(manager.collisionConfiguration, nullptr);
    EXPECT_TRUE(manager.rigidBodies.empty());

    btDiscreteDynamicsWorld* world = manager.getWorld();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(manager.builtWorld(), world);
    EXPECT_EQ(manager.getWorld(), world);
    EXPECT_FLOAT_EQ(world->getGravity().y(), -9.81f);
    // Bullet's default configuration has room for 4096 manifolds, and with no contact yet all of
    // them are free.
    EXPECT_EQ(manager.collisionConfiguration->getPersistentManifoldPool()->getFreeCount(), 4096);
    // A world that was used is rebuilt by a reset, empty.
    OwnedBody ground;
    world->addRigidBody(ground.rigidBody.get());
    manager.reset();
    ASSERT_NE(manager.builtWorld(), nullptr);
    EXPECT_EQ(manager.builtWorld()->getNumCollisionObjects(), 0);
}

TEST(PhysicsManager, RemovingABodyKeepsTheOrderOfTheOthersAndABodyIsListedOnce)
{
    PhysicsManager manager;
    manager.addRigidBody(body(0));
    manager.addRigidBody(body(1));
    manager.addRigidBody(body(2));
    manager.addRigidBody(body(1)); // registered again while listed: still once
    EXPECT_EQ(manager.rigidBodies.items(), (std::vector<RigidBody*>{body(0), body(1), body(2)}));

    manager.removeRigidBody(body(1));
    EXPECT_EQ(manager.rigidBodies.items(), (std::vector<RigidBody*>{body(0), body(2)}));
    manager.removeRigidBody(body(5)); // not listed
    EXPECT_EQ(manager.rigidBodies.items(), (std::vector<RigidBody*>{body(0), body(2)}));
}

TEST(PhysicsManager, ResetTakesTheBodiesOutAndStartsAFreshWorldOfTheSameParameters)
{
    PhysicsManager manager;
    manager.init();
    OwnedBody terrain;
    manager.dynamicsWorld->addRigidBody(terrain.rigidBody.get());
    manager.addRigidBody(body(0));
    manager.addVehicle(vehicle(0));

    manager.reset();
    ASSERT_NE(manager.dynamicsWorld, nullptr);
    EXPECT_EQ(manager.dynamicsWorld->getNumCollisionObjects(), 0);
    // Bullet sets this handle when a body enters a world and clears it on removal, so null shows
    // that the reset took the body out and did not just delete the world around it.
    EXPECT_EQ(terrain.rigidBody->getBroadphaseHandle(), nullptr) << "no body points into the destroyed world";
    EXPECT_FLOAT_EQ(manager.dynamicsWorld->getGravity().y(), -9.81f);
    EXPECT_TRUE(manager.rigidBodies.empty());
    EXPECT_EQ(manager.vehicles.items(), std::vector<Vehicle*>{vehicle(0)}) << "vehicles stay";

    // The new world works: a body goes in and out again.
    manager.dynamicsWorld->addRigidBody(terrain.rigidBody.get());
    EXPECT_EQ(manager.dynamicsWorld->getNumCollisionObjects(), 1);
    // terrain is declared after the manager and so is destroyed before it; it has to leave the
    // world first.
    manager.dynamicsWorld->removeRigidBody(terrain.rigidBody.get());
}

TEST(PhysicsManager, ResetOnAnEmptyRegistryOnlyRebuildsTheWorld)
{
    PhysicsManager manager;
    manager.init();
    manager.reset();
    manager.reset();
    ASSERT_NE(manager.dynamicsWorld, nullptr);
    EXPECT_TRUE(manager.rigidBodies.empty());
    EXPECT_FLOAT_EQ(manager.dynamicsWorld->getGravity().y(), -9.81f);
}

namespace
{
// Drops a dynamic sphere onto a static one for a second and gives its height; the contact takes a manifold and
// collision algorithms from the configuration's pools.
float dropSphere(PhysicsManager& manager)
{
    OwnedBody ground;
    btSphereShape shape(1.0f);
    // Both spheres have radius 1, so at a sideways offset of 0.2 they touch at height sqrt(4 -
    // 0.04), about 1.99. The fall of 0.51 takes about 0.32 s, or some 19 of the 60 steps, which
    // leaves time for contact.
    btDefaultMotionState state(btTransform(btQuaternion::getIdentity(), btVector3(0.2f, 2.5f, 0.0f)));
    btVector3 inertia;
    shape.calculateLocalInertia(1.0f, inertia);
    btRigidBody falling(1.0f, &state, &shape, inertia);
    manager.dynamicsWorld->addRigidBody(ground.rigidBody.get());
    manager.dynamicsWorld->addRigidBody(&falling);
    for (int step = 0; step < 60; ++step)
        manager.dynamicsWorld->stepSimulation(1.0f / 60.0f, 1, 1.0f / 60.0f);
    EXPECT_LT(manager.collisionConfiguration->getPersistentManifoldPool()->getFreeCount(), 4096)
        << "the spheres touched";
    // Both bodies are locals, so they must leave the world before the function returns. Removal
    // also drops their contact pair, which gives the manifold back.
    manager.dynamicsWorld->removeRigidBody(&falling);
    manager.dynamicsWorld->removeRigidBody(ground.rigidBody.get());
    return falling.getCenterOfMassPosition().y();
}
}

TEST(PhysicsManager, ResetKeepsTheCollisionPoolsWhichTheOldWorldGaveBackAndSimulatesAsAFreshWorld)
{
    PhysicsManager fresh;
    fresh.init();
    const float expected = dropSphere(fresh);

    PhysicsManager reused;
    reused.init();
    dropSphere(reused);
    OwnedBody left;
    reused.dynamicsWorld->addRigidBody(left.rigidBody.get()); // still in the world when it is reset
    const btDefaultCollisionConfiguration* configuration = reused.collisionConfiguration;
    reused.reset();
    EXPECT_EQ(reused.collisionConfiguration, configuration);
    EXPECT_EQ(reused.collisionConfiguration->getPersistentManifoldPool()->getFreeCount(), 4096);
    // dropSphere has already emptied the fresh world, so its free count is that of an unused pool.
    EXPECT_EQ(reused.collisionConfiguration->getCollisionAlgorithmPool()->getFreeCount(),
              fresh.collisionConfiguration->getCollisionAlgorithmPool()->getFreeCount());
    // The heights are compared exactly, with no tolerance: the same steps on a reused pool must
    // give the same float.
    EXPECT_EQ(dropSphere(reused), expected);
}

#include "Engine/Components/PhysicsManager.h"

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Addresses that stand in for RigidBody and Vehicle components: the registry only keeps them, never dereferences them.
RigidBody* body(int index)
{
    static char slots[8];
    return reinterpret_cast<RigidBody*>(&slots[index]);
}

Vehicle* vehicle(int index)
{
    static char slots[8];
    return reinterpret_cast<Vehicle*>(&slots[index]);
}

// A static Bullet body the test owns, like the terrain's height-field collider.
struct OwnedBody
{
    OwnedBody() : shape(new btSphereShape(1.0f)), state(new btDefaultMotionState())
    {
        rigidBody.reset(new btRigidBody(0.0f, state.get(), shape.get()));
    }
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btMotionState> state;
    std::unique_ptr<btRigidBody> rigidBody;
};
}

TEST(PhysicsManager, ConstructionMakesNoWorldAndEmptyLists)
{
    PhysicsManager manager;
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
    EXPECT_EQ(manager.dynamicsWorld->getDispatcher(), manager.dispatcher);
    EXPECT_EQ(manager.dynamicsWorld->getBroadphase(), manager.broadphase);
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
    EXPECT_EQ(terrain.rigidBody->getBroadphaseHandle(), nullptr) << "no body points into the destroyed world";
    EXPECT_FLOAT_EQ(manager.dynamicsWorld->getGravity().y(), -9.81f);
    EXPECT_TRUE(manager.rigidBodies.empty());
    EXPECT_EQ(manager.vehicles.items(), std::vector<Vehicle*>{vehicle(0)}) << "vehicles stay";

    // The new world works: a body goes in and out again.
    manager.dynamicsWorld->addRigidBody(terrain.rigidBody.get());
    EXPECT_EQ(manager.dynamicsWorld->getNumCollisionObjects(), 1);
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

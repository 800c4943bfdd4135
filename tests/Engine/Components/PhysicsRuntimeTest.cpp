/*
 * Runs the physics components in a started engine and checks what they build in Bullet, when they
 * build it and how it moves. Settings go from the components through initialize or onSceneStart
 * into Bullet objects in the world of engine.physicsManager, which the tests step by hand and read
 * back. Joints and vehicles refer to built bodies, so bodies are initialised first and
 * onSceneStart comes after. Derived fixtures add a joined pair of bodies, a car and saved scene
 * files. Many cases then change, disable or remove a component and check that the body, its
 * constraints and its vehicle follow.
 */
#include "Engine/Components/BoxCollider.h"
#include "Engine/Components/CapsuleCollider.h"
#include "Engine/Components/CharacterJoint.h"
#include "Engine/Components/FixedJoint.h"
#include "Engine/Components/HingeJoint.h"
#include "Engine/Components/MeshCollider.h"
#include "Engine/Components/PhysicsManager.h"
#include "Engine/Components/RigidBody.h"
#include "Engine/Components/SphereCollider.h"
#include "Engine/Components/Vehicle.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scene/SScene.h"
#include "Engine/Scene/SceneSerializer.h"
#include "Engine/Services/Engine.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/Engine/SpiralBall.h"
#include "Support/TempFolder.h"

#include <OgreEntity.h>
#include <OgreManualObject.h>
#include <OgreMesh.h>
#include <OgreSceneManager.h>
#include <OgreSubMesh.h>

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
Ogre::Vector3 ogre(const btVector3& value)
{
    return Ogre::Vector3(value.x(), value.y(), value.z());
}

// Checks each axis by itself without stopping, so one failure shows all the wrong components. A
// tolerance of 0 asks for equal values.
void expectNear(const Ogre::Vector3& actual, const Ogre::Vector3& expected, float tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// The engine started as the editor does, then switched to the game's run mode, in which the components build their
// Bullet objects. Nothing in the engine steps the world: the tests do, at 60 Hz.
class PhysicsRuntime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // engine without asking whether it started.
        ASSERT_TRUE(host.start()) << host.error;
        engine.runMode = Engine::RuntimeMode;
    }

    // The engine object outlives the fixture, so the mode is put back for the next test. This runs
    // before the members, the host among them, are destroyed.
    void TearDown() override { engine.runMode = Engine::EditorMode; }

    GameObject* node(const std::string& name, const Ogre::Vector3& position = Ogre::Vector3::ZERO,
                     const Ogre::Quaternion& orientation = Ogre::Quaternion::IDENTITY,
                     const Ogre::Vector3& scale = Ogre::Vector3::UNIT_SCALE)
    {
        // Ogre refuses a second node of the same name in one scene manager, so each name can be
        // used once until its node is destroyed.
        Ogre::SceneNode* created = engine.sceneManager->getRootSceneNode()->createChildSceneNode(name);
        created->setPosition(position);
        created->setOrientation(orientation);
        created->setScale(scale);
        return asGameObject(created);
    }

    template <class T> T* add(GameObject* object)
    {
        // The component is handed over to the object, and no test deletes one itself: it goes by
        // removeComponent or with its node.
        auto* component = new T(object);
        object->addComponent(component);
        return component;
    }

    BoxCollider* box(GameObject* object, const Ogre::Vector3& halfExtents,
                     const Ogre::Vector3& offset = Ogre::Vector3::ZERO)
    {
        auto* collider = add<BoxCollider>(object);
        // The size is in half extents: 0.5 on each axis gives a cube with sides of 1.
        collider->setSize(halfExtents);
        collider->setOffset(offset);
        return collider;
    }

    // A node with a box collider and a rigid body, built as the runtime loader builds it.
    RigidBody* boxBody(const std::string& name, const Ogre::Vector3& position, const Ogre::Vector3& halfExtents,
                       float mass, bool isStatic = false)
    {
        GameObject* object = node(name, position);
        box(object, halfExtents);
        auto* body = add<RigidBody>(object);
        body->setMass(mass);
        // isStatic is assigned as a plain field, so like the mass and the collider it is set
        // before initialize builds the body from them.
        body->isStatic = isStatic;
        body->initialize(true);
        return body;
    }

    // Asking for the world builds it if there is none yet. A test that wants to see that no world
    // exists has to call builtWorld() before this.
    btDiscreteDynamicsWorld* world() const { return engine.physicsManager->getWorld(); }

    void step(int steps)
    {
        // With 0 as the maximum of substeps, Bullet takes one step of exactly the given length and
        // does not interpolate, so step(60) is one second of simulation.
        for (int index = 0; index < steps; ++index)
            world()->stepSimulation(1.0f / 60.0f, 0);
    }

    // Declared before the host, which gets its path. Members are destroyed in reverse, so the
    // folder is still there while the host goes.
    TempFolder project{"physics"};
    EngineTestHost host{project.path()};
};

TEST_F(PhysicsRuntime, aBoxFallsOntoAPlaneAndComesToRestOnIt)
{
    // Centre at -0.5 plus half height 0.5 puts the top of the ground at y = 0, so a crate with
    // half extents of 0.5 rests with its centre at 0.5.
    boxBody("Ground", Ogre::Vector3(0, -0.5f, 0), Ogre::Vector3(50, 0.5f, 50), 0.0f, true);
    RigidBody* falling = boxBody("Crate", Ogre::Vector3(0, 5, 0), Ogre::Vector3(0.5f), 1.0f);
    ASSERT_NE(falling->body, nullptr);
    EXPECT_EQ(world()->getNumCollisionObjects(), 2);

    // Half a second of free fall is 0.5 * 9.81 * 0.25, about 1.2 units, at a speed of about 4.9 by
    // then. The limits below are much looser than that.
    step(30);
    EXPECT_LT(falling->getPosition().y, 5.0f - 0.5f) << "the box falls";
    EXPECT_LT(falling->getLinearVelocity().y, -1.0f);
    step(270);
    expectNear(falling->getPosition(), Ogre::Vector3(0, 0.5f, 0), 0.03f, "resting with its bottom on the plane");
    EXPECT_LT(falling->getLinearVelocity().length(), 0.01f) << "at rest";
}

TEST_F(PhysicsRuntime, theEditorNeverBuildsABodyWhateverChanges)
{
    engine.runMode = Engine::EditorMode;
    GameObject* object = node("Crate", Ogre::Vector3(1, 2, 3));
    BoxCollider* collider = box(object, Ogre::Vector3(2));
    auto* body = add<RigidBody>(object);
    // From here each kind of change that reaches a built body in run mode is made once: mass,
    // kinematic flag, collider offset, enabling, and removal of the collider. None may build a
    // body in the editor.
    body->setMass(5.0f);
    body->setIsKinematic(true);
    collider->setOffset(Ogre::Vector3(1, 0, 0));
    collider->setEnabled(false);
    collider->setEnabled(true);
    body->setEnabled(false);
    body->setEnabled(true);
    object->removeComponent(collider);
    auto* hinge = add<HingeJoint>(object);
    hinge->onSceneStart();
    auto* vehicle = add<Vehicle>(object);
    vehicle->wheels.emplace_back();
    vehicle->onSceneStart();

    EXPECT_EQ(body->body, nullptr);
    EXPECT_EQ(hinge->constraint, nullptr);
    EXPECT_EQ(vehicle->raycastVehicle, nullptr);
    // Nor a world for them, which holds Bullet's collision pools: it is built at the first use.
    EXPECT_EQ(engine.physicsManager->builtWorld(), nullptr);
    // This has to come after the builtWorld() check, since world() builds the world it is asked
    // for.
    EXPECT_EQ(world()->getNumCollisionObjects(), 0);
    EXPECT_EQ(body->getPosition(), Ogre::Vector3(1, 2, 3)) << "the node's own position without a body";
    // The registry is kept in the editor too, and switching the body off and on leaves it listed
    // once.
    EXPECT_EQ(engine.physicsManager->rigidBodies.items(), std::vector<RigidBody*>{body});
}

TEST_F(PhysicsRuntime, collidersGiveTheirShapesTheDocumentedSizes)
{
    btVector3 low, high;
    // The colliders are made without an object: a default shape comes from the constructor alone,
    // so its size can be measured with no node and no body.
    BoxCollider boxCollider(nullptr);
    boxCollider.shape->getAabb(btTransform::getIdentity(), low, high);
    EXPECT_NEAR(high.x() - low.x(), 2.0f, 0.1f) << "the default box is 2 by 2 by 2";
    boxCollider.setSize(Ogre::Vector3(1, 2, 3));
    // The general pointer and the typed one must still name the same shape after setSize, since
    // bodies use the first and the collider's own code can reach box functions through the second.
    EXPECT_EQ(boxCollider.shape, boxCollider.boxShape);
    boxCollider.shape->getAabb(btTransform::getIdentity(), low, high);
    expectNear(ogre(high - low), Ogre::Vector3(2, 4, 6), 0.1f, "half extents are the size");

    CapsuleCollider capsule(nullptr);
    capsule.shape->getAabb(btTransform::getIdentity(), low, high);
    // The height leaves out the two round caps, so the total is height + 2 * radius. The default
    // width of 2 means radius 1, which leaves a height of 2 in the total of 4. Below, 1 + 2 * 0.5
    // gives 2.
    EXPECT_NEAR(high.y() - low.y(), 4.0f, 1e-4f) << "height between the hemispheres' centres, along Y";
    EXPECT_NEAR(high.x() - low.x(), 2.0f, 1e-4f);
    capsule.setHeight(1.0f);
    capsule.setRadius(0.5f);
    capsule.shape->getAabb(btTransform::getIdentity(), low, high);
    EXPECT_NEAR(high.y() - low.y(), 2.0f, 1e-4f);

    SphereCollider sphere(nullptr);
    sphere.setRadius(0.25f);
    sphere.shape->getAabb(btTransform::getIdentity(), low, high);
    EXPECT_NEAR(high.x() - low.x(), 0.5f, 1e-4f);
}

TEST_F(PhysicsRuntime, theCentreOfMassFollowsTheCollidersAndThePoseStaysTheNodes)
{
    GameObject* object = node("Dumbbell", Ogre::Vector3(4, 5, 6));
    // Two equal boxes at x = 1 and x = -1 balance at the node's origin, so the first build needs
    // no shift of the centre of mass.
    box(object, Ogre::Vector3(0.5f), Ogre::Vector3(1, 0, 0));
    BoxCollider* right = box(object, Ogre::Vector3(0.5f), Ogre::Vector3(-1, 0, 0));
    auto* body = add<RigidBody>(object);
    body->setMass(2.0f);
    body->initialize(true);
    ASSERT_NE(body->body, nullptr);
    // The body's shape is a compound with one child for each collider, even where there is only
    // one, which is what makes this cast valid throughout the tests.
    auto* compound = static_cast<btCompoundShape*>(body->body->getCollisionShape());
    ASSERT_EQ(compound->getNumChildShapes(), 2);
    expectNear(body->centerOfMassTransform.getTrans(), Ogre::Vector3::ZERO, 1e-5f, "balanced");

    // Changing the offset rebuilds the body at once. Equal boxes at x = 1 and x = 3 have their
    // centre at 2, so the Bullet body moves to 4 + 2 = 6, while getPosition takes the shift back
    // out and still gives 4.
    right->setOffset(Ogre::Vector3(3, 0, 0));
    expectNear(body->centerOfMassTransform.getTrans(), Ogre::Vector3(2, 0, 0), 1e-5f, "between (1,0,0) and (3,0,0)");
    expectNear(ogre(body->body->getWorldTransform().getOrigin()), Ogre::Vector3(6, 5, 6), 1e-4f,
               "the body sits at its centre of mass");
    expectNear(body->getPosition(), Ogre::Vector3(4, 5, 6), 1e-4f, "the pose is the node's");
    // Bullet stores the inverse of the mass: 1 / 2 = 0.5. Both boxes together carry the body's
    // mass, not one mass each.
    EXPECT_FLOAT_EQ(body->body->getInvMass(), 0.5f);
}

TEST_F(PhysicsRuntime, theNodesScaleScalesTheShapesAndTheirOffsets)
{
    // The node's scale of 2 acts in two places: it doubles the collider's offset from 1 to 2, and
    // it is given to the shape as local scaling, not worked into the shape's own size.
    GameObject* object = node("Scaled", Ogre::Vector3::ZERO, Ogre::Quaternion::IDENTITY, Ogre::Vector3(2));
    BoxCollider* collider = box(object, Ogre::Vector3(0.5f), Ogre::Vector3(1, 0, 0));
    auto* body = add<RigidBody>(object);
    body->isStatic = true; // no centre-of-mass shift, so the child keeps its scaled offset
    body->initialize(true);
    auto* compound = static_cast<btCompoundShape*>(body->body->getCollisionShape());
    expectNear(ogre(compound->getChildTransform(0).getOrigin()), Ogre::Vector3(2, 0, 0), 1e-5f, "offset scaled");
    expectNear(ogre(collider->shape->getLocalScaling()), Ogre::Vector3(2), 1e-6f, "shape scaled");
    // An inverse mass of 0 is how Bullet marks a body that forces cannot move.
    EXPECT_EQ(body->body->getInvMass(), 0.0f);
}

TEST_F(PhysicsRuntime, flagsAndFactorsFollowTheSettings)
{
    GameObject* object = node("Flags");
    BoxCollider* trigger = box(object, Ogre::Vector3(1));
    trigger->setIsTrigger(true);
    // Disabled before the body is built, so the first build must leave the trigger flag out.
    // Enabling it later has to bring the flag to the body that already exists.
    trigger->setEnabled(false);
    auto* body = add<RigidBody>(object);
    body->setFreezePositionY(true);
    body->setFreezeRotationX(true);
    body->setFreezeRotationZ(true);
    body->initialize(true);
    EXPECT_EQ(body->body->getCollisionFlags(), 0) << "a disabled trigger makes no trigger";
    // Bullet multiplies motion by these factors for each axis, so 0 stops an axis and 1 leaves it
    // free. Freezing Y gives (1, 0, 1); freezing the turns about X and Z gives (0, 1, 0).
    expectNear(ogre(body->body->getLinearFactor()), Ogre::Vector3(1, 0, 1), 0.0f, "position Y frozen");
    expectNear(ogre(body->body->getAngularFactor()), Ogre::Vector3(0, 1, 0), 0.0f, "rotations X and Z frozen");

    trigger->setEnabled(true);
    EXPECT_TRUE(body->isTrigger);
    // With this flag Bullet still finds the contacts but does not push the bodies apart.
    EXPECT_EQ(body->body->getCollisionFlags(), btCollisionObject::CF_NO_CONTACT_RESPONSE);
    body->setIsKinematic(true);
    // savedCollisionFlags holds the flags without the kinematic one. It is added on top and can be
    // taken off again without losing the trigger flag.
    EXPECT_EQ(body->body->getCollisionFlags(), body->savedCollisionFlags | btCollisionObject::CF_KINEMATIC_OBJECT);
    body->setIsKinematic(false);
    EXPECT_EQ(body->body->getCollisionFlags(), body->savedCollisionFlags);
}

TEST_F(PhysicsRuntime, aBodyWhoseMassChangesStillTurns)
{
    RigidBody* body = boxBody("Spinner", Ogre::Vector3(0, 10, 0), Ogre::Vector3(0.5f), 1.0f);
    body->setMass(4.0f);
    EXPECT_FLOAT_EQ(body->body->getInvMass(), 0.25f);
    // Torque turns into spin through the inverse inertia. If that were 0, the body would move but
    // could not be turned by any torque.
    EXPECT_GT(body->body->getInvInertiaDiagLocal().y(), 0.0f) << "the inertia follows the mass";
    // A cube with sides of 1 and mass 4 has an inertia of 4 / 6, about 0.67, so a torque of 10
    // over 1/60 s gives a spin of about 0.25, well above the limit below.
    body->addTorque(Ogre::Vector3(0, 10, 0));
    step(1);
    EXPECT_GT(body->getAngularVelocity().y, 0.01f);

    // From massless to massive: the body joins the moving ones and falls.
    RigidBody* anchor = boxBody("Anchor", Ogre::Vector3(5, 10, 0), Ogre::Vector3(0.5f), 0.0f);
    EXPECT_EQ(anchor->body->getInvMass(), 0.0f);
    // Bullet treats a body as static or moving from the moment it enters the world, so a change
    // from mass 0 has to do more than set a number: the body must be in the world as a moving one
    // to fall.
    anchor->setMass(1.0f);
    step(30);
    EXPECT_LT(anchor->getPosition().y, 9.5f);
}

TEST_F(PhysicsRuntime, disablingTakesTheBodyOutAndEnablingBuildsANewOne)
{
    RigidBody* body = boxBody("Toggle", Ogre::Vector3::ZERO, Ogre::Vector3(1), 1.0f);
    PhysicsManager& physics = *engine.physicsManager;
    // Disabling has to undo two separate records: the body's place in the Bullet world and its
    // entry in the manager's registry. Both are checked, after disabling and after enabling.
    body->setEnabled(false);
    EXPECT_FALSE(body->inWorld);
    EXPECT_EQ(world()->getNumCollisionObjects(), 0);
    EXPECT_FALSE(physics.rigidBodies.contains(body));
    body->setEnabled(true);
    EXPECT_TRUE(body->inWorld);
    EXPECT_EQ(world()->getNumCollisionObjects(), 1);
    EXPECT_EQ(physics.rigidBodies.items(), std::vector<RigidBody*>{body}) << "listed once";

    // Initialised twice, and enabled while in the world: still one body, listed once.
    body->initialize(true);
    // Calls the notice directly, for a body that is already in the world. It must not be added a
    // second time, as one entry for each body is what later removal relies on.
    body->onStateChanged(true);
    EXPECT_EQ(world()->getNumCollisionObjects(), 1);
    EXPECT_EQ(physics.rigidBodies.size(), 1u);

    // A node switched off takes its body out like a disabled component.
    asGameObject(body->parent)->setEnabled(false, true, false, true);
    // The component itself was not disabled here. The node's state alone decides, and switching
    // the node on again brings the body back.
    EXPECT_EQ(world()->getNumCollisionObjects(), 0);
    asGameObject(body->parent)->setEnabled(true, true, false, true);
    EXPECT_EQ(world()->getNumCollisionObjects(), 1);
}

TEST_F(PhysicsRuntime, initialisingWalksTheTreeAndTheListOnlyInTheirOrder)
{
    GameObject* top = node("Top");
    Ogre::SceneNode* middle = top->createChildSceneNode("Middle");
    auto* bottom = asGameObject(middle->createChildSceneNode("Bottom"));
    box(bottom, Ogre::Vector3(1));
    auto* body = add<RigidBody>(bottom);
    // Starts at a node two levels above the only body. Neither Top nor Middle has one, so the walk
    // must go on through nodes that have nothing to initialise.
    engine.physicsManager->initRigidBodies(top);
    EXPECT_TRUE(body->initialized) << "a node without a body still has its descendants initialised";
    EXPECT_NE(body->body, nullptr);

    RigidBody* other = add<RigidBody>(node("Other"));
    // Goes by the registry and not by the tree. Bottom's body is already initialised, so a total
    // of 2 shows that it was not added again. Other has no collider, yet its body is built and
    // counted too.
    engine.physicsManager->initAllRigidBodies();
    EXPECT_TRUE(other->initialized);
    EXPECT_EQ(world()->getNumCollisionObjects(), 2);
}

// Two bodies the joint tests tie together: a static one above and a dynamic one hanging from it.
struct Pendulum
{
    RigidBody* top;
    RigidBody* bob;
};

class PhysicsJoints : public PhysicsRuntime
{
protected:
    Pendulum pendulum()
    {
        // The centres lie at y = 10 and y = 8, so the anchors (0, -1, 0) on the top and (0, 1, 0)
        // on the bob both name the point (0, 9, 0). The tests take their expected positions from
        // these numbers.
        Pendulum made;
        made.top = boxBody("Top", Ogre::Vector3(0, 10, 0), Ogre::Vector3(0.25f), 0.0f, true);
        made.bob = boxBody("Bob", Ogre::Vector3(0, 8, 0), Ogre::Vector3(0.25f), 1.0f);
        return made;
    }

    // Puts the joint on the first body's node and names the second by its node name. Nothing is
    // built yet: the caller can still set axis and limits, then has to call onSceneStart.
    template <class T>
    T* join(RigidBody* from, RigidBody* to, const Ogre::Vector3& anchor, const Ogre::Vector3& connectedAnchor)
    {
        auto* joint = add<T>(asGameObject(from->parent));
        joint->setConnectedObjectName(to->parent->getName());
        joint->anchor = anchor;
        joint->connectedAnchor = connectedAnchor;
        return joint;
    }

    // Where a joint frame lies in the world right now.
    static btTransform worldFrame(const btRigidBody& body, const btTransform& frame)
    {
        // Joint frames are stored relative to the body's own transform, which lies at its centre
        // of mass. Multiplying the two gives the frame in world coordinates, where both sides of a
        // joint can be compared.
        return body.getWorldTransform() * frame;
    }
};

TEST_F(PhysicsJoints, aHingeKeepsItsLimits)
{
    Pendulum made = pendulum();
    auto* hinge = join<HingeJoint>(made.top, made.bob, Ogre::Vector3(0, -1, 0), Ogre::Vector3(0, 1, 0));
    // Turning about Z keeps the swing in the XY plane, which is why the bob's z is expected to
    // stay 0 at the end.
    hinge->axis = Ogre::Vector3(0, 0, 1);
    hinge->limitMin = -0.5f;
    hinge->limitMax = 0.5f;
    hinge->onSceneStart();
    ASSERT_NE(hinge->constraint, nullptr);
    EXPECT_EQ(world()->getNumConstraints(), 1);
    auto* constraint = static_cast<btHingeConstraint*>(hinge->constraint);
    EXPECT_FLOAT_EQ(constraint->getLowerLimit(), -0.5f);
    EXPECT_FLOAT_EQ(constraint->getUpperLimit(), 0.5f);

    // Pushed sideways for two seconds (free, it would swing out to atan(20 / 9.81), about 1.1 radians), the bob swings
    // about Z no further than the limits.
    float widest = 0.0f;
    for (int frame = 0; frame < 120; ++frame)
    {
        // Bullet clears forces after a step, so the push has to be given again before each one.
        made.bob->addForce(Ogre::Vector3(20, 0, 0), Ogre::Vector3::ZERO);
        step(1);
        widest = std::max(widest, std::fabs(constraint->getHingeAngle()));
    }
    EXPECT_GT(widest, 0.4f) << "the push reaches the limit";
    // The solver corrects a limit over several steps, so the bob may pass it slightly. The extra
    // 0.06 radians allows for that.
    EXPECT_LT(widest, 0.5f + 0.06f) << "and goes no further";
    // The bob stays on its circle about the hinge point (0, 9, 0).
    EXPECT_NEAR((made.bob->getPosition() - Ogre::Vector3(0, 9, 0)).length(), 1.0f, 0.05f);
    EXPECT_NEAR(made.bob->getPosition().z, 0.0f, 0.01f) << "no turn about another axis";
}

TEST_F(PhysicsJoints, aCharacterJointHoldsTwoBodiesTogether)
{
    Pendulum made = pendulum();
    auto* joint = join<CharacterJoint>(made.top, made.bob, Ogre::Vector3(0, -1, 0), Ogre::Vector3(0, 1, 0));
    // 4.0 lies above pi, so it is brought back by a full turn: 4 - 6.2832 = -2.2832. The other two
    // values are already within [-pi, pi] and must stay as they are.
    joint->limitMin = Ogre::Vector3(-0.3f, 4.0f, -3.14f);
    joint->onSceneStart();
    ASSERT_NE(joint->constraint, nullptr);
    auto* constraint = static_cast<btGeneric6DofConstraint*>(joint->constraint);
    btVector3 lower;
    constraint->getAngularLowerLimit(lower);
    expectNear(ogre(lower), Ogre::Vector3(-0.3f, 4.0f - 6.2831855f, -3.14f), 1e-6f, "limits brought into [-pi, pi]");

    // Speed along both X and Z makes the bob swing in two planes, so the joint is tested in more
    // than the single plane of a hinge.
    made.bob->setLinearVelocity(Ogre::Vector3(3, 0, 2));
    step(180);
    const btTransform a = worldFrame(*made.top->body, constraint->getFrameOffsetA());
    const btTransform b = worldFrame(*made.bob->body, constraint->getFrameOffsetB());
    EXPECT_LT((a.getOrigin() - b.getOrigin()).length(), 0.05f) << "the joint points stay together";
    // Without the joint, three seconds of free fall would take the bob about 44 units down from y
    // = 8.
    EXPECT_GT(made.bob->getPosition().y, 7.5f) << "the bob hangs, it does not fall";
}

TEST_F(PhysicsJoints, jointFramesHaveTheWorldsAxesAndMeetAtTheAnchors)
{
    // A node turned a quarter about Y, scaled unevenly, joined to an unturned one: the frames agree at the build.
    const Ogre::Quaternion quarter(Ogre::Degree(90), Ogre::Vector3::UNIT_Y);
    GameObject* turned = node("Turned", Ogre::Vector3(1, 0, 0), quarter, Ogre::Vector3(1, 2, 3));
    // The collider's offset moves the centre of mass off the node's origin. The joint frames are
    // relative to the centre of mass while the anchors are relative to the node, so the build has
    // to take the difference into account.
    box(turned, Ogre::Vector3(0.5f), Ogre::Vector3(0.2f, 0, 0));
    auto* turnedBody = add<RigidBody>(turned);
    GameObject* plain = node("Plain", Ogre::Vector3(-2, 1, 0));
    box(plain, Ogre::Vector3(0.5f));
    auto* plainBody = add<RigidBody>(plain);
    // Both bodies have to exist before a joint is started, because the constraint is made from the
    // two Bullet bodies.
    engine.physicsManager->initAllRigidBodies();

    for (const bool fixed : {true, false})
    {
        SCOPED_TRACE(fixed ? "fixed joint" : "character joint");
        // The two joint types do not convert to each other, so one branch is cast to the base
        // class to give the conditional a type.
        Joint* joint = fixed ? static_cast<Joint*>(add<FixedJoint>(turned)) : add<CharacterJoint>(turned);
        joint->anchor = Ogre::Vector3(0.5f, 0.25f, 1.0f);
        joint->setConnectedObjectName("Plain");
        if (fixed)
        {
            // The anchor's world point, scaled before it is turned, seen from the plain node.
            const Ogre::Vector3 world = quarter * (Ogre::Vector3(1, 2, 3) * joint->anchor) + Ogre::Vector3(1, 0, 0);
            // With the numbers: (1, 2, 3) * anchor is (0.5, 0.5, 3), the quarter turn makes it (3,
            // 0.5, -0.5), and the node's position gives (4, 0.5, -0.5). Plain is neither turned
            // nor scaled, so subtracting its position is enough: (6, -0.5, -0.5).
            joint->connectedAnchor = world - Ogre::Vector3(-2, 1, 0);
        }
        else
        {
            // This joint works out the same point itself, so both passes have to meet the same
            // checks below.
            static_cast<CharacterJoint*>(joint)->autoConfigureConnectedAnchor();
        }
        joint->onSceneStart();
        ASSERT_NE(joint->constraint, nullptr);
        // The base constraint type has no access to the frames, so they are read through the
        // concrete type that each joint builds.
        btTransform frameA, frameB;
        if (fixed)
        {
            frameA = static_cast<btFixedConstraint*>(joint->constraint)->getFrameOffsetA();
            frameB = static_cast<btFixedConstraint*>(joint->constraint)->getFrameOffsetB();
        }
        else
        {
            frameA = static_cast<btGeneric6DofConstraint*>(joint->constraint)->getFrameOffsetA();
            frameB = static_cast<btGeneric6DofConstraint*>(joint->constraint)->getFrameOffsetB();
        }
        const btTransform a = worldFrame(*turnedBody->body, frameA);
        const btTransform b = worldFrame(*plainBody->body, frameB);
        EXPECT_LT((a.getOrigin() - b.getOrigin()).length(), 1e-4f) << "the anchors name one world point";
        // Although the node is turned by 90 degrees, the joint's frame must have no turn in the
        // world, so the build has to cancel the body's rotation in the stored frame.
        EXPECT_LT(a.getRotation().angleShortestPath(btQuaternion::getIdentity()), 1e-3f) << "world axes";
        EXPECT_LT(b.getRotation().angleShortestPath(btQuaternion::getIdentity()), 1e-3f) << "world axes";
        // Both passes use the same node, so the first joint has to go before the next is added.
        // The count of 0 also shows that removing the component takes its constraint out of the
        // world.
        turned->removeComponent(joint);
        EXPECT_EQ(world()->getNumConstraints(), 0);
    }
}

TEST_F(PhysicsJoints, theConnectedAnchorIsTheAnchorsWorldPoint)
{
    GameObject* own = node("Own", Ogre::Vector3(1, 0, 0), Ogre::Quaternion::IDENTITY, Ogre::Vector3(2));
    GameObject* other = node("Other");
    auto* joint = add<CharacterJoint>(own);
    // Own is at x = 1 with scale 2, so the anchor's world point is 1 + 2 * 0.5 = 2. No bodies are
    // needed, as the calculation uses the nodes alone.
    joint->anchor = Ogre::Vector3(0.5f, 0, 0);
    joint->autoConfigureConnectedAnchor();
    EXPECT_EQ(joint->connectedAnchor, Ogre::Vector3::ZERO) << "no connected node: unchanged";
    joint->setConnectedObjectName("Other");
    joint->autoConfigureConnectedAnchor();
    expectNear(joint->connectedAnchor, Ogre::Vector3(2, 0, 0), 1e-6f, "unscaled connected node");
    // The connected anchor is in the other node's scaled units, so the same world point at x = 2
    // is now 2 / 2 = 1.
    other->setScale(Ogre::Vector3(2));
    joint->autoConfigureConnectedAnchor();
    expectNear(joint->connectedAnchor, Ogre::Vector3(1, 0, 0), 1e-6f, "scaled connected node");
}

TEST_F(PhysicsJoints, aJointFollowsItsBodiesThroughRebuildsAndLetsGoWhenOneGoes)
{
    Pendulum made = pendulum();
    auto* joint = join<FixedJoint>(made.top, made.bob, Ogre::Vector3(0, -1, 0), Ogre::Vector3(0, 1, 0));
    joint->linkedBodiesCollision = false; // Bullet links the bodies to the constraint only then
    joint->onSceneStart();
    // A second start must take the first constraint out before it adds its own, or the world would
    // hold two for one joint.
    joint->onSceneStart();
    EXPECT_EQ(world()->getNumConstraints(), 1) << "two builds leave one constraint";

    // A collider change rebuilds the bob's body; the joint is rebuilt on the new one.
    auto* collider = static_cast<BoxCollider*>(asGameObject(made.bob->parent)->getComponent("BoxCollider"));
    collider->setSize(Ogre::Vector3(0.3f));
    ASSERT_EQ(world()->getNumConstraints(), 1);
    // The rebuild gave the bob a new Bullet body. The constraint has to refer to that one; bob is
    // the connected object, so it is body B.
    EXPECT_EQ(&world()->getConstraint(0)->getRigidBodyB(), made.bob->body);
    // Because linked collision is off, the body lists the constraint. Exactly one entry means that
    // the new body got it once.
    EXPECT_EQ(made.bob->body->getNumConstraintRefs(), 1);

    // Disabled and enabled again: out of the world, then built on the new body.
    made.bob->setEnabled(false);
    EXPECT_EQ(world()->getNumConstraints(), 0);
    made.bob->setEnabled(true);
    ASSERT_EQ(world()->getNumConstraints(), 1);
    EXPECT_EQ(&world()->getConstraint(0)->getRigidBodyB(), made.bob->body);

    // The bob's node goes: the constraint leaves the world first and the joint holds nothing.
    engine.sceneManager->destroySceneNode(made.bob->parent);
    EXPECT_EQ(world()->getNumConstraints(), 0);
    // The joint sits on the top's node and so outlives the bob. It must drop its pointer, or a
    // later build or removal would use a constraint that is gone.
    EXPECT_EQ(joint->constraint, nullptr);
    EXPECT_EQ(made.top->body->getNumConstraintRefs(), 0);
    // Enabling starts a build, which finds no node of the connected name and has to end without a
    // constraint and without an error.
    joint->setEnabled(true); // no connected node now: nothing
    EXPECT_EQ(joint->constraint, nullptr);
}

// Listens to a rigid body after the joint did, and notes what the world held at each notice.
struct BodyProbe : RigidBodyUser
{
    void onBodyReleasing(RigidBody* body) override
    {
        // The && turns the two pointers into a yes or no, so the text shows 1 only for a body that
        // exists and is in a world, and 0 for a null body without reading through it.
        events.push_back("releasing: body in world " + std::to_string(body->body && body->body->getBroadphaseHandle()) +
                         ", constraints " + std::to_string(engine.physicsManager->getWorld()->getNumConstraints()));
    }
    void onBodyBuilt(RigidBody* body) override
    {
        events.push_back("built: body in world " + std::to_string(body->body && body->body->getBroadphaseHandle()) +
                         ", constraints " + std::to_string(engine.physicsManager->getWorld()->getNumConstraints()));
    }
    void onRigidBodyDestroyed(RigidBody*) override
    {
        // Does not read the body, which is going away; only the world's state is noted.
        events.push_back("destroyed: constraints " +
                         std::to_string(engine.physicsManager->getWorld()->getNumConstraints()));
    }
    // The notices in the order they came, as text, so that one comparison checks both their
    // sequence and the state of the world at each.
    std::vector<std::string> events;
};

TEST_F(PhysicsJoints, theConstraintLeavesTheWorldWhileItsBodiesAreStillThere)
{
    Pendulum made = pendulum();
    auto* joint = join<FixedJoint>(made.top, made.bob, Ogre::Vector3(0, -1, 0), Ogre::Vector3(0, 1, 0));
    joint->onSceneStart();
    BodyProbe probe;
    // Added after the joint's start so that the joint hears each notice first. The body keeps a
    // pointer to this local, and the bob is removed below before the probe goes out of scope.
    made.bob->addUser(&probe);

    made.bob->rebuildIfInitialized();
    made.bob->setEnabled(false);
    made.bob->setEnabled(true);
    asGameObject(made.bob->parent)->removeComponent(made.bob);
    const std::vector<std::string> expected = {
        // Rebuilt from its colliders: the old body is still in the world when the constraint has left it.
        "releasing: body in world 1, constraints 0",
        "built: body in world 1, constraints 1",
        // Disabled, then enabled: the kept body goes as the new one is built.
        "releasing: body in world 1, constraints 0",
        "releasing: body in world 0, constraints 0",
        "built: body in world 1, constraints 1",
        "destroyed: constraints 0",
    };
    // The order matters to Bullet: a constraint holds references to its bodies, so it must leave
    // the world before a body does and return only once the new body is in.
    EXPECT_EQ(probe.events, expected);
    EXPECT_EQ(joint->constraint, nullptr);
}

TEST_F(PhysicsJoints, aJointDisabledKeepsItsConstraintOutOfTheWorld)
{
    Pendulum made = pendulum();
    // The connected anchor is zero, which by itself would name the bob's centre at (0, 8, 0). The
    // checks at the end show that it is ignored for a hinge.
    auto* joint = join<HingeJoint>(made.top, made.bob, Ogre::Vector3(0, -1, 0), Ogre::Vector3::ZERO);
    // Deliberately not of length 1: the last check expects the axis to reach the hinge frame
    // unchanged, with its length of 2.
    joint->axis = Ogre::Vector3(0, 0, 2);
    joint->onSceneStart();
    // Kept to show that disabling only takes the constraint out of the world and neither deletes
    // nor replaces it.
    btTypedConstraint* built = joint->constraint;
    joint->setEnabled(false);
    EXPECT_EQ(world()->getNumConstraints(), 0);
    EXPECT_EQ(joint->constraint, built) << "kept until the next build";
    joint->setEnabled(true);
    EXPECT_EQ(world()->getNumConstraints(), 1);
    // The hinge sits at the own anchor whatever the connected anchor says.
    auto* hinge = static_cast<btHingeConstraint*>(joint->constraint);
    const btTransform a = worldFrame(*made.top->body, hinge->getAFrame());
    const btTransform b = worldFrame(*made.bob->body, hinge->getBFrame());
    EXPECT_LT((a.getOrigin() - b.getOrigin()).length(), 1e-4f);
    // The own anchor lies 1 below the top body's centre at y = 10, which gives (0, 9, 0).
    expectNear(ogre(a.getOrigin()), Ogre::Vector3(0, 9, 0), 1e-4f, "the own anchor");
    // A Bullet hinge turns about the Z axis of its frame, which is the third column of the basis.
    expectNear(ogre(hinge->getAFrame().getBasis().getColumn(2)), Ogre::Vector3(0, 0, 2), 1e-5f, "axis as given");
}

// A chain A - B - C - D of joints that keep their bodies apart, and E joined to D by one that lets them collide.
TEST_F(PhysicsJoints, bodiesJoinedThroughJointsWithoutLinkedCollisionNeverCollideAndAReleasedJointUndoesIt)
{
    // All five bodies lie at the same place with zero anchors. The test never steps the world; it
    // only asks Bullet which pairs it would check.
    std::vector<RigidBody*> bodies;
    for (const char* name : {"A", "B", "C", "D", "E"})
        bodies.push_back(boxBody(name, Ogre::Vector3(0, 5, 0), Ogre::Vector3(0.5f), 1.0f));
    std::vector<Joint*> joints;
    for (std::size_t index = 0; index + 1 < bodies.size(); ++index)
    {
        auto* joint = join<FixedJoint>(bodies[index], bodies[index + 1], Ogre::Vector3::ZERO, Ogre::Vector3::ZERO);
        // Set before the joints are started, as the build reads it. Only the last joint, between D
        // and E, lets its bodies collide, so E must stay outside each group.
        joint->linkedBodiesCollision = index == 3;
        joints.push_back(joint);
    }
    for (Joint* joint : joints)
        joint->onSceneStart();
    ASSERT_EQ(world()->getNumConstraints(), 4);

    // Whether Bullet would test the two for contact, in either order.
    const auto collide = [&](int a, int b)
    {
        // The Bullet bodies are looked up again at each call, because a rebuild gives a component
        // a new one.
        const btCollisionObject* first = bodies[std::size_t(a)]->body;
        const btCollisionObject* second = bodies[std::size_t(b)]->body;
        // A body looks only in its own list of ignored objects, so a pair counts as colliding only
        // if both agree. An entry missing on one side then shows up as a failure against the
        // expected groups.
        return first->checkCollideWith(second) && second->checkCollideWith(first);
    };
    const struct
    {
        const char* stage;
        // Each inner list holds the indices of bodies joined to one another, directly or through
        // others: {0, 1, 2, 3} also keeps A and D apart, though no joint ties them.
        std::vector<std::vector<int>> groups; // everything else collides
    } stages[] = {
        {"all four joints", {{0, 1, 2, 3}}}, {"B - C released", {{0, 1}, {2, 3}}}, {"B - C back", {{0, 1, 2, 3}}},
        {"A - B released", {{1, 2, 3}}},     {"every joint released", {}},
    };
    // The stages build on one another and have to run in this order. Releasing B - C splits the
    // chain into {A, B} and {C, D}; with it back, releasing A - B leaves {B, C, D}.
    for (const auto& stage : stages)
    {
        SCOPED_TRACE(stage.stage);
        if (std::string(stage.stage) == "B - C released")
            joints[1]->setEnabled(false);
        else if (std::string(stage.stage) == "B - C back")
            joints[1]->setEnabled(true);
        else if (std::string(stage.stage) == "A - B released")
            joints[0]->setEnabled(false);
        else if (std::string(stage.stage) == "every joint released")
        {
            for (Joint* joint : joints)
                joint->setEnabled(false);
        }
        for (int a = 0; a < 5; ++a)
            for (int b = a + 1; b < 5; ++b)
            {
                // Two bodies are expected to ignore each other if one group holds both. The loops
                // take each of the ten pairs once, as b starts after a.
                bool together = false;
                for (const std::vector<int>& group : stage.groups)
                    together = together ||
                               (std::count(group.begin(), group.end(), a) && std::count(group.begin(), group.end(), b));
                EXPECT_EQ(collide(a, b), !together) << char('A' + a) << " and " << char('A' + b);
            }
    }

    // Entries are counted on the bodies themselves: a leftover could point to a body that is later
    // deleted, even if the pairs above look right.
    for (RigidBody* body : bodies)
        EXPECT_EQ(body->body->getNumObjectsWithoutCollision(), 0) << "no entry is left over, Bullet's nor ours";

    // A body rebuilt takes its joints through a release and a build; its old body leaves nothing behind.
    for (Joint* joint : joints)
        joint->setEnabled(true);
    // Changing a freeze setting and then rebuilding gives C a new Bullet body in the middle of the
    // chain, so both the joint before it and the one after it have to be released and built again.
    bodies[2]->setFreezeRotationX(true);
    bodies[2]->rebuildIfInitialized();
    // A and C are tied only through B, and B and D only through C. Both pairs show that the whole
    // group is restored, not just the directly joined neighbours.
    EXPECT_FALSE(collide(0, 2));
    EXPECT_FALSE(collide(1, 3));
    EXPECT_TRUE(collide(3, 4));
    // Bullet's list can hold the same object more than once, which is why three ignored bodies
    // make four entries. Each entry needs its own removal when a joint is released.
    EXPECT_EQ(bodies[0]->body->getNumObjectsWithoutCollision(), 4) << "B twice (Bullet's entry and the group's), C, D";
}

// A car: a chassis box on the ground with four wheels whose suspension reaches it.
class PhysicsVehicles : public PhysicsRuntime
{
protected:
    Vehicle* car(const Ogre::Quaternion& heading = Ogre::Quaternion::IDENTITY)
    {
        boxBody("Ground", Ogre::Vector3(0, -0.5f, 0), Ogre::Vector3(200, 0.5f, 200), 0.0f, true);
        GameObject* chassis = node("Chassis", Ogre::Vector3(0, 1.2f, 0), heading);
        box(chassis, Ogre::Vector3(1, 0.25f, 2));
        auto* body = add<RigidBody>(chassis);
        body->setMass(800.0f);
        auto* vehicle = add<Vehicle>(chassis);
        // The order fixes the wheel numbers the tests use: 0 and 1 are at the front (z = 1.5), 2
        // and 3 at the back.
        for (const Ogre::Vector3& point : {Ogre::Vector3(1, 0, 1.5f), Ogre::Vector3(-1, 0, 1.5f),
                                           Ogre::Vector3(1, 0, -1.5f), Ogre::Vector3(-1, 0, -1.5f)})
        {
            WheelInfo wheel;
            wheel.connectionPoint = point;
            wheel.isFrontWheel = point.z > 0;
            wheel.friction = 2.0f;
            wheel.suspensionStiffness = 30.0f;
            // The direction and the axle are turned with the heading here, while the connection
            // point is left in the chassis node's own axes.
            wheel.direction = heading * Ogre::Vector3(0, -1, 0);
            wheel.axle = heading * Ogre::Vector3(-1, 0, 0);
            vehicle->wheels.push_back(wheel);
        }
        // The chassis body has to exist before the vehicle starts, because the Bullet vehicle is
        // made around it.
        engine.physicsManager->initAllRigidBodies();
        vehicle->onSceneStart();
        return vehicle;
    }
};

TEST_F(PhysicsVehicles, aVehicleDrivesForwardUnderEngineForceAndTurnsWithSteering)
{
    Vehicle* vehicle = car();
    ASSERT_NE(vehicle->raycastVehicle, nullptr);
    btRaycastVehicle& bullet = *vehicle->raycastVehicle;
    ASSERT_EQ(bullet.getNumWheels(), 4);
    // The component is looked up by the name "Rigidbody", with a small b, unlike the class name.
    RigidBody* body = static_cast<RigidBody*>(asGameObject(vehicle->parent)->getComponent("Rigidbody"));
    step(60); // settle on the suspension
    const Ogre::Vector3 start = body->getPosition();
    EXPECT_NEAR(start.x, 0.0f, 0.05f);
    EXPECT_GT(start.y, 0.3f) << "held up by the wheels";

    for (int frame = 0; frame < 120; ++frame)
    {
        // Drives the two rear wheels. Together they give 4000 units of force to a mass of 800, at
        // most an acceleration of 5, so two seconds leave plenty of room above the distance of 2
        // checked below.
        bullet.applyEngineForce(2000.0f, 2);
        bullet.applyEngineForce(2000.0f, 3);
        step(1);
    }
    const Ogre::Vector3 driven = body->getPosition();
    EXPECT_GT(driven.z - start.z, 2.0f) << "forward is the chassis's +Z";
    EXPECT_NEAR(driven.x, start.x, 0.2f) << "straight ahead";
    EXPECT_GT(bullet.getCurrentSpeedKmHour(), 5.0f);

    const Ogre::Vector3 headingBefore = body->getRotation() * Ogre::Vector3::UNIT_Z;
    for (int frame = 0; frame < 120; ++frame)
    {
        // Steers the front wheels by 0.4 radians while the rear ones keep driving, as a vehicle
        // without speed would not turn.
        bullet.setSteeringValue(0.4f, 0);
        bullet.setSteeringValue(0.4f, 1);
        bullet.applyEngineForce(1000.0f, 2);
        bullet.applyEngineForce(1000.0f, 3);
        step(1);
    }
    const Ogre::Vector3 headingAfter = body->getRotation() * Ogre::Vector3::UNIT_Z;
    // Rounding can make the product of two unit vectors slightly larger than 1, for which acos
    // gives NaN, so it is capped first.
    const float turned = std::acos(std::min(1.0f, headingBefore.dotProduct(headingAfter)));
    EXPECT_GT(turned, 0.3f) << "the car turns";
    EXPECT_GT(headingAfter.x, headingBefore.x) << "towards +X, the way the front wheels point";
}

TEST_F(PhysicsVehicles, wheelsSitWhereTheirConnectionPointsSayWhateverTheCentreOfMass)
{
    // A chassis turned a quarter about Y, scaled, whose centre of mass lies off its node's origin.
    const Ogre::Quaternion quarter(Ogre::Degree(90), Ogre::Vector3::UNIT_Y);
    GameObject* chassis = node("Chassis", Ogre::Vector3(10, 0, 0), quarter, Ogre::Vector3(1, 2, 1));
    // The boxes at z = 1 and z = 2 put the centre of mass at z = 1.5, away from the node's origin
    // to which the connection point refers.
    box(chassis, Ogre::Vector3(0.5f), Ogre::Vector3(0, 0, 1));
    box(chassis, Ogre::Vector3(0.5f), Ogre::Vector3(0, 0, 2));
    auto* body = add<RigidBody>(chassis);
    auto* vehicle = add<Vehicle>(chassis);
    WheelInfo wheel;
    wheel.connectionPoint = Ogre::Vector3(1, -0.5f, 2);
    vehicle->wheels.push_back(wheel);
    // The three values are axis numbers, not a direction: x is the right axis, y the up axis and z
    // the forward axis, with 0, 1 and 2 for X, Y and Z.
    vehicle->axis = Ogre::Vector3(2.0f, 1.0f, 0.0f);
    body->initialize(true);
    vehicle->onSceneStart();
    ASSERT_NE(vehicle->raycastVehicle, nullptr);
    btRaycastVehicle& bullet = *vehicle->raycastVehicle;
    EXPECT_EQ(bullet.getRightAxis(), 2);
    EXPECT_EQ(bullet.getUpAxis(), 1);
    EXPECT_EQ(bullet.getForwardAxis(), 0);
    // The component's wheel points straight into the Bullet vehicle's own wheel, so the pointer
    // must match the vehicle that is in use now.
    ASSERT_EQ(vehicle->wheels[0].bulletWheel, &bullet.getWheelInfo(0));
    EXPECT_FLOAT_EQ(bullet.getWheelInfo(0).m_wheelsRadius, 1.0f) << "radius 0.5 times scale Y 2";

    // Bullet keeps the connection point relative to the chassis body, whose origin is the centre
    // of mass. Going back to the world this way shows whether the build took the shift into
    // account.
    const btVector3 attached = bullet.getChassisWorldTransform() * bullet.getWheelInfo(0).m_chassisConnectionPointCS;
    // The scale turns (1, -0.5, 2) into (1, -1, 2), the quarter turn makes that (2, -1, -1), and
    // the node's position gives (12, -1, -1).
    const Ogre::Vector3 expected = Ogre::Vector3(10, 0, 0) + quarter * (Ogre::Vector3(1, -1, 2));
    expectNear(ogre(attached), expected, 1e-4f, "the connection point in the world");
    // Only the rotation is applied, since a direction does not depend on where the chassis is.
    const btVector3 down = bullet.getChassisWorldTransform().getBasis() * bullet.getWheelInfo(0).m_wheelDirectionCS;
    expectNear(ogre(down), Ogre::Vector3(0, -1, 0), 1e-5f, "the suspension points down in the world");
}

TEST_F(PhysicsVehicles, aVehicleFollowsItsChassisThroughRebuildsAndStaysOnceInTheWorld)
{
    Vehicle* vehicle = car();
    RigidBody* body = static_cast<RigidBody*>(asGameObject(vehicle->parent)->getComponent("Rigidbody"));
    vehicle->onSceneStart(); // built again: the earlier one leaves the world
    EXPECT_EQ(vehicle->raycastVehicle->getRigidBody(), body->body);
    EXPECT_EQ(engine.physicsManager->vehicles.size(), 1u);

    auto* collider = static_cast<BoxCollider*>(asGameObject(vehicle->parent)->getComponent("BoxCollider"));
    // A new collider size rebuilds the chassis body. The vehicle refers to the old one, so it has
    // to be built again around the new body.
    collider->setSize(Ogre::Vector3(1, 0.3f, 2));
    ASSERT_NE(vehicle->raycastVehicle, nullptr);
    EXPECT_EQ(vehicle->raycastVehicle->getRigidBody(), body->body) << "rebuilt on the new chassis body";
    step(60);
    EXPECT_GT(body->getPosition().y, 0.3f) << "still on its wheels";

    vehicle->setEnabled(false);
    EXPECT_FALSE(engine.physicsManager->vehicles.contains(vehicle));
    vehicle->setEnabled(true);
    EXPECT_TRUE(engine.physicsManager->vehicles.contains(vehicle));
    // Bullet updates its vehicles during a step, so an old one left in the world after the
    // switching would be touched here.
    step(10);

    // The chassis goes before the vehicle: the vehicle lets go of it.
    asGameObject(vehicle->parent)->removeComponent(body);
    EXPECT_EQ(vehicle->raycastVehicle, nullptr);
    // A vehicle still in the world would read its destroyed chassis body in these steps.
    step(10);
}

TEST_F(PhysicsVehicles, autoConfigurePlacesTheWheelAtItsNode)
{
    GameObject* chassis = node("Chassis", Ogre::Vector3(10, 0, 0), Ogre::Quaternion::IDENTITY, Ogre::Vector3(2));
    node("FrontLeft", Ogre::Vector3(12, -1, 4));
    auto* vehicle = add<Vehicle>(chassis);
    vehicle->wheels.emplace_back();
    // A new wheel has the name "[None]", for which there is no node, so the call has to leave the
    // connection point alone.
    vehicle->autoConfigureWheel(0);
    EXPECT_EQ(vehicle->wheels[0].connectionPoint, Ogre::Vector3::ZERO) << "no node named \"[None]\"";
    vehicle->wheels[0].connectedObjectName = "FrontLeft";
    vehicle->autoConfigureWheel(0);
    // The wheel's node lies (2, -1, 4) from the chassis. Divided by the chassis scale of 2, that
    // gives (1, -0.5, 2), as connection points are in the node's unscaled units.
    expectNear(vehicle->wheels[0].connectionPoint, Ogre::Vector3(1, -0.5f, 2), 1e-6f, "");
    // There is one wheel, so index 1 is past the end and must raise an error instead of reading
    // beyond the list.
    EXPECT_THROW(vehicle->autoConfigureWheel(1), std::out_of_range);
}

// A mesh of two triangles lying at x 2 ... 4, shared by the mesh-collider tests.
Ogre::MeshPtr quadMesh()
{
    // The two triangles share the corners 0 and 2, so four vertices make two triangles. The
    // centroid of the vertices is x = (2 + 4 + 4 + 2) / 4 = 3 and z = (0 + 0 + 2 + 2) / 4 = 1,
    // which the collider test expects.
    Ogre::SceneManager* manager = engine.sceneManager;
    Ogre::ManualObject* manual = manager->createManualObject();
    manual->begin("BaseWhite", Ogre::RenderOperation::OT_TRIANGLE_LIST);
    manual->position(2, 0, 0);
    manual->position(4, 0, 0);
    manual->position(4, 0, 2);
    manual->position(2, 0, 2);
    manual->triangle(0, 1, 2);
    manual->triangle(0, 2, 3);
    manual->end();
    Ogre::MeshPtr mesh = manual->convertToMesh("PhysicsQuad");
    // The mesh has its own copy of the geometry, so the object it was made from is no longer
    // needed.
    manager->destroyManualObject(manual);
    return mesh;
}

TEST_F(PhysicsRuntime, aMeshColliderCentresItsShapeOnTheEntitysVertices)
{
    GameObject* object = node("Quad");
    object->attachObject(engine.sceneManager->createEntity("QuadEntity", quadMesh()));
    auto* collider = add<MeshCollider>(object);
    auto* body = add<RigidBody>(object);
    // A triangle mesh shape can only be used for bodies that do not move, so the body is static.
    body->isStatic = true;
    body->initialize(true);
    expectNear(collider->offset, Ogre::Vector3(3, 0, 1), 1e-6f, "the centroid");
    ASSERT_NE(collider->shape, nullptr);
    ASSERT_EQ(collider->shape->getShapeType(), TRIANGLE_MESH_SHAPE_PROXYTYPE);
    auto* mesh = static_cast<btBvhTriangleMeshShape*>(collider->shape);
    EXPECT_EQ(static_cast<btTriangleMesh*>(mesh->getMeshInterface())->getNumTriangles(), 2);
    auto* compound = static_cast<btCompoundShape*>(body->body->getCollisionShape());
    EXPECT_EQ(compound->getChildShape(0), collider->shape);

    // Switching to convex replaces the shape, and the body has to be rebuilt with it, since its
    // compound points to the old one.
    collider->setConvex(true);
    ASSERT_EQ(collider->shape->getShapeType(), CONVEX_HULL_SHAPE_PROXYTYPE);
    // The hull takes the four vertices and not the six triangle corners.
    EXPECT_EQ(static_cast<btConvexHullShape*>(collider->shape)->getNumPoints(), 4);
    // Read again, because the earlier pointer belongs to the body's shape from before the rebuild.
    compound = static_cast<btCompoundShape*>(body->body->getCollisionShape());
    EXPECT_EQ(compound->getChildShape(0), collider->shape) << "the body holds the new shape";

    // Without an entity: no shape, and the body holds none either.
    GameObject* empty = node("Empty");
    empty->attachObject(engine.sceneManager->createMovableObject("EmptyObject", "Empty"));
    auto* none = add<MeshCollider>(empty);
    EXPECT_EQ(none->shape, nullptr);
    object->detachAllObjects();
    // Called by hand, as the test does not rely on detaching an entity to tell the collider. With
    // no entity left, the shape must become null and the body's compound must lose its child, not
    // keep the old one.
    collider->rebuildShape();
    EXPECT_EQ(collider->shape, nullptr);
    EXPECT_EQ(static_cast<btCompoundShape*>(body->body->getCollisionShape())->getNumChildShapes(), 0);
}

TEST_F(PhysicsRuntime, aConvexMeshColliderIsTheHullThatAddingThePointsOneByOneGives)
{
    const int count = 3000;
    GameObject* object = node("Ball");
    object->attachObject(engine.sceneManager->createEntity(
        "BallEntity", spiralBall(*engine.sceneManager, "PhysicsBall", count, 0.3f, Ogre::Vector3(2, 0, 0))));
    auto* collider = add<MeshCollider>(object);
    // Setting convex rebuilds the shape as a hull of the entity's vertices. No rigid body is
    // needed, so the hull is checked on its own.
    collider->setConvex(true);
    ASSERT_NE(collider->shape, nullptr);
    ASSERT_EQ(collider->shape->getShapeType(), CONVEX_HULL_SHAPE_PROXYTYPE);
    const auto& hull = *static_cast<btConvexHullShape*>(collider->shape);

    // The reference: the box recomputed after every point.
    const Ogre::Entity* entity = static_cast<Ogre::Entity*>(object->getAttachedObject(0));
    const Ogre::VertexData* data = entity->getMesh()->getSubMesh(0)->vertexData;
    // Null would mean that the mesh shares its vertices between submeshes, and the reading below
    // would not apply.
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->vertexCount, static_cast<std::size_t>(count));
    const Ogre::VertexElement* element = data->vertexDeclaration->findElementBySemantic(Ogre::VES_POSITION);
    const Ogre::HardwareVertexBufferSharedPtr buffer = data->vertexBufferBinding->getBuffer(element->getSource());
    // Starts with no points; 16 is the size of one Bullet vector in single precision.
    btConvexHullShape reference(nullptr, 0, 16);
    {
        // The guard holds the lock for this block only, so the buffer is free again before the
        // comparisons.
        const Ogre::HardwareBufferLockGuard lock(buffer, Ogre::HardwareBuffer::HBL_READ_ONLY);
        for (std::size_t index = 0; index < data->vertexCount; ++index)
        {
            float* position = nullptr;
            // Each vertex starts at index times the vertex size; the element then adds the offset
            // of the position within the vertex.
            element->baseVertexPointerToElement(
                static_cast<unsigned char*>(lock.pData) + index * buffer->getVertexSize(), &position);
            const Ogre::Vector3 vertex(position[0], position[1], position[2]);
            // The collider's points are relative to its offset, so the same offset is taken off
            // here. The last argument has the box worked out again after each point, which goes
            // over all the points so far: about 4.5 million visits for 3000 points.
            reference.addPoint(
                btVector3(vertex.x - collider->offset.x, vertex.y - collider->offset.y, vertex.z - collider->offset.z),
                true);
        }
    }

    // A fatal check, because comparing the corners and the farthest points says little if the
    // hulls hold a different number of points.
    ASSERT_EQ(hull.getNumPoints(), reference.getNumPoints());
    btVector3 min, max, referenceMin, referenceMax;
    hull.getAabb(btTransform::getIdentity(), min, max);
    reference.getAabb(btTransform::getIdentity(), referenceMin, referenceMax);
    expectNear(ogre(min), ogre(referenceMin), 1e-6f, "the box's lower corner");
    expectNear(ogre(max), ogre(referenceMax), 1e-6f, "the box's upper corner");
    EXPECT_GT(max.x() - min.x(), 2.0f) << "the box holds the ball, not only its first point";
    // The loops give the 26 directions to the faces, edges and corners of a cube.
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            for (int z = -1; z <= 1; ++z)
            {
                // The zero vector has no direction, so there is no farthest point to ask for.
                if (x == 0 && y == 0 && z == 0)
                    continue;
                const btVector3 direction(x, y, z);
                expectNear(ogre(hull.localGetSupportingVertex(direction)),
                           ogre(reference.localGetSupportingVertex(direction)), 1e-6f, "the farthest point");
            }
}

TEST_F(PhysicsRuntime, removingAColliderRebuildsTheBodyWithoutIt)
{
    GameObject* object = node("Two");
    box(object, Ogre::Vector3(1));
    auto* sphere = add<SphereCollider>(object);
    auto* body = add<RigidBody>(object);
    body->initialize(true);
    EXPECT_EQ(static_cast<btCompoundShape*>(body->body->getCollisionShape())->getNumChildShapes(), 2);
    // The sphere's shape goes with its component, so the body has to be rebuilt without it first;
    // otherwise the compound would point to a deleted child.
    object->removeComponent(sphere);
    EXPECT_EQ(static_cast<btCompoundShape*>(body->body->getCollisionShape())->getNumChildShapes(), 1);
    // A body that still held the deleted shape would use it in these steps.
    step(5);
}

TEST_F(PhysicsRuntime, sceneClearingAndShutDownLeaveNoBulletObjectBehind)
{
    Ogre::SceneNode* root = engine.sceneManager->getRootSceneNode();
    // The first round ends by clearing the scene, the second leaves everything in place for the
    // shutdown. Using the names Top and Bob again also shows that the first nodes are gone, as
    // Ogre refuses duplicates.
    for (int round = 0; round < 2; ++round)
    {
        RigidBody* top = boxBody("Top", Ogre::Vector3(0, 10, 0), Ogre::Vector3(0.25f), 0.0f, true);
        RigidBody* bob = boxBody("Bob", Ogre::Vector3(0, 8, 0), Ogre::Vector3(0.25f), 1.0f);
        auto* joint = add<CharacterJoint>(asGameObject(top->parent));
        joint->setConnectedObjectName("Bob");
        joint->onSceneStart();
        // The vehicle uses the bob's body, which also hangs from the joint, so one body has both a
        // constraint and a vehicle to let go of.
        auto* vehicle = add<Vehicle>(asGameObject(bob->parent));
        vehicle->wheels.emplace_back();
        vehicle->onSceneStart();
        ASSERT_NE(vehicle->raycastVehicle, nullptr);
        step(5);
        if (round == 0)
        {
            engine.clearScene(engine.sceneManager);
            EXPECT_EQ(root->numChildren(), 0u);
            EXPECT_EQ(world()->getNumCollisionObjects(), 0);
            EXPECT_TRUE(engine.physicsManager->rigidBodies.empty());
            EXPECT_TRUE(engine.physicsManager->vehicles.empty());
        }
    }
    // The physics manager goes before the scene's nodes do: their components must not reach its world.
    host.shutdown();
    // The fixture's TearDown still runs after this, so it must not depend on the physics manager.
    EXPECT_EQ(engine.physicsManager, nullptr);
}

TEST(PhysicsWorld, aManagerEmptiesItsWorldBeforeDeletingIt)
{
    // The shape, the states, the bodies and the constraint are declared outside the inner block,
    // so they outlive the manager and can be read after its world is gone.
    btBoxShape shape(btVector3(1, 1, 1));
    btDefaultMotionState firstState, secondState;
    btRigidBody first(1.0f, &firstState, &shape, btVector3(1, 1, 1));
    btRigidBody second(1.0f, &secondState, &shape, btVector3(1, 1, 1));
    btPoint2PointConstraint constraint(first, second, btVector3(0, 0, 0), btVector3(0, 0, 0));
    {
        PhysicsManager manager;
        manager.init();
        manager.dynamicsWorld->addRigidBody(&first);
        manager.dynamicsWorld->addRigidBody(&second);
        // The second argument turns off collision between the two bodies, and only then does
        // Bullet list the constraint on them. That gives the count of 1, which must fall back to
        // 0.
        manager.dynamicsWorld->addConstraint(&constraint, true);
        ASSERT_EQ(first.getNumConstraintRefs(), 1);
    }
    // A body deleted after its world would still use a handle left in place, so both must be null
    // once the manager is gone.
    EXPECT_EQ(first.getBroadphaseHandle(), nullptr);
    EXPECT_EQ(second.getBroadphaseHandle(), nullptr);
    EXPECT_EQ(first.getNumConstraintRefs(), 0);
    EXPECT_EQ(second.getNumConstraintRefs(), 0);
}
}

namespace
{
// A saved scene with a pendulum (a static body and a hinged one) and a one-wheeled cart.
class PhysicsSceneFiles : public PhysicsRuntime
{
protected:
    GameObject* object(const std::string& name, const Ogre::Vector3& position)
    {
        GameObject* created = node(name, position);
        // Attaches a movable object named after the node, for example Top_object, to each node of
        // the scene to be saved.
        created->attachObject(engine.sceneManager->createMovableObject(name + "_object", "Empty"));
        return created;
    }

    std::string saveScene()
    {
        // The scene is made in editor mode, so the components stay plain data. The mode is left
        // that way: a test that wants the game has to switch it after this call.
        engine.runMode = Engine::EditorMode;
        GameObject* top = object("Top", Ogre::Vector3(0, 10, 0));
        box(top, Ogre::Vector3(0.25f));
        add<RigidBody>(top)->isStatic = true;
        auto* hinge = add<HingeJoint>(top);
        hinge->setConnectedObjectName("Bob");
        // The anchor lies 1 below the top at y = 10, so the hinge point is (0, 9, 0) and the bob
        // starts 1 below it.
        hinge->anchor = Ogre::Vector3(0, -1, 0);
        GameObject* bob = object("Bob", Ogre::Vector3(0, 8, 0));
        box(bob, Ogre::Vector3(0.25f));
        add<RigidBody>(bob);
        add<Vehicle>(bob)->wheels.emplace_back();
        const std::string path = project.filePath("Assets/Pendulum.scene");
        SceneSerializer().SaveScene(engine.sceneManager, path);
        return path;
    }

    static RigidBody* bodyOf(const std::string& alias)
    {
        // Looks through the registry and not the scene, so it finds bodies in the editor too. The
        // first match counts, and null means that no registered body has the alias.
        for (RigidBody* body : engine.physicsManager->rigidBodies)
        {
            if (asGameObject(body->parent)->getAlias() == alias)
                return body;
        }
        return nullptr;
    }
};
}

TEST_F(PhysicsSceneFiles, theEditorLoadsBodiesAsDataAndTheGameBuildsThemInOrder)
{
    const std::string path = saveScene();
    ASSERT_TRUE(SceneSerializer().LoadScene(engine.sceneManager, path));
    // The nodes made by saveScene had two bodies as well, so a count of 2 and not 4 shows that
    // loading replaced them.
    EXPECT_EQ(engine.physicsManager->rigidBodies.size(), 2u) << "registered in the editor too";
    EXPECT_EQ(world()->getNumCollisionObjects(), 0) << "but never in the world";
    EXPECT_EQ(world()->getNumConstraints(), 0);

    engine.runMode = Engine::RuntimeMode;
    ASSERT_TRUE(SceneSerializer().LoadScene(engine.sceneManager, path));
    // Looked up after the second load, which replaced the components of the first.
    RigidBody* top = bodyOf("Top");
    RigidBody* bob = bodyOf("Bob");
    ASSERT_TRUE(top && bob);
    EXPECT_TRUE(top->initialized && bob->initialized);
    EXPECT_EQ(world()->getNumCollisionObjects(), 2);
    ASSERT_EQ(world()->getNumConstraints(), 1) << "the joint started after both bodies existed";
    EXPECT_EQ(&world()->getConstraint(0)->getRigidBodyB(), bob->body);
    auto* vehicle = static_cast<Vehicle*>(asGameObject(bob->parent)->getComponent("Vehicle"));
    ASSERT_NE(vehicle->raycastVehicle, nullptr);
    EXPECT_EQ(vehicle->raycastVehicle->getRigidBody(), bob->body);
    step(30);
    EXPECT_NEAR((bob->getPosition() - Ogre::Vector3(0, 9, 0)).length(), 1.0f, 0.05f) << "hanging from the hinge";
}

TEST_F(PhysicsSceneFiles, aPrefabLoadedInTheGameBuildsItsBodies)
{
    saveScene();
    const std::string path = project.filePath("Assets/Pendulum.prefab");
    // Only the top's node is saved. The bob that its hinge names is not part of the prefab and is
    // cleared below, so the instance has to load with a joint that finds nothing to connect to.
    SceneSerializer().SavePrefab(engine.sceneManager->getSceneNode("Top"), path);
    engine.clearScene(engine.sceneManager);

    engine.runMode = Engine::RuntimeMode;
    Ogre::SceneNode* instance = SceneSerializer().LoadPrefab(engine.sceneManager, path, false);
    ASSERT_NE(instance, nullptr);
    auto* body = static_cast<RigidBody*>(asGameObject(instance)->getComponent("Rigidbody"));
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->initialized);
    EXPECT_NE(body->body, nullptr);
    // One object: the top's body. A bob left over from the earlier scene would make it two.
    EXPECT_EQ(world()->getNumCollisionObjects(), 1);
}

// Each loaded collider has one shape of its record's measures, placed as the record says; the game's body is built
// from exactly those shapes.
TEST_F(PhysicsSceneFiles, loadedCollidersHaveOneShapeOfTheStoredMeasuresWhichTheGamesBodyHolds)
{
    SEmpty crate;
    crate.objectType = SceneObjectType::Empty;
    crate.name = crate.alias = "Crate";
    // The name of Ogre's own root node, which makes the crate a top-level node.
    crate.parentName = "Ogre/SceneRoot";
    // Records store a quaternion as x, y, z, w, so this is no rotation. Ogre's constructor takes w
    // first, which is why the capsule's (0, 1, 0, 0) is expected as (0, 0, 1, 0) below.
    crate.rotation = SQuaternion{0.0f, 0.0f, 0.0f, 1.0f};
    crate.scale = SVector3{1.0f, 1.0f, 1.0f};
    crate.rigidBodies.emplace_back();
    crate.rigidBodies[0].mass = 2.0f;
    SCapsuleCollider capsule;
    capsule.radius = 0.5f;
    capsule.height = 3.0f;
    capsule.offset = SVector3{0.0f, 1.0f, 0.0f};
    capsule.rotation = SQuaternion{0.0f, 1.0f, 0.0f, 0.0f};
    crate.capsuleColliders.push_back(capsule);
    SBoxCollider box;
    // The box size is in half extents, so the loaded shape must have the same three numbers as its
    // half extents.
    box.size = SVector3{2.0f, 3.0f, 4.0f};
    box.offset = SVector3{0.5f, 0.0f, -0.5f};
    box.rotation = SQuaternion{0.5f, 0.5f, 0.5f, 0.5f};
    box.isTrigger = true;
    crate.boxColliders.push_back(box);
    SSphereCollider sphere;
    sphere.radius = 4.0f;
    sphere.offset = SVector3{1.0f, 1.0f, 1.0f};
    crate.sphereColliders.push_back(sphere);
    SScene scene;
    scene.empties.push_back(crate);
    const std::string path = project.filePath("Assets/Colliders.scene");
    writeSceneFile(path, scene);

    // The same file is loaded twice. The measures must agree in both modes; only the game goes on
    // to the checks of the Bullet body.
    for (const int mode : {Engine::EditorMode, Engine::RuntimeMode})
    {
        SCOPED_TRACE(mode == Engine::EditorMode ? "editor" : "game");
        engine.runMode = mode;
        ASSERT_TRUE(SceneSerializer().LoadScene(engine.sceneManager, path));
        GameObject* loaded = asGameObject(engine.sceneManager->getSceneNode("Crate"));
        auto* capsuleCollider = static_cast<CapsuleCollider*>(loaded->getComponent("CapsuleCollider"));
        auto* boxCollider = static_cast<BoxCollider*>(loaded->getComponent("BoxCollider"));
        auto* sphereCollider = static_cast<SphereCollider*>(loaded->getComponent("SphereCollider"));
        ASSERT_TRUE(capsuleCollider && boxCollider && sphereCollider);

        EXPECT_EQ(capsuleCollider->shape, capsuleCollider->capsuleShape);
        EXPECT_FLOAT_EQ(capsuleCollider->capsuleShape->getRadius(), 0.5f);
        // Bullet gives half of the distance between the cap centres: 3 / 2 = 1.5.
        EXPECT_FLOAT_EQ(capsuleCollider->capsuleShape->getHalfHeight(), 1.5f);
        EXPECT_EQ(capsuleCollider->offset, Ogre::Vector3(0.0f, 1.0f, 0.0f));
        EXPECT_EQ(capsuleCollider->rotation, Ogre::Quaternion(0.0f, 0.0f, 1.0f, 0.0f));
        EXPECT_FALSE(capsuleCollider->isTrigger);

        EXPECT_EQ(boxCollider->shape, boxCollider->boxShape);
        EXPECT_EQ(boxCollider->size, Ogre::Vector3(2.0f, 3.0f, 4.0f));
        expectNear(ogre(boxCollider->boxShape->getHalfExtentsWithMargin()), Ogre::Vector3(2.0f, 3.0f, 4.0f), 1e-5f,
                   "the box's half extents");
        EXPECT_EQ(boxCollider->offset, Ogre::Vector3(0.5f, 0.0f, -0.5f));
        EXPECT_EQ(boxCollider->rotation, Ogre::Quaternion(0.5f, 0.5f, 0.5f, 0.5f));
        EXPECT_TRUE(boxCollider->isTrigger);

        EXPECT_EQ(sphereCollider->shape, sphereCollider->sphereShape);
        EXPECT_FLOAT_EQ(sphereCollider->sphereShape->getRadius(), 4.0f);
        EXPECT_EQ(sphereCollider->offset, Ogre::Vector3(1.0f, 1.0f, 1.0f));
        EXPECT_EQ(sphereCollider->rotation, Ogre::Quaternion::IDENTITY);

        RigidBody* body = bodyOf("Crate");
        ASSERT_NE(body, nullptr);
        if (mode == Engine::EditorMode)
        {
            EXPECT_EQ(body->body, nullptr);
            continue;
        }
        ASSERT_NE(body->body, nullptr);
        auto* compound = static_cast<btCompoundShape*>(body->body->getCollisionShape());
        ASSERT_EQ(compound->getNumChildShapes(), 3);
        // Comparing pointers shows that the body uses the colliders' own shapes and not copies.
        // The children come in a fixed order: capsule, box, sphere.
        EXPECT_EQ(compound->getChildShape(0), capsuleCollider->shape);
        EXPECT_EQ(compound->getChildShape(1), boxCollider->shape);
        EXPECT_EQ(compound->getChildShape(2), sphereCollider->shape);
        EXPECT_TRUE(body->isTrigger) << "one trigger collider makes the body a trigger";
    }
}

namespace
{
SEmpty& recordOf(SScene& scene, const std::string& name)
{
    // Returns a reference into the scene, so a change through it alters the record that is written
    // later. An unknown alias raises an error, since a case that changed nothing would prove
    // nothing.
    for (SEmpty& record : scene.empties)
    {
        if (record.alias == name)
            return record;
    }
    throw std::runtime_error("no record " + name);
}
}

// Values Bullet cannot take, each once in an otherwise sound scene: the game's load replaces the value, names the
// object and the field in the console, and the world it builds stays finite when stepped.
TEST_F(PhysicsSceneFiles, unusableValuesInPhysicsRecordsAreReplacedWithAWarningAndTheWorldStaysFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        // Changes one value in a copy of the sound scene.
        std::function<void(SScene&)> damage;
        // The text expected after "The object ". It may stop early, as it is searched for within
        // the report.
        std::string warning;
    };
    const std::vector<Case> cases = {
        {"a forward index of 7",
         [](SScene& s) {
             // The axis holds three indices, each of which must be 0, 1 or 2; here the third is
             // out of range.
             recordOf(s, "Bob").vehicles[0].axis = SVector3{0, 1, 7};
         },
         "\"Bob\" has a vehicle axis (0, 1, 7) whose indices are not 0, 1 or 2"},
        {"a NaN axis",
         [&](SScene& s) {
             // Each comparison with NaN is false, so a plain test for "below 0 or above 2" would
             // let it through. The expected text stops before the value because the printed form
             // of a NaN differs between platforms.
             recordOf(s, "Bob").vehicles[0].axis = SVector3{nan, 1, 2};
         },
         "\"Bob\" has a vehicle axis"},
        {"an axis of 1e30",
         [](SScene& s) {
             // Too large for an int, so it has to be caught before it is converted to an index:
             // that conversion has no defined result in C++.
             recordOf(s, "Bob").vehicles[0].axis = SVector3{0, 1e30f, 2};
         },
         "\"Bob\" has a vehicle axis (0, 1e+30, 2)"},
        {"a mass of -1", [](SScene& s) { recordOf(s, "Bob").rigidBodies[0].mass = -1.0f; },
         "\"Bob\" has a rigid body mass -1 that physics cannot use; it is reset to 1"},
        {"a mass of 1e30", [](SScene& s) { recordOf(s, "Bob").rigidBodies[0].mass = 1e30f; },
         "\"Bob\" has a rigid body mass 1e+30"},
        {"an infinite gravity",
         [&](SScene& s)
         {
             SRigidBody& body = recordOf(s, "Bob").rigidBodies[0];
             // Turned on so that the gravity in the record is one the body is asked to use.
             body.useOwnGravity = true;
             body.gravity = SVector3{0, -infinity, 0};
         },
         "\"Bob\" has a rigid body gravity (0, -inf, 0)"},
        {"a NaN damping", [&](SScene& s) { recordOf(s, "Bob").rigidBodies[0].linearDamping = nan; },
         "\"Bob\" has a rigid body linear damping"},
        {"a NaN box size", [&](SScene& s) { recordOf(s, "Bob").boxColliders[0].size.y = nan; },
         "\"Bob\" has a box collider size"},
        {"a zero box rotation", [](SScene& s) { recordOf(s, "Bob").boxColliders[0].rotation = SQuaternion{}; },
         "\"Bob\" has a box collider rotation (0, 0, 0, 0) that physics cannot use; it is reset to (0, 0, 0, 1)"},
        {"an infinite box offset", [&](SScene& s) { recordOf(s, "Bob").boxColliders[0].offset.x = infinity; },
         "\"Bob\" has a box collider offset"},
        {"a zero hinge axis", [](SScene& s) { recordOf(s, "Top").hingeJoints[0].axis = SVector3{}; },
         "\"Top\" has a hinge joint axis (0, 0, 0) that physics cannot use; it is reset to (1, 0, 0)"},
        {"an infinite anchor", [&](SScene& s) { recordOf(s, "Top").hingeJoints[0].anchor.y = -infinity; },
         "\"Top\" has a hinge joint anchor"},
        {"a NaN limit", [&](SScene& s) { recordOf(s, "Top").hingeJoints[0].lowerLimit = nan; },
         "\"Top\" has a hinge joint lower limit"},
        {"a NaN wheel radius", [&](SScene& s) { recordOf(s, "Bob").vehicles[0].wheels[0].radius = nan; },
         "\"Bob\" has a vehicle wheel 1 radius"},
        {"a zero wheel direction", [](SScene& s) { recordOf(s, "Bob").vehicles[0].wheels[0].direction = SVector3{}; },
         "\"Bob\" has a vehicle wheel 1 direction (0, 0, 0) that physics cannot use; it is reset to (0, -1, 0)"},
        {"a huge suspension stiffness",
         [](SScene& s) { recordOf(s, "Bob").vehicles[0].wheels[0].suspensionStiffness = 1e30f; },
         "\"Bob\" has a vehicle wheel 1 suspension stiffness"},
    };

    const std::string path = saveScene();
    SScene sound;
    // The file is read back once, and each case starts from a copy of this record, so the damage
    // of one case never reaches the next.
    readSceneFile(path, sound);
    std::vector<std::string> reports;
    // Collects the text of each report and ignores its first argument. It refers to the local
    // list, which has to exist as long as the sink is set.
    engine.reportSink = [&reports](int, const std::string& text) { reports.push_back(text); };
    for (const Case& each : cases)
    {
        SCOPED_TRACE(each.what);
        SScene damaged = sound;
        each.damage(damaged);
        writeSceneFile(path, damaged);
        // Emptied just before the load, so that only the load's own reports are counted.
        reports.clear();
        // saveScene left the engine in editor mode, where no bodies would be built.
        engine.runMode = Engine::RuntimeMode;
        ASSERT_TRUE(SceneSerializer().LoadScene(engine.sceneManager, path));
        // Exactly one report means that the bad value is named once and that no sound value in the
        // same scene is reported.
        ASSERT_EQ(reports.size(), 1u) << "one line for the one value";
        EXPECT_NE(reports[0].find("The object " + each.warning), std::string::npos) << reports[0];

        RigidBody* bob = bodyOf("Bob");
        ASSERT_TRUE(bob && bob->body);
        auto* vehicle = static_cast<Vehicle*>(asGameObject(bob->parent)->getComponent("Vehicle"));
        // Forward index 2 is what the sound scene has, so it must hold in each case, including
        // those that damaged the axis.
        EXPECT_EQ(vehicle->raycastVehicle->getForwardAxis(), 2);
        // A NaN in one body can spread to others through the joint and the contacts. The world is
        // therefore stepped for a second and each registered body is checked, not just the damaged
        // one.
        step(60);
        for (RigidBody* body : engine.physicsManager->rigidBodies)
        {
            // The squared length adds up all the components, so a single NaN or infinity among
            // them makes the sum not finite.
            const btTransform& pose = body->body->getWorldTransform();
            EXPECT_TRUE(std::isfinite(pose.getOrigin().length2()) && std::isfinite(pose.getRotation().length2()))
                << asGameObject(body->parent)->getAlias();
        }
        engine.clearScene(engine.sceneManager);
    }
    // The sink refers to the local list of reports, so it is removed before that list goes out of
    // scope.
    engine.reportSink = {};
}

/*
 * Builds components on their own, with a null node and no scene, and compares their type keys and
 * starting values with what the rest of the engine and saved scenes count on. The later tests put
 * a real manager into the static engine and watch components enter its lists on construction and
 * leave them on destruction. Since components look for the manager in that shared engine, it must
 * be in place before they are made and stay until they are gone.
 */
#include "Engine/Components/AudioListener.h"
#include "Engine/Components/AudioManager.h"
#include "Engine/Components/AudioSource.h"
#include "Engine/Components/BoxCollider.h"
#include "Engine/Components/CapsuleCollider.h"
#include "Engine/Components/CharacterJoint.h"
#include "Engine/Components/FixedJoint.h"
#include "Engine/Components/HingeJoint.h"
#include "Engine/Components/MeshCollider.h"
#include "Engine/Components/NavMeshAgent.h"
#include "Engine/Components/NavMeshObstacle.h"
#include "Engine/Components/NavigationManager.h"
#include "Engine/Components/PhysicsManager.h"
#include "Engine/Components/RigidBody.h"
#include "Engine/Components/SkeletonBone.h"
#include "Engine/Components/SphereCollider.h"
#include "Engine/Components/Vehicle.h"
#include "Engine/Services/Engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Factory = std::function<Ogre::Component*()>;

// One row of the type key table: the key expected and a way to make the component. A factory is
// stored instead of an object, so each component is built only when its row is checked.
struct TypeNameCase
{
    std::string expected;
    // Hands over a new object; the loop puts it into a `unique_ptr` at once, which destroys it
    // through the base class.
    Factory make;
};

// The keys by which nodes, scene files and duplication find the components.
TEST(ComponentsTest, everyComponentAnswersItsTypeKey)
{
    // The keys are exact text and not always the class name: `RigidBody` answers "Rigidbody" with
    // a small b. Changing a key would cut off whatever was stored or looked up under the old one.
    const std::vector<TypeNameCase> cases = {
        {"BoxCollider", [] { return new BoxCollider(nullptr); }},
        {"CapsuleCollider", [] { return new CapsuleCollider(nullptr); }},
        {"SphereCollider", [] { return new SphereCollider(nullptr); }},
        {"MeshCollider", [] { return new MeshCollider(nullptr); }},
        {"Rigidbody", [] { return new RigidBody(nullptr); }},
        {"Vehicle", [] { return new Vehicle(nullptr); }},
        {"HingeJoint", [] { return new HingeJoint(nullptr); }},
        {"FixedJoint", [] { return new FixedJoint(nullptr); }},
        {"CharacterJoint", [] { return new CharacterJoint(nullptr); }},
        {"AudioSource", [] { return new AudioSource(nullptr); }},
        {"AudioListener", [] { return new AudioListener(nullptr); }},
        {"NavMeshAgent", [] { return new NavMeshAgent(nullptr); }},
        {"NavMeshObstacle", [] { return new NavMeshObstacle(nullptr); }},
        {"SkeletonBone", [] { return new SkeletonBone(nullptr); }},
    };
    for (const TypeNameCase& entry : cases)
    {
        std::unique_ptr<Ogre::Component> component(entry.make());
        EXPECT_EQ(component->getComponentTypeName(), entry.expected);
        // No script host runs here, so no component has a managed twin.
        EXPECT_EQ(component->managedObject, nullptr);
        EXPECT_EQ(component->managedHandle, 0u);
        EXPECT_TRUE(component->enabled);
    }
    // The abstract base keeps the base's answer.
    BoxCollider box(nullptr);
    // The qualified call skips virtual dispatch, so it asks what `Collider` itself answers and not
    // the box's override.
    EXPECT_EQ(box.Collider::getComponentTypeName(), "Component");
}

// Defaults first, then the setters, each with a value unlike the default, so a setter that stored
// nothing would be noticed. The offset has three different components, which also shows a swapped
// axis.
TEST(ComponentsTest, collidersStartWithTheirDocumentedShapes)
{
    BoxCollider box(nullptr);
    EXPECT_EQ(box.size, Ogre::Vector3(1, 1, 1));
    EXPECT_EQ(box.offset, Ogre::Vector3::ZERO);
    EXPECT_EQ(box.rotation, Ogre::Quaternion::IDENTITY);
    EXPECT_FALSE(box.isTrigger);
    CapsuleCollider capsule(nullptr);
    EXPECT_FLOAT_EQ(capsule.radius, 1.0f);
    EXPECT_FLOAT_EQ(capsule.height, 2.0f);
    EXPECT_FLOAT_EQ(SphereCollider(nullptr).radius, 1.0f);
    EXPECT_FALSE(MeshCollider(nullptr).convex);

    capsule.setOffset(Ogre::Vector3(1, 2, 3));
    capsule.setRotation(Ogre::Quaternion(Ogre::Degree(90), Ogre::Vector3::UNIT_Y));
    capsule.setIsTrigger(true);
    capsule.setHeight(5.0f);
    capsule.setRadius(0.25f);
    EXPECT_EQ(capsule.offset, Ogre::Vector3(1, 2, 3));
    EXPECT_EQ(capsule.rotation, Ogre::Quaternion(Ogre::Degree(90), Ogre::Vector3::UNIT_Y));
    EXPECT_TRUE(capsule.isTrigger);
    EXPECT_FLOAT_EQ(capsule.height, 5.0f);
    EXPECT_FLOAT_EQ(capsule.radius, 0.25f);
}

// These numbers are the starting point of each newly made body, vehicle and wheel, so changing one
// here means changing how new objects behave.
TEST(ComponentsTest, rigidBodyAndVehicleStartWithTheirDefaults)
{
    RigidBody body(nullptr);
    EXPECT_FLOAT_EQ(body.getMass(), 1.0f);
    EXPECT_EQ(body.gravity, Ogre::Vector3(0.0f, -9.81f, 0.0f));
    EXPECT_FLOAT_EQ(body.friction, 1.0f);
    EXPECT_FLOAT_EQ(body.bounciness, 0.0f);
    EXPECT_FLOAT_EQ(body.linearDamping, 0.0f);
    EXPECT_FLOAT_EQ(body.angularDamping, 0.0f);
    EXPECT_FALSE(body.freezePositionX || body.freezePositionY || body.freezePositionZ || body.freezeRotationX ||
                 body.freezeRotationY || body.freezeRotationZ);
    // With no physics manager installed a body is a mere record: not set up and in no world.
    EXPECT_FALSE(body.isKinematic || body.isStatic || body.useOwnGravity || body.initialized || body.inWorld);

    Vehicle vehicle(nullptr);
    EXPECT_FLOAT_EQ(vehicle.tuning.suspensionStiffness, 5.88f);
    EXPECT_FLOAT_EQ(vehicle.tuning.suspensionCompression, 0.83f);
    EXPECT_FLOAT_EQ(vehicle.tuning.suspensionDamping, 0.88f);
    EXPECT_FLOAT_EQ(vehicle.tuning.maxSuspensionTravel, 500.0f);
    EXPECT_FLOAT_EQ(vehicle.tuning.frictionSlip, 10.5f);
    EXPECT_FLOAT_EQ(vehicle.tuning.maxSuspensionForce, 6000.0f);
    EXPECT_EQ(vehicle.axis, Ogre::Vector3(0, 1, 2));
    EXPECT_FALSE(vehicle.invertForward);
    EXPECT_TRUE(vehicle.wheels.empty());

    // A new wheel record is the inspector's new wheel.
    const WheelInfo wheel;
    // No connection is the text "[None]", not an empty string; the joints use the same marker.
    EXPECT_EQ(wheel.connectedObjectName, "[None]");
    EXPECT_FLOAT_EQ(wheel.radius, 0.5f);
    EXPECT_FLOAT_EQ(wheel.width, 0.4f);
    EXPECT_FLOAT_EQ(wheel.suspensionStiffness, 20.0f);
    EXPECT_FLOAT_EQ(wheel.suspensionDamping, 2.3f);
    EXPECT_FLOAT_EQ(wheel.suspensionCompression, 4.4f);
    EXPECT_FLOAT_EQ(wheel.suspensionRestLength, 0.6f);
    EXPECT_FLOAT_EQ(wheel.friction, 1000.0f);
    EXPECT_FLOAT_EQ(wheel.rollInfluence, 0.1f);
    EXPECT_EQ(wheel.direction, Ogre::Vector3(0, -1, 0));
    EXPECT_EQ(wheel.axle, Ogre::Vector3(-1, 0, 0));
    EXPECT_EQ(wheel.connectionPoint, Ogre::Vector3::ZERO);
    EXPECT_FALSE(wheel.isFrontWheel);
    // A wheel record begins without a counterpart in the physics engine, and null is how that is
    // told.
    EXPECT_EQ(wheel.bulletWheel, nullptr);
}

// The limits are plus and minus 3.14, pi cut to two decimals, so a comparison with an exact pi
// would not match. `Vector3` with one number puts it on all three axes.
TEST(ComponentsTest, jointsStartUnconnectedWithFullRanges)
{
    CharacterJoint character(nullptr);
    EXPECT_EQ(character.getConnectedObjectName(), "[None]");
    EXPECT_EQ(character.limitMin, Ogre::Vector3(-3.14f));
    EXPECT_EQ(character.limitMax, Ogre::Vector3(3.14f));
    EXPECT_EQ(character.spareVector1, Ogre::Vector3(1, 1, 1));
    EXPECT_EQ(character.spareVector2, Ogre::Vector3(1, 1, 1));
    EXPECT_TRUE(character.linkedBodiesCollision);
    HingeJoint hinge(nullptr);
    EXPECT_EQ(hinge.getConnectedObjectName(), "[None]");
    EXPECT_EQ(hinge.axis, Ogre::Vector3(1, 0, 0));
    EXPECT_FLOAT_EQ(hinge.limitMin, -3.14f);
    EXPECT_FLOAT_EQ(hinge.limitMax, 3.14f);
    EXPECT_TRUE(hinge.linkedBodiesCollision);
    FixedJoint fixed(nullptr);
    EXPECT_EQ(fixed.getConnectedObjectName(), "[None]");
    EXPECT_TRUE(fixed.linkedBodiesCollision);

    // Three different names, so a value that ended up in the wrong joint would show. No object of
    // these names exists: a joint accepts the text as it is.
    fixed.setConnectedObjectName("Object_7");
    hinge.setConnectedObjectName("Object_8");
    character.setConnectedObjectName("Object_9");
    EXPECT_EQ(fixed.getConnectedObjectName(), "Object_7");
    EXPECT_EQ(hinge.getConnectedObjectName(), "Object_8");
    EXPECT_EQ(character.getConnectedObjectName(), "Object_9");
}

// Here too there are no managers, so the constructors must cope with a null node and an empty
// engine and leave these values behind.
TEST(ComponentsTest, audioNavigationAndBoneComponentsStartWithTheirDefaults)
{
    AudioSource source(nullptr);
    EXPECT_FALSE(source.loop || source.playOnStart || source.playing || source.paused || source.is2D);
    EXPECT_FLOAT_EQ(source.volume, 1.0f);
    EXPECT_FLOAT_EQ(source.minDistance, 10.0f);
    EXPECT_FLOAT_EQ(source.maxDistance, 1000.0f);
    EXPECT_TRUE(source.fileName.empty());
    EXPECT_FLOAT_EQ(AudioListener(nullptr).volume, 1.0f);

    NavMeshAgent agent(nullptr);
    EXPECT_FLOAT_EQ(agent.radius, 0.6f);
    EXPECT_FLOAT_EQ(agent.height, 2.0f);
    EXPECT_FLOAT_EQ(agent.speed, 3.5f);
    EXPECT_FLOAT_EQ(agent.acceleration, 8.0f);
    EXPECT_FLOAT_EQ(agent.rotationSpeed, 1.0f);
    EXPECT_EQ(agent.getTargetPosition(), Ogre::Vector3::ZERO);
    NavMeshObstacle obstacle(nullptr);
    EXPECT_EQ(obstacle.size, Ogre::Vector3(1, 1, 1));
    EXPECT_EQ(obstacle.offset, Ogre::Vector3::ZERO);
    EXPECT_EQ(obstacle.obstacleRef, 0u);

    SkeletonBone bone(nullptr);
    // A bone that is not tied to a skeleton yet has index -1, as 0 would be an index in its own
    // right.
    EXPECT_EQ(bone.boneIndex, -1);
    EXPECT_EQ(bone.initialScale, Ogre::Vector3(1, 1, 1));
    EXPECT_EQ(bone.bindScale, Ogre::Vector3(1, 1, 1));
    EXPECT_EQ(bone.bindOrientation, Ogre::Quaternion::IDENTITY);
    EXPECT_FALSE(bone.isRoot);
    // Without a loaded model there is no GUID to find, and an earlier one must not stick.
    bone.modelGuid = "stale";
    bone.setModelFileName("Models/Hero.fbx");
    EXPECT_EQ(bone.modelFileName, "Models/Hero.fbx");
    EXPECT_EQ(bone.modelGuid, "");
}

// Installs a manager in the static engine for one test and takes it out again.
template <class Manager> struct InstalledManager
{
    // The parameter refers to the engine's own pointer, so the assignment changes the engine and
    // not a copy. By the time the body runs `manager` is fully built, so no half-made manager is
    // ever visible.
    explicit InstalledManager(Manager*& slot) : slot(slot) { slot = &manager; }
    // The body runs before the members are destroyed, so the engine has let go of the manager when
    // its destructor begins. The pointer becomes null, not what it was before: the helper expects
    // an empty slot and must not be nested on the same one.
    ~InstalledManager() { slot = nullptr; }
    Manager manager;
    Manager*& slot;
};

// The inner scopes end lifetimes at chosen points. The lists keep the order of construction, and
// when `second` goes, `first` keeps its place. The manager is declared outside the scopes because
// the bodies and the vehicle still need it when they leave.
TEST(ComponentsTest, physicsComponentsRegisterForTheirLifetime)
{
    InstalledManager<PhysicsManager> physics(engine.physicsManager);
    {
        RigidBody first(nullptr);
        Vehicle vehicle(nullptr);
        {
            RigidBody second(nullptr);
            EXPECT_EQ(physics.manager.rigidBodies.items(), (std::vector<RigidBody*>{&first, &second}));
            EXPECT_EQ(physics.manager.vehicles.items(), (std::vector<Vehicle*>{&vehicle}));
        }
        EXPECT_EQ(physics.manager.rigidBodies.items(), (std::vector<RigidBody*>{&first}));
    }
    EXPECT_TRUE(physics.manager.rigidBodies.empty());
    EXPECT_TRUE(physics.manager.vehicles.empty());
}

// Agents and obstacles are kept in separate lists, and the same rule holds for both: in on
// construction, out on destruction. A pointer left behind would dangle once the scope closes.
TEST(ComponentsTest, navigationComponentsRegisterForTheirLifetime)
{
    InstalledManager<NavigationManager> navigation(engine.navigationManager);
    {
        NavMeshAgent agent(nullptr);
        NavMeshObstacle obstacle(nullptr);
        {
            NavMeshAgent other(nullptr);
            EXPECT_EQ(navigation.manager.agents.items(), (std::vector<NavMeshAgent*>{&agent, &other}));
        }
        EXPECT_EQ(navigation.manager.agents.items(), (std::vector<NavMeshAgent*>{&agent}));
        EXPECT_EQ(navigation.manager.obstacles.items(), (std::vector<NavMeshObstacle*>{&obstacle}));
    }
    EXPECT_TRUE(navigation.manager.agents.empty());
    EXPECT_TRUE(navigation.manager.obstacles.empty());
}

// Sources are kept in a list, while for listeners there is a single place that the newest takes
// over.
TEST(ComponentsTest, audioComponentsRegisterWhenThereIsAnAudioManager)
{
    // The editor has none: the components are plain data holders then.
    {
        // Made and destroyed while the engine's pointer is null, so both constructors and both
        // destructors have to check it.
        AudioSource source(nullptr);
        AudioListener listener(nullptr);
    }
    InstalledManager<AudioManager> audio(engine.audioManager);
    AudioSource source(nullptr);
    EXPECT_EQ(audio.manager.sources, (std::vector<AudioSource*>{&source}));
    // Held by pointer so that the test can pick the order of destruction; local objects would go
    // in the reverse order of construction.
    auto first = std::make_unique<AudioListener>(nullptr);
    auto second = std::make_unique<AudioListener>(nullptr);
    EXPECT_EQ(audio.manager.listener, second.get()); // the last one constructed listens
    // The older listener goes first and must not clear the place, as it no longer holds it. A
    // destructor that reset the pointer without comparing would silence `second`.
    first.reset();
    EXPECT_EQ(audio.manager.listener, second.get());
    // The current listener does clear the place when it goes, so the manager keeps no pointer to a
    // destroyed object.
    second.reset();
    EXPECT_EQ(audio.manager.listener, nullptr);
}
}

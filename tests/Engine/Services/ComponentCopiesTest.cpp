/*
 * Checks that Engine::copyComponent puts an equal but separate component on another node. A table
 * holds, for each component class, a function that builds a source and one that checks the copy; a
 * single test runs every entry through the fixture's copyOf, once enabled and once disabled.
 * Values that belong to the running source, such as a playing flag or a reference into the
 * navigation system, must not come along. Further tests cover registration with the managers, the
 * default clip of an animation list, and types that cannot be copied. Source and target have to be
 * emptied between rounds, because copyOf expects to find exactly one component on the target.
 */
#include "Engine/Components/AnimationList.h"
#include "Engine/Components/AudioListener.h"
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
#include "Engine/OgreExtensions/GameObject.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreSceneManager.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
class ComponentCopiesTest : public ::testing::Test
{
protected:
    // Both nodes start without components. They hang directly below the scene root, so neither is
    // a child of the other.
    void SetUp() override
    {
        ASSERT_TRUE(host.start()) << host.error;
        root = engine.sceneManager->getRootSceneNode();
        source = asGameObject(root->createChildSceneNode("Source"));
        target = asGameObject(root->createChildSceneNode("Target"));
    }

    // Copies the only component of the source onto the target and hands back the copy.
    template <class T> T* copyOf(T* original)
    {
        // The original is added to its node first, then copied. The target must be empty on entry,
        // or the size check fails. Returns null when nothing was copied or when the copy is of
        // another class, so callers check the result before using it.
        source->addComponent(original);
        engine.copyComponent(original, target);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return a pointer. The test for an empty list below then keeps back() from being called
        // on nothing.
        EXPECT_EQ(target->components.size(), 1u);
        if (target->components.empty())
            return nullptr;
        // The target must hold a new object whose parent is the target. Sharing the original's
        // pointer, or copying its parent along, would fail here.
        EXPECT_NE(target->components.back(), original);
        EXPECT_EQ(target->components.back()->parent, target);
        return dynamic_cast<T*>(target->components.back());
    }

    // Declared before host, whose constructor takes the folder's path, and so destroyed after it.
    TempFolder project{"component-copies"};
    EngineTestHost host{project.path()};
    Ogre::SceneNode* root = nullptr;
    GameObject* source = nullptr;
    GameObject* target = nullptr;
};

// Not the identity, so a rotation lost in the copy shows. The checks compare it exactly, which
// means a copy has to take the quaternion over unchanged; a detour through angles could fail by
// rounding.
const Ogre::Quaternion QUARTER_TURN(Ogre::Degree(90), Ogre::Vector3::UNIT_Z);

// One case per component class: a source with every saved setting away from its default, and the check that
// the copy holds the same values.
struct CopyCase
{
    // Also the expected result of getComponentTypeName, so it has to match that text and not the
    // C++ class: RigidBody reports Rigidbody and AnimationList reports Animation.
    std::string name;
    // Only builds the component; copyOf adds it to the node. It runs twice for each entry, so it
    // has to create a new component every time.
    std::function<Ogre::Component*(GameObject*)> makeSource;
    // Returns void so that ASSERT can be used inside. A failed ASSERT ends this check only, and
    // the loop still removes both components and goes on to the next round.
    std::function<void(Ogre::Component*)> check;
};

// The list is written by hand: a new component class, or a new setting on an old one, is covered
// only once it is added here. Within an entry, fields of the same type mostly get different
// values, so that one copied into another's place is noticed.
std::vector<CopyCase> copyCases()
{
    return {
        {"AudioSource",
         [](GameObject* node)
         {
             auto* c = new AudioSource(node);
             c->setFileName("Sounds/Engine.ogg");
             c->fileGuid = "guid-engine-ogg";
             c->playOnStart = true;
             c->setLoop(true);
             c->setVolume(0.3f);
             c->setMinDistance(2.75f);
             c->setMaxDistance(75.0f);
             c->setIs2D(true);
             return c;
         },
         [](Ogre::Component* copy)
         {
             auto* c = dynamic_cast<AudioSource*>(copy);
             ASSERT_NE(c, nullptr);
             EXPECT_EQ(c->fileName, "Sounds/Engine.ogg");
             EXPECT_EQ(c->fileGuid, "guid-engine-ogg");
             EXPECT_TRUE(c->playOnStart);
             EXPECT_TRUE(c->loop);
             EXPECT_FLOAT_EQ(c->volume, 0.3f);
             EXPECT_FLOAT_EQ(c->minDistance, 2.75f);
             EXPECT_FLOAT_EQ(c->maxDistance, 75.0f);
             EXPECT_TRUE(c->is2D);
             // Playing is a running state and not a setting. The copy starts silent even though
             // playOnStart is true.
             EXPECT_FALSE(c->playing);
         }},
        {"AudioListener",
         [](GameObject* node)
         {
             auto* c = new AudioListener(node);
             c->setVolume(0.4f);
             return c;
         },
         [](Ogre::Component* copy)
         {
             auto* c = dynamic_cast<AudioListener*>(copy);
             ASSERT_NE(c, nullptr);
             EXPECT_FLOAT_EQ(c->volume, 0.4f);
         }},
        {"Rigidbody",
         [](GameObject* node)
         {
             auto* c = new RigidBody(node);
             c->setMass(12.5f);
             // An uneven pattern on purpose: x and z for position, y for rotation. Swapped axes,
             // or position flags copied into the rotation flags, would break one of the six checks
             // below.
             c->setFreezePositionX(true);
             c->setFreezePositionZ(true);
             c->setFreezeRotationY(true);
             c->setIsKinematic(true);
             c->isStatic = true;
             c->useOwnGravity = true;
             c->setGravity(Ogre::Vector3(0, -3, 1));
             c->setFriction(0.2f);
             c->setBounciness(0.5f);
             c->setLinearDamping(0.1f);
             c->setAngularDamping(0.7f);
             return c;
         },
         [](Ogre::Component* copy)
         {
             auto* c = dynamic_cast<RigidBody*>(copy);
             ASSERT_NE(c, nullptr);
             EXPECT_FLOAT_EQ(c->getMass(), 12.5f);
             EXPECT_TRUE(c->freezePositionX);
             EXPECT_FALSE(c->freezePositionY);
             EXPECT_TRUE(c->freezePositionZ);
             EXPECT_FALSE(c->freezeRotationX);
             EXPECT_TRUE(c->freezeRotationY);
             EXPECT_FALSE(c->freezeRotationZ);
             EXPECT_TRUE(c->isKinematic);
             EXPECT_TRUE(c->isStatic);
             EXPECT_TRUE(c->useOwnGravity);
             EXPECT_EQ(c->gravity, Ogre::Vector3(0, -3, 1));
             EXPECT_FLOAT_EQ(c->friction, 0.2f);
             EXPECT_FLOAT_EQ(c->bounciness, 0.5f);
             EXPECT_FLOAT_EQ(c->linearDamping, 0.1f);
             EXPECT_FLOAT_EQ(c->angularDamping, 0.7f);
             // The source's settings carry over, but the copy must still count as not set up.
             EXPECT_FALSE(c->initialized);
         }},
        {"MeshCollider",
         [](GameObject* node)
         {
             // Neither node has a mesh in this case; only the settings are compared.
             auto* c = new MeshCollider(node);
             c->setConvex(true);
             c->setIsTrigger(true);
             c->setOffset(Ogre::Vector3(0, 0.5f, 0));
             c->setRotation(QUARTER_TURN);
             return c;
         },
         [](Ogre::Component* copy)
         {
             auto* c = dynamic_cast<MeshCollider*>(copy);
             ASSERT_NE(c, nullptr);
             EXPECT_TRUE(c->convex);
             EXPECT_TRUE(c->isTrigger);
             EXPECT_EQ(c->offset, Ogre::Vector3(0, 0.5f, 0));
             EXPECT_EQ(c->rotation, QUARTER_TURN);
         }},
        {"CapsuleCollider",
         [](GameObject* node)
         {
             auto* c = new CapsuleCollider(node);
             c->setHeight(3.0f);
             c->setRadius(0.25f);
             c->setOffset(Ogre::Vector3(1, 2, 3));
             c->setRotation(QUARTER_TURN);
             c->setIsTrigger(true);
             return c;
         },
         [](Ogre::Component* copy)
         {
             auto* c = dynamic_cast<CapsuleCollider*>(copy);
             ASSERT_NE(c, nullptr);
             EXPECT_FLOAT_EQ(c->height, 3.0f);
             EXPECT_FLOAT_EQ(c->radius, 0.25f);
             EXPECT_EQ(c->offset, Ogre::Vector3(1, 2, 3));
             EXPECT_EQ(c->rotation, QUARTER_TURN);
             EXPECT_TRUE(c->isTrigger);
         }},
        {"BoxCollider",
         [](GameObject* node)
         {
             auto* c = new BoxCollider(node);
             // Three different lengths, so that two swapped axes would show.
             c->setSize(Ogre::Vector3(2, 3, 4));
             c->setOffset(Ogre::Vector3(-1, 0, 1));
             c->setRotation(QUARTER_TURN);
             return c;
         },
         [](Ogre::Component* copy)
         {
             auto* c = dynamic_cast<BoxCollider*>(copy);
             ASSERT_NE(c, nullptr);
             EXPECT_EQ(c->size, Ogre::Vector3(2, 3, 4));
             EXPECT_EQ(c->offset, Ogre::Vector3(-1, 0, 1));
             EXPECT_EQ(c->rotation, QUARTER_TURN);
             // The one collider entry that leaves the trigger flag alone: a copy must not switch
             // it on. The other three set it and expect true.
             EXPECT_FALSE(c->isTrigger);
         }},
        {"SphereCollider",
         [](GameObject* node)
         {
             auto* c = new SphereCollider(node);
             c->setRadius(4.5f);
             c->setOffset(Ogre::Vector3(0, 1, 0));
             c->setRotation(QUARTER_TURN);
             c->setIsTrigger(true);
             return c;
         },
         [](Ogre::Component* copy)
         {
             auto* c = dynamic_cast<SphereCollider*>(copy);
             ASSERT_NE(c, nullptr);
             EXPECT_FLOAT_EQ(c->radius, 4.5f);
             EXPECT_EQ(c->offset, Ogre::Vector3(0, 1, 0));
             EXPECT_EQ(c->rotation, QUARTER_TURN); // saved with the scene, so kept
             EXPECT_TRUE(c->isTrigger);
         }},
        {"SkeletonBone",
         [](GameObject* node)
         {
             auto* c = new SkeletonBone(node);
             // The bind pose and the initial pose have the same kinds of fields, so each pair gets
             // different values: (1, 2, 3) against (4, 5, 6), scale 2 against 3, and a quarter
             // turn against its inverse. A copy that crosses the two poses fails.
             c->bindPosition = Ogre::Vector3(1, 2, 3);
             c->initialPosition = Ogre::Vector3(4, 5, 6);
             c->bindScale = Ogre::Vector3(2, 2, 2);
             c->initialScale = Ogre::Vector3(3, 3, 3);
             c->bindOrientation = QUARTER_TURN;
             c->initialOrientation = QUARTER_TURN.Inverse();
             c->boneIndex = 7;
             c->boneName = "Spine";
             c->modelFileName = "Models/Hero.fbx";
             c->modelGuid = "guid-hero";
             c->setRootNodeName("Object_3");
             c->isRoot = true;
             return c;
         },
         [](Ogre::Component* copy)
         {
             auto* c = dynamic_cast<SkeletonBone*>(copy);
             ASSERT_NE(c, nullptr);
             EXPECT_EQ(c->bindPosition, Ogre::Vector3(1, 2, 3));
             EXPECT_EQ(c->initialPosition, Ogre::Vector3(4, 5, 6));
             EXPECT_EQ(c->bindScale, Ogre::Vector3(2, 2, 2));
             EXPECT_EQ(c->initialScale, Ogre::Vector3(3, 3, 3));
             EXPECT_EQ(c->bindOrientation, QUARTER_TURN);
             EXPECT_EQ(c->initialOrientation, QUARTER_TURN.Inverse());
             EXPECT_EQ(c->boneIndex, 7);
             EXPECT_EQ(c->boneName, "Spine");
             EXPECT_EQ(c->modelFileName, "Models/Hero.fbx");
             // The model is not loaded here; the GUID link survives anyway.
             EXPECT_EQ(c->modelGuid, "guid-hero");
             EXPECT_EQ(c->rootNodeName, "Object_3");
             EXPECT_TRUE(c->isRoot);
         }},
        {"Animation",
         [](GameObject* node)
         {
             auto* c = new AnimationList(node);
             c->fbxFileName = "Models/Hero.fbx";
             c->fbxGuid = "guid-hero";
             c->playAtStart = true;
             // The arguments are name, file, first frame, last frame, loop and speed, as the
             // checks below read them back: Walk runs from frame 10 to 40, looped, at speed 1.5.
             c->addAnimation("Walk", "Models/Hero.fbx", 10, 40, true, 1.5f);
             c->addAnimation("Run", "Models/Run.fbx", 0, 20, false, 2.0f);
             // addAnimation takes no GUID, so it is set on the entry that was just appended.
             c->animations.back().fbxGuid = "guid-run";
             // An index into animations: 1 is the second clip, Run. Being neither 0 nor negative,
             // it shows that the copy takes the value over and does not fall back to the first
             // clip.
             c->defaultAnimation = 1;
             return c;
         },
         [](Ogre::Component* copy)
         {
             auto* c = dynamic_cast<AnimationList*>(copy);
             ASSERT_NE(c, nullptr);
             EXPECT_EQ(c->fbxFileName, "Models/Hero.fbx");
             EXPECT_EQ(c->fbxGuid, "guid-hero");
             EXPECT_TRUE(c->playAtStart);
             EXPECT_EQ(c->defaultAnimation, 1);
             // ASSERT, since the lines below index into the list and would read past its end if a
             // clip were lost. The clips must also keep their order, as defaultAnimation refers to
             // them by position.
             ASSERT_EQ(c->animations.size(), 2u);
             EXPECT_EQ(c->animations[0].name, "Walk");
             EXPECT_EQ(c->animations[0].startFrame, 10);
             EXPECT_EQ(c->animations[0].endFrame, 40);
             EXPECT_TRUE(c->animations[0].loop);
             EXPECT_FLOAT_EQ(c->animations[0].speed, 1.5f);
             EXPECT_EQ(c->animations[1].name, "Run");
             EXPECT_EQ(c->animations[1].fbxFileName, "Models/Run.fbx");
             EXPECT_EQ(c->animations[1].fbxGuid, "guid-run");
             EXPECT_FALSE(c->animations[1].loop);
         }},
        {"HingeJoint",
         [](GameObject* node)
         {
             auto* c = new HingeJoint(node);
             c->anchor = Ogre::Vector3(1, 0, 0);
             // Length 2 on purpose: the copy has to keep the axis as it was set and not normalise
             // it.
             c->axis = Ogre::Vector3(0, 0, 2);
             c->connectedAnchor = Ogre::Vector3(0, 1, 0);
             // The connected object is kept by name. This test creates no node called Door, so the
             // name has to survive although there is nothing to connect to.
             c->setConnectedObjectName("Door");
             // Different sizes as well as different signs, so that swapped limits, or limits
             // mirrored around zero, would show.
             c->limitMin = -1.0f;
             c->limitMax = 0.5f;
             c->linkedBodiesCollision = false;
             return c;
         },
         [](Ogre::Component* copy)
         {
             auto* c = dynamic_cast<HingeJoint*>(copy);
             ASSERT_NE(c, nullptr);
             EXPECT_EQ(c->anchor, Ogre::Vector3(1, 0, 0));
             EXPECT_EQ(c->axis, Ogre::Vector3(0, 0, 2));
             EXPECT_EQ(c->connectedAnchor, Ogre::Vector3(0, 1, 0));
             EXPECT_EQ(c->getConnectedObjectName(), "Door");
             EXPECT_FLOAT_EQ(c->limitMin, -1.0f);
             EXPECT_FLOAT_EQ(c->limitMax, 0.5f);
             EXPECT_FALSE(c->linkedBodiesCollision);
         }},
        {"FixedJoint",
         [](GameObject* node)
         {
             auto* c = new FixedJoint(node);
             c->anchor = Ogre::Vector3(0, 2, 0);
             // The opposite of the anchor, so that copying one anchor into both fields fails.
             c->connectedAnchor = Ogre::Vector3(0, -2, 0);
             c->setConnectedObjectName("Wall");
             c->linkedBodiesCollision = false;
             return c;
         },
         [](Ogre::Component* copy)
         {
             auto* c = dynamic_cast<FixedJoint*>(copy);
             ASSERT_NE(c, nullptr);
             EXPECT_EQ(c->anchor, Ogre::Vector3(0, 2, 0));
             EXPECT_EQ(c->connectedAnchor, Ogre::Vector3(0, -2, 0));
             EXPECT_EQ(c->getConnectedObjectName(), "Wall");
             EXPECT_FALSE(c->linkedBodiesCollision);
         }},
        {"CharacterJoint",
         [](GameObject* node)
         {
             auto* c = new CharacterJoint(node);
             c->anchor = Ogre::Vector3(0.5f, 0, 0);
             c->connectedAnchor = Ogre::Vector3(2, 0, 0);
             c->setConnectedObjectName("Pelvis");
             // Here the limits are vectors with a different value for each axis, unlike the two
             // plain numbers of the hinge joint.
             c->limitMin = Ogre::Vector3(-1, -0.5f, -0.25f);
             c->limitMax = Ogre::Vector3(1, 0.5f, 0.25f);
             // Neither vector matches the other or the limits, so each must arrive in its own
             // field.
             c->spareVector1 = Ogre::Vector3(2, 3, 4);
             c->spareVector2 = Ogre::Vector3(5, 6, 7);
             c->linkedBodiesCollision = false;
             return c;
         },
         [](Ogre::Component* copy)
         {
             auto* c = dynamic_cast<CharacterJoint*>(copy);
             ASSERT_NE(c, nullptr);
             EXPECT_EQ(c->anchor, Ogre::Vector3(0.5f, 0, 0));
             EXPECT_EQ(c->connectedAnchor, Ogre::Vector3(2, 0, 0));
             EXPECT_EQ(c->getConnectedObjectName(), "Pelvis");
             EXPECT_EQ(c->limitMin, Ogre::Vector3(-1, -0.5f, -0.25f));
             EXPECT_EQ(c->limitMax, Ogre::Vector3(1, 0.5f, 0.25f));
             EXPECT_EQ(c->spareVector1, Ogre::Vector3(2, 3, 4));
             EXPECT_EQ(c->spareVector2, Ogre::Vector3(5, 6, 7));
             EXPECT_FALSE(c->linkedBodiesCollision);
         }},
        {"NavMeshAgent",
         [](GameObject* node)
         {
             auto* c = new NavMeshAgent(node);
             c->setAcceleration(4.0f);
             c->setHeight(1.5f);
             c->setRadius(0.3f);
             c->setRotationSpeed(50.0f);
             c->setSpeed(7.0f);
             // Set and read back through the accessors, while the other agent settings are read
             // from their fields.
             c->setTargetPosition(Ogre::Vector3(10, 0, -4));
             return c;
         },
         [](Ogre::Component* copy)
         {
             auto* c = dynamic_cast<NavMeshAgent*>(copy);
             ASSERT_NE(c, nullptr);
             EXPECT_FLOAT_EQ(c->acceleration, 4.0f);
             EXPECT_FLOAT_EQ(c->height, 1.5f);
             EXPECT_FLOAT_EQ(c->radius, 0.3f);
             EXPECT_FLOAT_EQ(c->rotationSpeed, 50.0f);
             EXPECT_FLOAT_EQ(c->speed, 7.0f);
             EXPECT_EQ(c->getTargetPosition(), Ogre::Vector3(10, 0, -4));
         }},
        {"NavMeshObstacle",
         [](GameObject* node)
         {
             auto* c = new NavMeshObstacle(node);
             c->size = Ogre::Vector3(1, 2, 1);
             c->offset = Ogre::Vector3(0, 1, 0);
             c->obstacleRef = 42; // the source's place in the tile cache, not the copy's
             return c;
         },
         [](Ogre::Component* copy)
         {
             auto* c = dynamic_cast<NavMeshObstacle*>(copy);
             ASSERT_NE(c, nullptr);
             EXPECT_EQ(c->size, Ogre::Vector3(1, 2, 1));
             EXPECT_EQ(c->offset, Ogre::Vector3(0, 1, 0));
             // Zero is the value for a copy that has no obstacle of its own yet. Taking over 42
             // would leave two components referring to the same obstacle.
             EXPECT_EQ(c->obstacleRef, 0u);
         }},
        {"Vehicle",
         [](GameObject* node)
         {
             auto* c = new Vehicle(node);
             // Neither unit length nor along one axis, so a copy that normalises it or rebuilds it
             // from a single axis would fail.
             c->axis = Ogre::Vector3(2, 0, 1);
             c->invertForward = true;
             c->tuning.suspensionStiffness = 7.0f;
             c->tuning.maxSuspensionTravel = 250.0f;
             c->tuning.maxSuspensionForce = 9000.0f;
             // Three wheels that differ in name, radius (0.3, 1.3, 2.3) and connection point (x =
             // 0, 1, 2), with only the first marked as a front wheel. Lost, repeated or reordered
             // wheels therefore show up in the checks.
             for (int index = 0; index < 3; ++index)
             {
                 WheelInfo wheel;
                 wheel.connectedObjectName = "Wheel" + std::to_string(index);
                 wheel.radius = 0.3f + index;
                 wheel.width = 0.2f;
                 wheel.suspensionStiffness = 30.0f;
                 wheel.suspensionDamping = 3.0f;
                 wheel.suspensionCompression = 5.0f;
                 wheel.suspensionRestLength = 0.4f;
                 wheel.friction = 800.0f;
                 wheel.rollInfluence = 0.2f;
                 wheel.direction = Ogre::Vector3(0, 0, -1);
                 wheel.axle = Ogre::Vector3(0, 1, 0);
                 wheel.connectionPoint = Ogre::Vector3(float(index), -0.5f, 2);
                 wheel.isFrontWheel = index == 0;
                 wheel.bulletWheel = reinterpret_cast<btWheelInfo*>(&c->wheels); // a stand-in, never followed
                 c->wheels.push_back(wheel);
             }
             return c;
         },
         [](Ogre::Component* copy)
         {
             auto* c = dynamic_cast<Vehicle*>(copy);
             ASSERT_NE(c, nullptr);
             EXPECT_EQ(c->axis, Ogre::Vector3(2, 0, 1));
             EXPECT_TRUE(c->invertForward);
             EXPECT_FLOAT_EQ(c->tuning.suspensionStiffness, 7.0f);
             // The source leaves this one alone, so the copy must hold the default 0.83 next to
             // the three values that were changed.
             EXPECT_FLOAT_EQ(c->tuning.suspensionCompression, 0.83f);
             EXPECT_FLOAT_EQ(c->tuning.maxSuspensionTravel, 250.0f);
             EXPECT_FLOAT_EQ(c->tuning.maxSuspensionForce, 9000.0f);
             // ASSERT for the same reason as with the clips: the loop below indexes three wheels.
             ASSERT_EQ(c->wheels.size(), 3u);
             for (int index = 0; index < 3; ++index)
             {
                 const WheelInfo& wheel = c->wheels[size_t(index)];
                 EXPECT_EQ(wheel.connectedObjectName, "Wheel" + std::to_string(index));
                 // The same expression as in the source, so both sides round alike.
                 EXPECT_FLOAT_EQ(wheel.radius, 0.3f + index);
                 EXPECT_FLOAT_EQ(wheel.width, 0.2f);
                 EXPECT_FLOAT_EQ(wheel.suspensionStiffness, 30.0f);
                 EXPECT_FLOAT_EQ(wheel.suspensionDamping, 3.0f);
                 EXPECT_FLOAT_EQ(wheel.suspensionCompression, 5.0f);
                 EXPECT_FLOAT_EQ(wheel.suspensionRestLength, 0.4f);
                 EXPECT_FLOAT_EQ(wheel.friction, 800.0f);
                 EXPECT_FLOAT_EQ(wheel.rollInfluence, 0.2f);
                 EXPECT_EQ(wheel.direction, Ogre::Vector3(0, 0, -1));
                 EXPECT_EQ(wheel.axle, Ogre::Vector3(0, 1, 0));
                 EXPECT_EQ(wheel.connectionPoint, Ogre::Vector3(float(index), -0.5f, 2));
                 EXPECT_EQ(wheel.isFrontWheel, index == 0);
                 // The pointer refers to the source's own wheel, so the copy must start with null
                 // instead of sharing it.
                 EXPECT_EQ(wheel.bulletWheel, nullptr);
             }
         }},
    };
}

TEST_F(ComponentCopiesTest, everySavedSettingOfEveryComponentSurvivesTheCopy)
{
    for (const CopyCase& entry : copyCases())
    {
        SCOPED_TRACE(entry.name);
        // Both states are needed: with enabled components alone, a copy that ignored the flag and
        // always came out enabled would pass.
        for (bool enabled : {true, false})
        {
            // A new source for each round, as the previous one has been removed from the node by
            // then.
            Ogre::Component* original = entry.makeSource(source);
            // Set before copyOf runs, so the flag has to travel with the copy.
            original->setEnabled(enabled);
            Ogre::Component* copy = copyOf(original);
            // Null here means that nothing was copied or that the class is wrong; the whole test
            // stops, since the lines below use the pointer.
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(copy->getComponentTypeName(), entry.name);
            EXPECT_EQ(copy->enabled, enabled);
            entry.check(copy);
            // Empties both nodes for the next round. Otherwise copyOf would find two components on
            // the target, and its size check would fail. Neither pointer is used after this.
            source->removeComponent(original);
            target->removeComponent(copy);
        }
    }
}

TEST_F(ComponentCopiesTest, copiesRegisterWithTheirManagersLikeNewComponents)
{
    // Counted first, so the checks hold whatever number of bodies the manager starts with.
    const size_t bodies = engine.physicsManager->rigidBodies.size();
    RigidBody* copy = copyOf(new RigidBody(source));
    // Two more than before: the source's body and its copy. The copy registered last, so it is at
    // the back of the list.
    ASSERT_EQ(engine.physicsManager->rigidBodies.size(), bodies + 2);
    EXPECT_EQ(engine.physicsManager->rigidBodies.items().back(), copy);

    target->removeComponent(copy);
    // Removing the copy takes its entry out of the manager again and leaves the source's body
    // registered.
    EXPECT_EQ(engine.physicsManager->rigidBodies.size(), bodies + 1);
    NavMeshObstacle* obstacle = new NavMeshObstacle(source);
    source->addComponent(obstacle);
    // The target was emptied above, so its last component is this copy. It must also be the
    // manager's newest obstacle, after the source's own.
    engine.copyComponent(obstacle, target);
    EXPECT_EQ(engine.navigationManager->obstacles.items().back(), target->components.back());
}

TEST_F(ComponentCopiesTest, aNegativeDefaultClipBecomesTheFirstOnceTheCopyHasAClip)
{
    auto* list = new AnimationList(source);
    list->addAnimation("Idle", "Models/Hero.fbx", 0, 10, true, 1.0f);
    // Set after the clip was added, so the list really holds one clip together with a default of
    // -1.
    list->defaultAnimation = -1;
    AnimationList* copy = copyOf(list);
    ASSERT_NE(copy, nullptr);
    // The copy is not field by field in this case: -1 becomes 0, the index of Idle.
    EXPECT_EQ(copy->defaultAnimation, 0);

    // The other half of the rule: a list without clips has no first clip to point to, so its -1
    // stays.
    auto* empty = new AnimationList(target);
    empty->defaultAnimation = -1;
    GameObject* other = asGameObject(root->createChildSceneNode("Other"));
    other->addComponent(empty);
    // The source already holds the first list, so the copy is appended behind it and back() picks
    // the new one.
    engine.copyComponent(empty, source);
    EXPECT_EQ(static_cast<AnimationList*>(source->components.back())->defaultAnimation, -1);
}

// A component without a copy (the base class, or a type from elsewhere) leaves the target unchanged.
class UnknownComponent : public Ogre::Component
{
public:
    explicit UnknownComponent(Ogre::SceneNode* node) : Ogre::Component(node, nullptr) {}
    // A name that none of the copied component types above reports, so it matches no known type.
    std::string getComponentTypeName() override { return "Terrain"; }
};

TEST_F(ComponentCopiesTest, componentsOfOtherTypesAreNotCopied)
{
    source->addComponent(new UnknownComponent(source));
    source->addComponent(new Ogre::Component(source, nullptr));
    // The loop walks the source's list while the copies would go into the target's, so the
    // iteration is not disturbed even if something were copied.
    for (Ogre::Component* component : source->components)
        engine.copyComponent(component, target);
    // Covers both calls at once: neither the unknown type nor the plain base class may add
    // anything, not even an empty component.
    EXPECT_TRUE(target->components.empty());
}
}

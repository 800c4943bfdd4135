/*
 * Drives RagdollBuilder against a skeleton in a live editor session, from filling its slots
 * through validate and createRagdoll to the components found on the bones. Expected masses,
 * shapes, anchors and limits are written out as numbers, and repeated creates, a reopened scene,
 * invalid slots and a deleted bone are covered as well. The later tests start the built ragdoll in
 * runtime mode and read the Bullet world directly, so they depend on the ragdoll being created
 * first, the mode switched next and the components started last. The fixture's bone list is
 * indexed by slot number throughout.
 */
#include "Editor/SceneTools/SceneFixtures.h"
#include "Support/Editor/EditorSession.h"

#include "Editor/SceneTools/RagdollBuilder.h"
#include "Engine/Components/BoxCollider.h"
#include "Engine/Components/CapsuleCollider.h"
#include "Engine/Components/CharacterJoint.h"
#include "Engine/Components/MeshCollider.h"
#include "Engine/Components/PhysicsManager.h"
#include "Engine/Components/RigidBody.h"
#include "Engine/Components/SphereCollider.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scene/SceneSerializer.h"
#include "Engine/Services/Engine.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace
{
// Starts an editor session and a skeleton for each test. Slots are filled by node name, while the
// checks go through the bones' own component lists, so they see what is really attached rather
// than what the builder remembers.
class RagdollBuilderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The session has to be running before the engine's scene manager is read. If the start
        // fails, the assertion leaves SetUp and googletest skips the test body.
        ASSERT_TRUE(editor.start());
        scene = engine.sceneManager;
        bones = makeSkeleton(scene);
    }

    void fillSlots()
    {
        // Relies on bones being in slot order: the node at index n is the one meant for slot n.
        for (int slot = 0; slot < RagdollBuilder::SlotCount; ++slot)
            ASSERT_TRUE(builder.setSlot(slot, bones[size_t(slot)]->getName()));
    }

    // Collects the components of one type on a slot's bone in the order of the bone's list. The
    // dynamic_cast also accepts derived types, and the list order matters to the test that expects
    // the user's joint in front.
    template <class T> std::vector<T*> components(int slot) const
    {
        std::vector<T*> found;
        for (Ogre::Component* component : asGameObject(bones[size_t(slot)])->components)
            if (auto* typed = dynamic_cast<T*>(component))
                found.push_back(typed);
        return found;
    }

    // Reports a failure unless the bone has exactly one component of the type, then still returns
    // the first one found, or null if there is none. It uses EXPECT because googletest's ASSERT
    // macros only work in functions that return void.
    template <class T> T* only(int slot) const
    {
        const std::vector<T*> found = components<T>(slot);
        EXPECT_EQ(1u, found.size()) << RagdollBuilder::slotLabel(slot);
        return found.empty() ? nullptr : found.front();
    }

    // Counts components of every type on the bones, the user's included, but nothing on nodes
    // outside the skeleton. Comparing two counts therefore shows whether a create added or left
    // behind anything.
    size_t countComponents() const
    {
        size_t count = 0;
        for (Ogre::SceneNode* bone : bones)
            count += asGameObject(bone)->components.size();
        return count;
    }

    // Members are destroyed in reverse order, so the builder goes before the session whose nodes
    // it was given; keep the session first.
    EditorSession editor;
    Ogre::SceneManager* scene = nullptr;
    std::vector<Ogre::SceneNode*> bones;
    RagdollBuilder builder;
};

// The joints hold their limits in radians, while the tests state them in degrees: -100 becomes
// about -1.745.
Ogre::Vector3 degrees(float x, float y, float z)
{
    return Ogre::Vector3(x, y, z) * (Ogre::Math::PI / 180.0f);
}
}

TEST_F(RagdollBuilderTest, theBonesShareTheTotalMassAndGetShapesAndJointsFromTheirPositions)
{
    fillSlots();
    ASSERT_EQ("", builder.validate());
    ASSERT_TRUE(builder.createRagdoll());

    using S = RagdollBuilder;
    // The table amounts to weights of 2.5 for the pelvis and the spine, 1.5 for each of the four
    // leg bones and 1 for each arm bone and the head. They add up to 16, so one share of 70 is
    // 4.375, a leg bone gets 6.5625 and the pelvis 10.9375.
    const struct
    {
        int slot;
        float mass; // kilograms of 70
    } masses[] = {{S::Pelvis, 10.9375f},   {S::LeftHip, 6.5625f},      {S::LeftKnee, 6.5625f}, {S::RightHip, 6.5625f},
                  {S::RightKnee, 6.5625f}, {S::LeftArm, 4.375f},       {S::LeftElbow, 4.375f}, {S::RightArm, 4.375f},
                  {S::RightElbow, 4.375f}, {S::MiddleSpine, 10.9375f}, {S::Head, 4.375f}};
    float total = 0.0f;
    for (const auto& entry : masses)
    {
        SCOPED_TRACE(S::slotLabel(entry.slot));
        RigidBody* body = only<RigidBody>(entry.slot);
        ASSERT_NE(nullptr, body);
        EXPECT_NEAR(entry.mass, body->getMass(), 1e-4f);
        total += body->getMass();
    }
    EXPECT_NEAR(70.0f, total, 1e-3f);
    // The pelvis is the root of the records, so the mass of its subtree has to be the whole total.
    EXPECT_NEAR(70.0f, builder.pelvisRecord->subtreeMass, 1e-3f);

    // The cosine and the sine of 45 degrees, which a quaternion needs for a quarter turn. With w
    // first, {half, 0, half, 0} turns 90 degrees about Y and {half, half, 0, 0} turns 90 degrees
    // about X.
    const float half = std::sqrt(0.5f);
    const struct
    {
        int slot;
        Ogre::Vector3 offset;
        float height, radius;
        Ogre::Quaternion rotation;
    } capsules[] = {
        // One child record: the knee at (0, -0.4, 0.05) gives the Y axis and the length -0.4.
        {S::LeftHip, {0.0f, -0.2f, 0.0f}, 0.168f, 0.076f, {half, 0.0f, half, 0.0f}},
        // No child record: the direction from the hip, sized by the unit box the bounds start with.
        {S::LeftKnee, {0.0f, -0.5f, 0.0f}, 0.42f, 0.2f, {half, 0.0f, half, 0.0f}},
        {S::LeftArm, {-0.15f, 0.0f, 0.0f}, 0.126f, 0.075f, {half, half, 0.0f, 0.0f}},
        {S::LeftElbow, {-0.5f, 0.0f, 0.0f}, 0.42f, 0.15f, {half, half, 0.0f, 0.0f}},
        {S::RightElbow, {0.5f, 0.0f, 0.0f}, 0.42f, 0.15f, {half, half, 0.0f, 0.0f}},
    };
    // In each row the offset is half the bone's length and the height is 0.42 of it. For the left
    // hip, a length of 0.4 gives the offset 0.2 and the height 0.168; for the left arm, 0.3 gives
    // 0.15 and 0.126.
    for (const auto& entry : capsules)
    {
        SCOPED_TRACE(S::slotLabel(entry.slot));
        CapsuleCollider* capsule = only<CapsuleCollider>(entry.slot);
        ASSERT_NE(nullptr, capsule);
        EXPECT_TRUE(capsule->offset.positionEquals(entry.offset, 1e-5f)) << capsule->offset;
        EXPECT_NEAR(entry.height, capsule->height, 1e-5f);
        EXPECT_NEAR(entry.radius, capsule->radius, 1e-5f);
        // Compares component by component, so the sign counts too: the negated quaternion is the
        // same rotation but would fail here.
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(entry.rotation[i], capsule->rotation[i], 1e-6f) << capsule->rotation;
    }

    // The torso boxes from the unit box, halved on one side and cut at the middle spine.
    BoxCollider* pelvisBox = only<BoxCollider>(S::Pelvis);
    ASSERT_NE(nullptr, pelvisBox);
    EXPECT_TRUE(pelvisBox->offset.positionEquals(Ogre::Vector3(0.0f, -0.35f, 0.0f), 1e-5f)) << pelvisBox->offset;
    EXPECT_TRUE(pelvisBox->size.positionEquals(Ogre::Vector3(0.4f, 0.52f, 0.8f), 1e-5f)) << pelvisBox->size;
    BoxCollider* spineBox = only<BoxCollider>(S::MiddleSpine);
    ASSERT_NE(nullptr, spineBox);
    EXPECT_TRUE(spineBox->offset.positionEquals(Ogre::Vector3(0.0f, 0.5f, 0.0f), 1e-5f)) << spineBox->offset;
    EXPECT_TRUE(spineBox->size.positionEquals(Ogre::Vector3(0.4f, 0.4f, 0.8f), 1e-5f)) << spineBox->size;

    // The head's sphere: a quarter of the arms' distance, moved away from the pelvis.
    SphereCollider* head = only<SphereCollider>(S::Head);
    ASSERT_NE(nullptr, head);
    // The arms are 0.4 apart, which gives the radius 0.1; the centre then moves up by the same
    // 0.1, so the sphere's lowest point lies at the bone's origin.
    EXPECT_NEAR(0.1f, head->radius, 1e-5f);
    EXPECT_TRUE(head->offset.positionEquals(Ogre::Vector3(0.0f, 0.1f, 0.0f), 1e-5f)) << head->offset;

    // Every bone but the pelvis is tied to its parent bone by name, at its place in the parent's frame.
    EXPECT_TRUE(components<CharacterJoint>(S::Pelvis).empty());
    CharacterJoint* knee = only<CharacterJoint>(S::LeftKnee);
    ASSERT_NE(nullptr, knee);
    EXPECT_EQ("LeftHip", knee->getConnectedObjectName());
    EXPECT_TRUE(knee->connectedAnchor.positionEquals(Ogre::Vector3(0.0f, -0.4f, 0.05f), 1e-5f));
    // A zero anchor puts the pivot at the bone's own origin, which is the same point as the
    // connected anchor seen from the parent.
    EXPECT_EQ(Ogre::Vector3::ZERO, knee->anchor);
    EXPECT_FALSE(knee->linkedBodiesCollision);
    EXPECT_TRUE(knee->limitMin.positionEquals(degrees(0, 0, -100)));
    CharacterJoint* leftElbow = only<CharacterJoint>(S::LeftElbow);
    CharacterJoint* rightElbow = only<CharacterJoint>(S::RightElbow);
    ASSERT_TRUE(leftElbow && rightElbow);
    EXPECT_EQ("LeftArm", leftElbow->getConnectedObjectName());
    // The arms point in opposite directions along X, so the bend about Y is mirrored: -70 to 0 on
    // the left, 0 to 70 on the right. The range about Z is the same on both sides.
    EXPECT_TRUE(leftElbow->limitMin.positionEquals(degrees(0, -70, -5)));
    EXPECT_TRUE(leftElbow->limitMax.positionEquals(degrees(0, 0, 5)));
    EXPECT_TRUE(rightElbow->limitMin.positionEquals(degrees(0, 0, -5)));
    EXPECT_TRUE(rightElbow->limitMax.positionEquals(degrees(0, 70, 5)));
    EXPECT_EQ("MiddleSpine", only<CharacterJoint>(S::Head)->getConnectedObjectName());
    EXPECT_EQ("Pelvis", only<CharacterJoint>(S::LeftHip)->getConnectedObjectName());
}

TEST_F(RagdollBuilderTest, aSecondCreateReplacesWhatTheFirstMadeAndKeepsTheUsersComponents)
{
    using S = RagdollBuilder;
    // The user's own parts: a body on the pelvis, a box and a mesh collider on the hip, a joint from the head to a
    // node outside the skeleton and a body there.
    auto* usersBody = new RigidBody(bones[S::Pelvis]);
    // A mass the ragdoll would not give the pelvis, so the later check can tell that the user's
    // body was taken over and its mass overwritten.
    usersBody->setMass(3.0f);
    asGameObject(bones[S::Pelvis])->addComponent(usersBody);
    auto* usersBox = new BoxCollider(bones[S::LeftHip]);
    asGameObject(bones[S::LeftHip])->addComponent(usersBox);
    asGameObject(bones[S::LeftHip])->addComponent(new MeshCollider(bones[S::LeftHip]));
    Ogre::SceneNode* stranger = makeEmpty(scene, "Stranger");
    asGameObject(stranger)->addComponent(new RigidBody(stranger));
    auto* usersJoint = new CharacterJoint(bones[S::Head]);
    usersJoint->setConnectedObjectName("Stranger");
    asGameObject(bones[S::Head])->addComponent(usersJoint);

    fillSlots();
    ASSERT_TRUE(builder.createRagdoll());
    // The user removes one of the ragdoll's capsules; the next Create must not trip over it.
    CapsuleCollider* removed = only<CapsuleCollider>(S::RightKnee);
    asGameObject(bones[S::RightKnee])->removeComponent(removed);
    ASSERT_TRUE(builder.createRagdoll());

    // Compares pointers: the very body the user added must survive both creates, now with the
    // pelvis's share of the mass instead of 3.
    EXPECT_EQ(usersBody, only<RigidBody>(S::Pelvis));
    EXPECT_NEAR(10.9375f, usersBody->getMass(), 1e-4f);
    for (int slot = 0; slot < S::SlotCount; ++slot)
    {
        SCOPED_TRACE(S::slotLabel(slot));
        EXPECT_EQ(1u, components<RigidBody>(slot).size());
        // The head carries two joints, the user's to the stranger and the ragdoll's own. The
        // pelvis has none, being the root.
        EXPECT_EQ(slot == S::Pelvis ? 0u : slot == S::Head ? 2u : 1u, components<CharacterJoint>(slot).size());
    }
    EXPECT_EQ(1u, components<CapsuleCollider>(S::RightKnee).size());
    EXPECT_EQ(1u, components<CapsuleCollider>(S::LeftHip).size());
    // The user's box neither gets replaced nor stands in for the ragdoll's shape: the hip has this
    // one box and a capsule beside it.
    EXPECT_EQ(std::vector<BoxCollider*>{usersBox}, components<BoxCollider>(S::LeftHip));
    EXPECT_EQ(1u, components<MeshCollider>(S::LeftHip).size());
    EXPECT_EQ(1u, components<SphereCollider>(S::Head).size());
    // The user's joint was added before the first create, so it comes first in the list.
    EXPECT_EQ(usersJoint, components<CharacterJoint>(S::Head).front());
    EXPECT_EQ(1u, asGameObject(stranger)->components.size());
}

TEST_F(RagdollBuilderTest, aCreateAfterTheSceneWasReopenedReplacesWhatTheEarlierOneMade)
{
    using S = RagdollBuilder;
    fillSlots();
    ASSERT_TRUE(builder.createRagdoll());
    std::vector<std::string> names;
    // The names are copied before the load because the bones are looked up again by name after it.
    for (Ogre::SceneNode* bone : bones)
        names.push_back(bone->getName());
    const size_t made = countComponents();
    const std::string path = editor.project + "Assets/Ragdoll.scene";
    SceneSerializer().SaveScene(scene, path);
    ASSERT_TRUE(SceneSerializer().LoadScene(scene, path));
    for (size_t index = 0; index < bones.size(); ++index)
        bones[index] = scene->getSceneNode(names[index]);
    ASSERT_EQ(made, countComponents()) << "the reopened scene holds the ragdoll";

    // A builder of its own, as the window is after a restart of the editor.
    RagdollBuilder again;
    // This builder is told nothing but the slot names, so it has to find the earlier ragdoll's
    // parts from what is on the bones. If it did not, the count would grow beyond the first one.
    for (int slot = 0; slot < S::SlotCount; ++slot)
        ASSERT_TRUE(again.setSlot(slot, names[size_t(slot)]));
    ASSERT_TRUE(again.createRagdoll());
    EXPECT_EQ(made, countComponents());
    for (int slot = 0; slot < S::SlotCount; ++slot)
    {
        SCOPED_TRACE(S::slotLabel(slot));
        EXPECT_EQ(1u, components<RigidBody>(slot).size());
        EXPECT_EQ(slot == S::Pelvis ? 0u : 1u, components<CharacterJoint>(slot).size());
        // Summed over the three shape types, because which one a bone gets depends on its slot; a
        // leftover of any of them would make the sum 2.
        const size_t colliders = components<CapsuleCollider>(slot).size() + components<BoxCollider>(slot).size() +
                                 components<SphereCollider>(slot).size();
        EXPECT_EQ(1u, colliders);
    }
}

TEST_F(RagdollBuilderTest, theFirstProblemOfTheSlotsAndTheMassIsTold)
{
    using S = RagdollBuilder;
    const struct
    {
        const char* what;
        std::vector<int> emptySlots;
        int headTakes; // the slot whose node the head slot is also given; -1 for its own
        float totalMass;
        std::string message;
    } cases[] = {
        {"nothing assigned",
         {S::Pelvis, S::LeftHip, S::LeftKnee, S::RightHip, S::RightKnee, S::LeftArm, S::LeftElbow, S::RightArm,
          S::RightElbow, S::MiddleSpine, S::Head},
         -1,
         70.0f,
         "Pelvis has not been assigned yet.\n"},
        // A node twice is told before an empty slot, by the later record's name first.
        {"pelvis and head share a node",
         {S::LeftHip, S::LeftKnee, S::RightHip, S::RightKnee, S::LeftArm, S::LeftElbow, S::RightArm, S::RightElbow,
          S::MiddleSpine},
         S::Pelvis,
         70.0f,
         "Head and Pelvis\nmay not be assigned to the same bone."},
        // Records are named for the pair: the slot "Left Hip" is the record "Left Hips".
        {"left hip empty", {S::LeftHip}, -1, 70.0f, "Left Hips has not been assigned yet.\n"},
        {"all assigned", {}, -1, 70.0f, ""},
        {"no mass", {}, -1, 0.0f, "Total Mass must be greater than zero.\n"},
        {"negative mass", {}, -1, -5.0f, "Total Mass must be greater than zero.\n"},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        // One builder serves all the cases, so slots from the previous case have to be emptied and
        // the total mass set anew each time.
        builder.clearSlots();
        for (int slot = 0; slot < S::SlotCount; ++slot)
            if (std::find(entry.emptySlots.begin(), entry.emptySlots.end(), slot) == entry.emptySlots.end())
                builder.setSlot(
                    slot, bones[size_t(slot == S::Head && entry.headTakes >= 0 ? entry.headTakes : slot)]->getName());
        builder.totalMass = entry.totalMass;
        EXPECT_EQ(entry.message, builder.validate());
        // Create refuses to run on a problem and changes nothing.
        const size_t before = countComponents();
        EXPECT_EQ(entry.message.empty(), builder.createRagdoll());
        // Holds for a single valid case only. A second one would replace the first one's ragdoll
        // with an equal number of components, and the count would not change.
        EXPECT_EQ(entry.message.empty(), countComponents() != before);
    }
}

TEST_F(RagdollBuilderTest, aDeletedBoneEmptiesItsSlotAndNamesOfNoUsersNodeAreRefused)
{
    using S = RagdollBuilder;
    fillSlots();
    EXPECT_FALSE(builder.setSlot(S::Head, "NoSuchNode"));
    EXPECT_FALSE(builder.setSlot(S::Head, "EditorCamera"));
    EXPECT_FALSE(builder.setSlot(S::Head, ""));
    // A refused name leaves the slot as it was, rather than emptying it.
    EXPECT_EQ(bones[S::Head], builder.slotNode(S::Head));

    // The head goes (as Delete in the hierarchy does it) while it sits in its slot.
    engine.destroySceneNode(bones[S::Head]);
    // From here on the head's entry in bones points to a destroyed node, so helpers that walk the
    // bones must not be called.
    EXPECT_EQ(nullptr, builder.slotNode(S::Head));
    EXPECT_EQ("Head has not been assigned yet.\n", builder.validate());
    EXPECT_FALSE(builder.createRagdoll());
    // A node made later under the same name is not taken for the old one.
    makeEmpty(scene, "Head");
    // The slot follows the node it was given, not the name, so it stays empty until setSlot is
    // called again.
    EXPECT_EQ(nullptr, builder.slotNode(S::Head));
}

namespace
{
// The built ragdoll in the game's run mode, started as the runtime loader starts a scene and stepped at 60 Hz for a
// second, with nothing below it.
class RagdollRuntime : public RagdollBuilderTest
{
protected:
    // Builds the ragdoll while still in editor mode, then switches to runtime mode and starts the
    // components of the first bone and everything below it. The closing loop makes sure each slot
    // has its Bullet body, which the tests go on to use directly.
    void start()
    {
        fillSlots();
        ASSERT_TRUE(builder.createRagdoll());
        std::vector<Ogre::SceneNode*> nodes{bones.front()};
        Engine::collectChildNodes(bones.front(), nodes);
        std::vector<NodeEntry> entries;
        for (Ogre::SceneNode* node : nodes)
            entries.push_back({node, nullptr});
        engine.runMode = Engine::RuntimeMode;
        SceneSerializer().startComponents(entries, nullptr);
        for (int slot = 0; slot < RagdollBuilder::SlotCount; ++slot)
            ASSERT_NE(nullptr, only<RigidBody>(slot)->body)
                << RagdollBuilder::slotLabel(slot) << " has no body in the world";
    }
    // The engine is not part of the fixture, so the mode set by start would outlast the test.
    // TearDown also runs after a failed assertion.
    void TearDown() override { engine.runMode = Engine::EditorMode; }
    void fall()
    {
        // With zero substeps Bullet advances by exactly the time passed in, without its internal
        // clock or interpolation, so 60 calls make one second in 60 equal steps.
        for (int step = 0; step < 60; ++step)
            world()->stepSimulation(1.0f / 60.0f, 0);
    }
    btDiscreteDynamicsWorld* world() const { return engine.physicsManager->getWorld(); }
    // Reads the position from the Bullet body, not from the scene node, and gives zero if there is
    // no body.
    Ogre::Vector3 origin(int slot) const
    {
        RigidBody* body = only<RigidBody>(slot);
        const btVector3 at = body && body->body ? body->body->getWorldTransform().getOrigin() : btVector3(0, 0, 0);
        return Ogre::Vector3(at.x(), at.y(), at.z());
    }
    // How far apart the joint's frame lies on its two bodies; a joint that holds keeps it at zero.
    static float anchorGap(btTypedConstraint* joint)
    {
        auto* sixDof = dynamic_cast<btGeneric6DofConstraint*>(joint);
        // A constraint of another type has no such frames. The -1 is far enough from zero to fail
        // the check for closed joints.
        if (!sixDof)
            return -1.0f;
        // Each frame's origin is local to its body; the body's world transform brings both into
        // world space, where they can be compared.
        const btVector3 a = sixDof->getRigidBodyA().getWorldTransform() * sixDof->getFrameOffsetA().getOrigin();
        const btVector3 b = sixDof->getRigidBodyB().getWorldTransform() * sixDof->getFrameOffsetB().getOrigin();
        return float(a.distance(b));
    }
};
}

TEST_F(RagdollRuntime, theBodyFallsAsAWhole)
{
    start();
    using S = RagdollBuilder;
    const float pelvis = origin(S::Pelvis).y;
    const float head = origin(S::Head).y;
    fall();
    // One second of free fall is 4.9 units.
    EXPECT_LT(origin(S::Pelvis).y, pelvis - 3.0f);
    EXPECT_LT(origin(S::Head).y, head - 3.0f);
    EXPECT_LT(origin(S::LeftElbow).y, origin(S::Head).y) << "the hands hang below the head";
}

TEST_F(RagdollRuntime, eachBoneBelowThePelvisIsJoinedWithItsAnchorsTogether)
{
    start();
    // Asserted before the loop, which would pass without checking anything in a world with no
    // constraints.
    ASSERT_EQ(10, world()->getNumConstraints()) << "one joint per bone below the pelvis";
    // No step has run yet, so this measures the joint frames as they were built, before the solver
    // could pull them together.
    for (int i = 0; i < world()->getNumConstraints(); ++i)
        EXPECT_NEAR(0.0f, anchorGap(world()->getConstraint(i)), 1e-3f) << "joint " << i;
}

TEST_F(RagdollRuntime, onAFloorTheBonesThatTouchWithoutAJointDoNotPushTheJointsApart)
{
    start();
    // A floor half a unit below the ragdoll's lowest point: it lands, and its limbs fold onto each other.
    btVector3 lowest(0, 1e9f, 0);
    for (int slot = 0; slot < RagdollBuilder::SlotCount; ++slot)
    {
        btVector3 min, max;
        only<RigidBody>(slot)->body->getAabb(min, max);
        lowest.setMin(min);
    }
    Ogre::SceneNode* floor = makeEmpty(scene, "Floor");
    floor->setPosition(0.0f, float(lowest.y()) - 1.0f, 0.0f);
    auto* box = new BoxCollider(floor);
    box->setSize(Ogre::Vector3(20.0f, 0.5f, 20.0f));
    asGameObject(floor)->addComponent(box);
    auto* ground = new RigidBody(floor);
    // Set before initialize, which creates the Bullet body. The box is attached earlier still, so
    // that the body has its shape to build from.
    ground->isStatic = true;
    asGameObject(floor)->addComponent(ground);
    // The floor is made after start has run, so it was not among the nodes started there and has
    // to be initialized by hand.
    ground->initialize(true);
    ASSERT_NE(nullptr, ground->body);

    fall();
    // Without the floor the pelvis would drop by about 4.9 units in this second and end far below
    // the limit.
    EXPECT_GT(origin(RagdollBuilder::Pelvis).y, float(lowest.y()) - 0.5f) << "the floor holds the ragdoll";
    ASSERT_EQ(10, world()->getNumConstraints());
    // The tolerance is wider than the 0.001 for joints at rest, since Bullet's iterative solver
    // leaves small gaps while it also resolves contacts.
    for (int i = 0; i < world()->getNumConstraints(); ++i)
        EXPECT_LT(anchorGap(world()->getConstraint(i)), 0.05f) << "joint " << i;
}

// Every component panel in the running editor: each row edited with two nodes selected writes both components,
// the saved scene keeps the value, and the helper wireframes are rebuilt for exactly the rows that change them.
#include "PanelFixture.h"

#include "Editor/Inspector/PropVectorRows.h"
#include "Editor/Inspector/PropEditorHost.h"
#include "Editor/Inspector/TreeView.h"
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
#include "Engine/Components/RigidBody.h"
#include "Engine/Components/SkeletonBone.h"
#include "Engine/Components/SphereCollider.h"
#include "Engine/Components/Vehicle.h"
#include "Engine/OgreExtensions/GameObject.h"

#include <OgreSceneNode.h>

#include <cmath>
#include <limits>

namespace
{
using Make = std::function<Ogre::Component*(Ogre::SceneNode*)>;
// Returns a factory rather than a component, because one table entry has to produce a fresh object
// for each node it is tried on. The lambda captures nothing, so it can be stored in the static
// table and called any number of times. The result is a raw pointer from new, which the tests hand
// straight to addComponent.
template <class C> Make make()
{
    return [](Ogre::SceneNode* node) -> Ogre::Component* { return new C(node); };
}
// Adds one default wheel before the component reaches its node, so the panel has a wheel group to
// find. The row label counts from one while the vector counts from zero: "Wheels/Wheel 1/Radius"
// is checked through wheels.at(0).
Make vehicleWithWheel()
{
    return [](Ogre::SceneNode* node) -> Ogre::Component* {
        auto* vehicle = new Vehicle(node);
        vehicle->wheels.emplace_back();
        return vehicle;
    };
}
// Two clips let the cases address both "Animations/0" and "Animations/1", so a row that always
// wrote the first clip would fail the start and end frame cases. Here the path index and the
// vector index are both zero-based, unlike the wheels. The edits use values other than those given
// here, such as 5 and 40 against 0 and 10.
Make listWithClip()
{
    return [](Ogre::SceneNode* node) -> Ogre::Component* {
        auto* list = new AnimationList(node);
        list->addAnimation("Walk", "", 0, 10, false, 1.0f);
        list->addAnimation("Run", "", 0, 10, false, 1.0f);
        return list;
    };
}

// Casts by reference, so a component of another type throws std::bad_cast instead of giving a null
// pointer that the predicates would have to test.
template <class C> C& as(Ogre::Component& component)
{
    return dynamic_cast<C&>(component);
}
// The tolerance is absolute and strict, and NaN on either side compares as not near. It leaves
// room for the rounded constants in the table: -90 degrees is -1.570796 radians and the table says
// -1.5708, about 0.000004 apart. For a large value such as 500 it allows only about three float
// steps.
bool near(float a, float b)
{
    return std::fabs(a - b) < 1e-4f;
}
// Compares axis by axis with the same tolerance as the float overload, so one wrong axis is enough
// to fail.
bool near(const Ogre::Vector3& a, const Ogre::Vector3& b)
{
    return a.positionEquals(b, 1e-4f);
}

// One table entry: how to build the component, which row to edit, and what must be true
// afterwards. When adding an entry, choose an edited value that differs from the one the factory
// leaves; otherwise holds passes even if the row writes nothing.
struct RowCase
{
    // Used only in the failure trace; the panel is found through the selection, not by this text.
    const char* type;
    Make create;
    // Row labels from the panel downwards, with a slash between a group and its child.
    const char* path;
    std::function<void(Property*)> edit;
    // Run on both edited components and again on both reloaded ones, so it must judge from the
    // component passed in and not remember an earlier object.
    std::function<bool(Ogre::Component&)> holds;
    // True expects exactly one rebuild for the edit, false expects none.
    bool rebuildsWireframes;
};

// Binds a value to a row type for a later call. The value is captured by copy because the table
// outlives the expression that built it. V is deduced from the argument, so the argument must
// already have the type the row takes: this is why the table passes std::string("Stroll") and not
// a bare literal. An array argument decays, so only its pointer is copied.
template <class Row, class V> std::function<void(Property*)> set(V value)
{
    return [value](Property* target) { edit<Row>(target, value); };
}
}

// Adds nothing to the fixture; it gives these tests a suite name of their own to be filtered by.
class PanelRows : public PanelFixture
{
};

namespace
{
// Three different numbers, so swapped or repeated axes cannot pass the comparison.
const Ogre::Vector3 V123(1, 2, 3);
// set() captures a pointer to this array, not its elements, so it must stay alive and unchanged
// until the edits run; a local array inside rowCases() would dangle. Only the middle flag is true,
// which exposes a row that writes all three axes alike or shifts them.
bool freezeY[3] = {false, true, false};

// Hands out a reference to one shared table. The tests read it in order, and an entry's position
// also decides the names of its two nodes.
const std::vector<RowCase>& rowCases()
{
    // Built on the first call, from inside a running test, by which time V123 has been
    // initialised. Later calls reuse the same entries.
    static const std::vector<RowCase> cases = {
        // Colliders: every row but the trigger flag changes what the wireframe draws.
        {"BoxCollider", make<BoxCollider>(), "Enabled", set<PropBool>(false),
         [](Ogre::Component& c) { return !c.getEnabled(); }, true},
        {"BoxCollider", make<BoxCollider>(), "Is Trigger", set<PropBool>(true),
         [](Ogre::Component& c) { return as<BoxCollider>(c).isTrigger; }, false},
        {"BoxCollider", make<BoxCollider>(), "Size", set<PropVector3>(Ogre::Vector3(2, 3, 4)),
         [](Ogre::Component& c) { return near(as<BoxCollider>(c).size, Ogre::Vector3(2, 3, 4)); }, true},
        {"BoxCollider", make<BoxCollider>(), "Offset Position", set<PropVector3>(V123),
         [](Ogre::Component& c) { return near(as<BoxCollider>(c).offset, V123); }, true},
        {"BoxCollider", make<BoxCollider>(), "Offset Rotation", set<PropVector3>(Ogre::Vector3(0, 90, 0)),
         [](Ogre::Component& c) {
             // The row takes degrees and the component keeps a quaternion. For 90 degrees about Y
             // the half angle is 45, so w = cos 45 = 0.70711 and y = sin 45 = 0.70711, with x and
             // z zero. The signs are checked too, so the negated quaternion would be refused
             // although it is the same rotation.
             const Ogre::Quaternion q = as<BoxCollider>(c).rotation;
             return near(q.w, 0.70711f) && near(q.x, 0) && near(q.y, 0.70711f) && near(q.z, 0);
         },
         true},
        {"CapsuleCollider", make<CapsuleCollider>(), "Is Trigger", set<PropBool>(true),
         [](Ogre::Component& c) { return as<CapsuleCollider>(c).isTrigger; }, false},
        {"CapsuleCollider", make<CapsuleCollider>(), "Radius", set<PropFloat>(0.25f),
         [](Ogre::Component& c) { return near(as<CapsuleCollider>(c).radius, 0.25f); }, true},
        {"CapsuleCollider", make<CapsuleCollider>(), "Height", set<PropFloat>(3.5f),
         [](Ogre::Component& c) { return near(as<CapsuleCollider>(c).height, 3.5f); }, true},
        {"CapsuleCollider", make<CapsuleCollider>(), "Offset Rotation", set<PropVector3>(Ogre::Vector3(0, 270, 0)),
         [](Ogre::Component& c) {
             // 270 degrees about Y has a half angle of 135, giving w = -0.70711 and y = 0.70711.
             // The equal turn of -90 gives the opposite signs, and both forms are accepted because
             // w * y is -0.5 in each. A turn of +90 gives +0.5 and fails. x and z need no check:
             // in a unit quaternion w and y already use up the whole length.
             const Ogre::Quaternion q = as<CapsuleCollider>(c).rotation;
             return near(std::fabs(q.w), 0.70711f) && near(std::fabs(q.y), 0.70711f) && q.w * q.y < 0;
         },
         true},
        {"SphereCollider", make<SphereCollider>(), "Radius", set<PropFloat>(2.5f),
         [](Ogre::Component& c) { return near(as<SphereCollider>(c).radius, 2.5f); }, true},
        {"SphereCollider", make<SphereCollider>(), "Offset Position", set<PropVector3>(V123),
         [](Ogre::Component& c) { return near(as<SphereCollider>(c).offset, V123); }, true},
        {"SphereCollider", make<SphereCollider>(), "Is Trigger", set<PropBool>(true),
         [](Ogre::Component& c) { return as<SphereCollider>(c).isTrigger; }, false},
        {"MeshCollider", make<MeshCollider>(), "Convex", set<PropBool>(true),
         [](Ogre::Component& c) { return as<MeshCollider>(c).convex; }, true},
        {"MeshCollider", make<MeshCollider>(), "Is Trigger", set<PropBool>(true),
         [](Ogre::Component& c) { return as<MeshCollider>(c).isTrigger; }, false},
        // The rigid body: nothing it holds is drawn.
        {"Rigidbody", make<RigidBody>(), "Enabled", set<PropBool>(false),
         [](Ogre::Component& c) { return !c.getEnabled(); }, false},
        {"Rigidbody", make<RigidBody>(), "Static", set<PropBool>(true),
         [](Ogre::Component& c) { return as<RigidBody>(c).isStatic; }, false},
        {"Rigidbody", make<RigidBody>(), "Kinematic", set<PropBool>(true),
         [](Ogre::Component& c) { return as<RigidBody>(c).isKinematic; }, false},
        {"Rigidbody", make<RigidBody>(), "Use own gravity", set<PropBool>(true),
         [](Ogre::Component& c) { return as<RigidBody>(c).useOwnGravity; }, false},
        {"Rigidbody", make<RigidBody>(), "Gravity", set<PropVector3>(V123),
         [](Ogre::Component& c) { return near(as<RigidBody>(c).gravity, V123); }, false},
        {"Rigidbody", make<RigidBody>(), "Friction", set<PropFloat>(0.3f),
         [](Ogre::Component& c) { return near(as<RigidBody>(c).friction, 0.3f); }, false},
        {"Rigidbody", make<RigidBody>(), "Bounciness", set<PropFloat>(0.6f),
         [](Ogre::Component& c) { return near(as<RigidBody>(c).bounciness, 0.6f); }, false},
        {"Rigidbody", make<RigidBody>(), "Linear damping", set<PropFloat>(0.2f),
         [](Ogre::Component& c) { return near(as<RigidBody>(c).linearDamping, 0.2f); }, false},
        {"Rigidbody", make<RigidBody>(), "Angular damping", set<PropFloat>(0.4f),
         [](Ogre::Component& c) { return near(as<RigidBody>(c).angularDamping, 0.4f); }, false},
        {"Rigidbody", make<RigidBody>(), "Mass", set<PropFloat>(0.0f),
         [](Ogre::Component& c) { return as<RigidBody>(c).getMass() == 0.0f; }, false},
        {"Rigidbody", make<RigidBody>(), "Freeze Position", set<PropBool3>(freezeY),
         [](Ogre::Component& c) {
             // One row feeds three separate flags, so the two axes left off are checked as well as
             // the one switched on.
             const RigidBody& b = as<RigidBody>(c);
             return !b.freezePositionX && b.freezePositionY && !b.freezePositionZ;
         },
         false},
        {"Rigidbody", make<RigidBody>(), "Freeze Rotation", set<PropBool3>(freezeY),
         [](Ogre::Component& c) {
             // Reads the rotation flags, which are separate fields from the position flags, so a
             // row wired to the wrong set fails here.
             const RigidBody& b = as<RigidBody>(c);
             return !b.freezeRotationX && b.freezeRotationY && !b.freezeRotationZ;
         },
         false},
        // Navigation: the agent is not drawn, the obstacle's box is.
        {"NavMeshAgent", make<NavMeshAgent>(), "Radius", set<PropFloat>(0.9f),
         [](Ogre::Component& c) { return near(as<NavMeshAgent>(c).radius, 0.9f); }, false},
        {"NavMeshAgent", make<NavMeshAgent>(), "Height", set<PropFloat>(1.5f),
         [](Ogre::Component& c) { return near(as<NavMeshAgent>(c).height, 1.5f); }, false},
        {"NavMeshAgent", make<NavMeshAgent>(), "Speed", set<PropFloat>(7.0f),
         [](Ogre::Component& c) { return near(as<NavMeshAgent>(c).speed, 7.0f); }, false},
        {"NavMeshAgent", make<NavMeshAgent>(), "Rotation speed", set<PropFloat>(3.0f),
         [](Ogre::Component& c) { return near(as<NavMeshAgent>(c).rotationSpeed, 3.0f); }, false},
        {"NavMeshAgent", make<NavMeshAgent>(), "Acceleration", set<PropFloat>(12.0f),
         [](Ogre::Component& c) { return near(as<NavMeshAgent>(c).acceleration, 12.0f); }, false},
        {"NavMeshAgent", make<NavMeshAgent>(), "Enabled", set<PropBool>(false),
         [](Ogre::Component& c) { return !c.getEnabled(); }, false},
        {"NavMeshObstacle", make<NavMeshObstacle>(), "Enabled", set<PropBool>(false),
         [](Ogre::Component& c) { return !c.getEnabled(); }, true},
        {"NavMeshObstacle", make<NavMeshObstacle>(), "Size", set<PropVector3>(Ogre::Vector3(2, 2, 2)),
         [](Ogre::Component& c) { return near(as<NavMeshObstacle>(c).size, Ogre::Vector3(2, 2, 2)); }, true},
        {"NavMeshObstacle", make<NavMeshObstacle>(), "Offset", set<PropVector3>(V123),
         [](Ogre::Component& c) { return near(as<NavMeshObstacle>(c).offset, V123); }, true},
        // Joints: every row, the enabled flag too, redraws the anchors.
        {"FixedJoint", make<FixedJoint>(), "Enabled", set<PropBool>(false),
         [](Ogre::Component& c) { return !c.getEnabled(); }, true},
        {"FixedJoint", make<FixedJoint>(), "Linked bodies collision", set<PropBool>(false),
         [](Ogre::Component& c) { return !as<FixedJoint>(c).linkedBodiesCollision; }, true},
        {"FixedJoint", make<FixedJoint>(), "Anchor", set<PropVector3>(V123),
         [](Ogre::Component& c) { return near(as<FixedJoint>(c).anchor, V123); }, true},
        {"FixedJoint", make<FixedJoint>(), "Connected anchor", set<PropVector3>(V123),
         [](Ogre::Component& c) { return near(as<FixedJoint>(c).connectedAnchor, V123); }, true},
        {"HingeJoint", make<HingeJoint>(), "Axis", set<PropVector3>(Ogre::Vector3(0, 0, 1)),
         [](Ogre::Component& c) { return near(as<HingeJoint>(c).axis, Ogre::Vector3(0, 0, 1)); }, true},
        {"HingeJoint", make<HingeJoint>(), "Limits", set<PropVector2>(Ogre::Vector2(-90, 200)),
         [](Ogre::Component& c) {
             // The row shows degrees and the joint stores radians: -90 * pi / 180 = -1.5708 and
             // 200 * pi / 180 = 3.4907. The upper value lies beyond 180 on purpose of the check:
             // if it were wrapped to -160 it would arrive as -2.7925 and fail. The vector's x is
             // the minimum and its y the maximum.
             return near(as<HingeJoint>(c).limitMin, -1.5708f) && near(as<HingeJoint>(c).limitMax, 3.4907f);
         },
         true},
        {"CharacterJoint", make<CharacterJoint>(), "Limit min", set<PropVector3>(Ogre::Vector3(-90, -45, 0)),
         [](Ogre::Component& c) {
             // Each axis is converted from degrees on its own: -90 becomes -1.5708, -45 becomes
             // -0.7854 and 0 stays 0.
             return near(as<CharacterJoint>(c).limitMin, Ogre::Vector3(-1.5708f, -0.7854f, 0));
         },
         true},
        {"CharacterJoint", make<CharacterJoint>(), "Limit max", set<PropVector3>(Ogre::Vector3(90, 45, 200)),
         [](Ogre::Component& c) {
             // The z axis carries 200 degrees, expected as 3.4907, so a limit above half a turn
             // must survive unwrapped here as well.
             return near(as<CharacterJoint>(c).limitMax, Ogre::Vector3(1.5708f, 0.7854f, 3.4907f));
         },
         true},
        // The vehicle and its wheel: only the wheel's shape and place are drawn.
        {"Vehicle", make<Vehicle>(), "Enabled", set<PropBool>(false),
         [](Ogre::Component& c) { return !c.getEnabled(); }, true},
        {"Vehicle", make<Vehicle>(), "Invert forward", set<PropBool>(true),
         [](Ogre::Component& c) { return as<Vehicle>(c).invertForward; }, true},
        {"Vehicle", vehicleWithWheel(), "Wheels/Wheel 1/Is Front Wheel", set<PropBool>(true),
         [](Ogre::Component& c) { return as<Vehicle>(c).wheels.at(0).isFrontWheel; }, true},
        {"Vehicle", vehicleWithWheel(), "Wheels/Wheel 1/Connection Point", set<PropVector3>(V123),
         [](Ogre::Component& c) { return near(as<Vehicle>(c).wheels.at(0).connectionPoint, V123); }, true},
        {"Vehicle", vehicleWithWheel(), "Wheels/Wheel 1/Radius", set<PropFloat>(0.7f),
         [](Ogre::Component& c) { return near(as<Vehicle>(c).wheels.at(0).radius, 0.7f); }, true},
        {"Vehicle", vehicleWithWheel(), "Wheels/Wheel 1/Width", set<PropFloat>(0.3f),
         [](Ogre::Component& c) { return near(as<Vehicle>(c).wheels.at(0).width, 0.3f); }, true},
        {"Vehicle", vehicleWithWheel(), "Wheels/Wheel 1/Suspension Stiffness", set<PropFloat>(30.0f),
         [](Ogre::Component& c) { return near(as<Vehicle>(c).wheels.at(0).suspensionStiffness, 30.0f); }, false},
        {"Vehicle", vehicleWithWheel(), "Wheels/Wheel 1/Suspension Damping", set<PropFloat>(3.0f),
         [](Ogre::Component& c) { return near(as<Vehicle>(c).wheels.at(0).suspensionDamping, 3.0f); }, false},
        {"Vehicle", vehicleWithWheel(), "Wheels/Wheel 1/Suspension Compression", set<PropFloat>(5.0f),
         [](Ogre::Component& c) { return near(as<Vehicle>(c).wheels.at(0).suspensionCompression, 5.0f); }, false},
        {"Vehicle", vehicleWithWheel(), "Wheels/Wheel 1/Suspension Rest Length", set<PropFloat>(0.8f),
         [](Ogre::Component& c) { return near(as<Vehicle>(c).wheels.at(0).suspensionRestLength, 0.8f); }, false},
        {"Vehicle", vehicleWithWheel(), "Wheels/Wheel 1/Friction", set<PropFloat>(500.0f),
         [](Ogre::Component& c) { return near(as<Vehicle>(c).wheels.at(0).friction, 500.0f); }, false},
        {"Vehicle", vehicleWithWheel(), "Wheels/Wheel 1/Roll Influence", set<PropFloat>(0.2f),
         [](Ogre::Component& c) { return near(as<Vehicle>(c).wheels.at(0).rollInfluence, 0.2f); }, false},
        {"Vehicle", vehicleWithWheel(), "Wheels/Wheel 1/Direction", set<PropVector3>(Ogre::Vector3(0, 0, -1)),
         [](Ogre::Component& c) { return near(as<Vehicle>(c).wheels.at(0).direction, Ogre::Vector3(0, 0, -1)); },
         true},
        {"Vehicle", vehicleWithWheel(), "Wheels/Wheel 1/Axle", set<PropVector3>(Ogre::Vector3(1, 0, 0)),
         [](Ogre::Component& c) { return near(as<Vehicle>(c).wheels.at(0).axle, Ogre::Vector3(1, 0, 0)); }, true},
        // The animation list and the audio components: nothing drawn.
        {"Animation", listWithClip(), "Enabled", set<PropBool>(false),
         [](Ogre::Component& c) { return !c.getEnabled(); }, false},
        {"Animation", listWithClip(), "Play at start", set<PropBool>(true),
         [](Ogre::Component& c) { return as<AnimationList>(c).playAtStart; }, false},
        {"Animation", listWithClip(), "Animations/0/Name", set<PropString>(std::string("Stroll")),
         [](Ogre::Component& c) { return as<AnimationList>(c).animations.at(0).name == "Stroll"; }, false},
        {"Animation", listWithClip(), "Animations/1/Start frame", set<PropInt>(5),
         [](Ogre::Component& c) { return as<AnimationList>(c).animations.at(1).startFrame == 5; }, false},
        {"Animation", listWithClip(), "Animations/1/End frame", set<PropInt>(40),
         [](Ogre::Component& c) { return as<AnimationList>(c).animations.at(1).endFrame == 40; }, false},
        {"Animation", listWithClip(), "Animations/0/Speed", set<PropFloat>(2.0f),
         [](Ogre::Component& c) { return as<AnimationList>(c).animations.at(0).speed == 2.0f; }, false},
        {"Animation", listWithClip(), "Animations/0/Loop", set<PropBool>(true),
         [](Ogre::Component& c) { return as<AnimationList>(c).animations.at(0).loop; }, false},
        {"AudioListener", make<AudioListener>(), "Volume", set<PropFloat>(0.5f),
         [](Ogre::Component& c) { return near(as<AudioListener>(c).volume, 0.5f); }, false},
        {"AudioListener", make<AudioListener>(), "Enabled", set<PropBool>(false),
         [](Ogre::Component& c) { return !c.getEnabled(); }, false},
        {"AudioSource", make<AudioSource>(), "Play on start", set<PropBool>(true),
         [](Ogre::Component& c) { return as<AudioSource>(c).playOnStart; }, false},
        {"AudioSource", make<AudioSource>(), "Loop", set<PropBool>(true),
         [](Ogre::Component& c) { return as<AudioSource>(c).loop; }, false},
        {"AudioSource", make<AudioSource>(), "2D", set<PropBool>(true),
         [](Ogre::Component& c) { return as<AudioSource>(c).is2D; }, false},
        {"AudioSource", make<AudioSource>(), "Volume", set<PropFloat>(0.25f),
         [](Ogre::Component& c) { return near(as<AudioSource>(c).volume, 0.25f); }, false},
        {"AudioSource", make<AudioSource>(), "Min distance", set<PropFloat>(2.0f),
         [](Ogre::Component& c) { return near(as<AudioSource>(c).minDistance, 2.0f); }, false},
        {"AudioSource", make<AudioSource>(), "Max distance", set<PropFloat>(50.0f),
         [](Ogre::Component& c) { return near(as<AudioSource>(c).maxDistance, 50.0f); }, false},
        {"SkeletonBone", make<SkeletonBone>(), "Enabled", set<PropBool>(false),
         [](Ogre::Component& c) { return !c.getEnabled(); }, false},
    };
    return cases;
}
}

// Runs the whole table in one test. Each entry goes through the same steps: build two nodes,
// select both, edit one row, check the live components, then save, reopen and check again. A
// failed EXPECT lets the loop go on, but a failed ASSERT returns from the test, so the entries
// after it are not run.
TEST_F(PanelRows, everyRowWritesBothSelectedComponentsIsSavedAndRebuildsTheWireframesOnlyWhereTheyChange)
{
    // Makes the aliases unique per entry (First0 and Second0, then First1 and Second1), so that
    // byAlias cannot confuse this entry's nodes with those of an earlier one.
    int number = 0;
    for (const RowCase& entry : rowCases())
    {
        // The assertions below are shared by all entries, so this trace is what tells which row
        // failed.
        SCOPED_TRACE(std::string(entry.type) + " / " + entry.path);
        const std::string first = "First" + std::to_string(number), second = "Second" + std::to_string(number);
        ++number;
        Ogre::SceneNode* a = empty(first);
        Ogre::SceneNode* b = empty(second);
        // The factory is called once per node, so the two components are separate objects and a
        // write to one cannot show up in the other. The checks below read components.at(0), so
        // this component has to be the node's first.
        asGameObject(a)->addComponent(entry.create(a));
        asGameObject(b)->addComponent(entry.create(b));
        // Selecting comes after both components are in place, since the panel asked for next has
        // to stand for the pair.
        select({a, b});
        ComponentEditor2* shown = panel(0);
        ASSERT_NE(shown, nullptr) << "no panel";
        Property* target = row(shown, entry.path);
        ASSERT_NE(target, nullptr) << "no row";

        // The count is taken after selecting and finding the row, so rebuilds caused by that setup
        // are not charged to the edit.
        const unsigned before = gizmoBuilds();
        entry.edit(target);
        // The counter is read as soon as the edit returns, so a rebuild that came later would be
        // missed and reported as 0. One rebuild is expected even though two components changed; a
        // rebuild per component would give 2 and fail.
        EXPECT_EQ(gizmoBuilds() - before, entry.rebuildsWireframes ? 1u : 0u) << "wireframe rebuilds";
        EXPECT_TRUE(entry.holds(*asGameObject(a)->components.at(0))) << "first node";
        EXPECT_TRUE(entry.holds(*asGameObject(b)->components.at(0))) << "second node";

        // From here on a, b, shown and target are not used again: they belong to the scene before
        // it was reopened, and the nodes are looked up afresh by alias.
        saveAndReopen();
        for (const std::string& alias : {first, second})
        {
            Ogre::SceneNode* reopened = byAlias(alias);
            ASSERT_NE(reopened, nullptr) << alias << " after reopening";
            // Stops before at(0) is called on an empty list, so a component lost in saving is
            // reported with the node's alias instead of as an exception.
            ASSERT_FALSE(asGameObject(reopened)->components.empty()) << alias;
            // The same predicate as before the save, so the reloaded value must meet the same
            // tolerance as the live one.
            EXPECT_TRUE(entry.holds(*asGameObject(reopened)->components.at(0))) << alias << " in the saved scene";
        }
    }
}

// One picture per panel, its host row open, for a person to look at; every panel must have drawn its rows.
TEST_F(PanelRows, eachPanelDrawsItsRowsInTheInspector)
{
    // The list is separate from the row table because each panel is wanted once, not once per row.
    // A new panel must be added here too to get its picture.
    const struct
    {
        // Serves as trace text, node alias and part of the picture's file name, so it must be
        // unique and valid in a file name.
        const char* type;
        Make create;
    } panels[] = {
        {"BoxCollider", make<BoxCollider>()},       {"CapsuleCollider", make<CapsuleCollider>()},
        {"SphereCollider", make<SphereCollider>()}, {"MeshCollider", make<MeshCollider>()},
        {"Rigidbody", make<RigidBody>()},           {"NavMeshAgent", make<NavMeshAgent>()},
        {"NavMeshObstacle", make<NavMeshObstacle>()}, {"FixedJoint", make<FixedJoint>()},
        {"HingeJoint", make<HingeJoint>()},         {"CharacterJoint", make<CharacterJoint>()},
        {"Vehicle", vehicleWithWheel()},            {"Animation", listWithClip()},
        {"AudioListener", make<AudioListener>()},   {"AudioSource", make<AudioSource>()},
        {"SkeletonBone", make<SkeletonBone>()},
    };
    for (const auto& entry : panels)
    {
        SCOPED_TRACE(entry.type);
        Ogre::SceneNode* node = empty(entry.type);
        asGameObject(node)->addComponent(entry.create(node));
        // A single node is enough here, as nothing is edited and nothing is saved to the scene.
        select({node});
        ComponentEditor2* shown = panel(0);
        ASSERT_NE(shown, nullptr);
        // An EXPECT, so a panel without rows is reported as a failure but its picture is still
        // taken.
        EXPECT_FALSE(shown->properties.empty());
        // Open the panel and its groups; the object rows above are closed so that the panel fits.
        row(nullptr, "Transform")->expanded = false;
        // Climbs from the panel's host row through its parents, because a row shows only when
        // everything above it is open. It stops before the tree's root, which is left as it was,
        // and also ends if a parent is null.
        for (TreeNode* up = shown->host; up && up != up->tree->root; up = up->parent)
            up->expanded = true;
        // Opens two levels: each top row and its direct children. For the vehicle that means
        // "Wheels" and then "Wheel 1", which brings the wheel's own rows, such as "Radius", into
        // view. Groups nested deeper would stay as they are.
        for (Property* top : shown->properties)
        {
            top->expanded = true;
            for (TreeNode* child : top->children)
                child->expanded = true;
        }
        // The loops above only set flags, so the editor is given turns to show the opened rows
        // before the picture is requested.
        editor.turns(3);
        // Writes one file per entry, for example Inspectors-BoxCollider.png. The folder text is
        // joined as it stands, with no separator added here.
        editor.saveWindow(screenshotFolder() + "Inspectors-" + entry.type + ".png");
        // Gives the editor one more turn after the request, before the next entry changes the
        // selection and the open rows.
        editor.turns(1);
    }
}

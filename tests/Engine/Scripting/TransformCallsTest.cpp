/*
 * Calls the managed CoreApi.Transforms methods through Mono and checks the results against Ogre's
 * own maths and against the scene nodes. The fixture's helpers invoke a static method by name and
 * unbox the struct it returns, and two tolerance checks compare that struct with the expected
 * vector or rotation. The node tests pass an object's transformTwin, then look at the GameObject
 * on the native side to see what the call did. Rejected calls are recognised by the lines they
 * leave in the captured log, so a test that counts them has to clear the log first.
 */
#include "ScriptApiTestSupport.h"

#include "Engine/Components/RigidBody.h"
#include "Engine/OgreExtensions/MovableObjectFactories.h"
#include "Engine/Scripting/Api/API_Transform.h"
#include "Engine/Scripting/Api/ApiSupport.h"

#include <OgreMath.h>
#include <mono/metadata/object.h>

#include <cmath>

namespace
{
// Copies the value out of the box that Mono returns for a struct or an int. T must have the same
// layout as the managed type, as nothing here checks it. A null box records a failure and yields a
// zeroed T, so the test goes on instead of crashing.
template <class T> T unboxed(MonoObject* boxed)
{
    EXPECT_NE(boxed, nullptr);
    return boxed ? *static_cast<T*>(mono_object_unbox(boxed)) : T{};
}

::testing::AssertionResult near(const API::Vector3& got, const Ogre::Vector3& want, float tolerance = 1e-3f)
{
    // The tolerance holds for each component on its own. A NaN component makes its comparison
    // false and so ends in the failure below.
    if (std::fabs(got.x - want.x) <= tolerance && std::fabs(got.y - want.y) <= tolerance &&
        std::fabs(got.z - want.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << got.x << ", " << got.y << ", " << got.z << ") is not " << want;
}

// Equal as rotations: q and -q are the same one.
::testing::AssertionResult sameRotation(const API::Quaternion& got, const Ogre::Quaternion& want,
                                        float tolerance = 1e-3f)
{
    const Ogre::Quaternion q = API::toOgre(got);
    // A single NaN or infinite component makes the norm non-finite, so such a result gets its own
    // message.
    if (!std::isfinite(q.Norm()))
        return ::testing::AssertionFailure() << "not finite";
    // For unit quaternions the dot product is 1 or -1 when the rotations are equal: (0, 0, 0, -1)
    // against the identity gives -1 and passes. The norm is checked as well because the dot
    // product alone would accept x 1, w 1 against the identity, which also gives 1.
    if (std::fabs(std::fabs(q.Dot(want)) - 1.0f) <= tolerance && std::fabs(q.Norm() - 1.0f) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(x " << got.x << ", y " << got.y << ", z " << got.z << ", w " << got.w
                                         << ") is not " << want;
}

class TransformCalls : public ScriptApiTest
{
protected:
    // Mono takes a value-type argument as a pointer to the value and a reference argument as the
    // object itself. That is why callers pass &x for a float but transformTwin as it is, and why
    // the values are locals that live through the call.
    API::Vector3 vector(const char* method, std::vector<void*> arguments)
    {
        return unboxed<API::Vector3>(callStatic("CoreApi.Transforms", method, std::move(arguments)));
    }
    API::Quaternion quaternion(const char* method, std::vector<void*> arguments)
    {
        return unboxed<API::Quaternion>(callStatic("CoreApi.Transforms", method, std::move(arguments)));
    }
    // For methods that return an object, null included, and for the setters, whose result the
    // tests ignore.
    MonoObject* object(const char* method, std::vector<void*> arguments)
    {
        return callStatic("CoreApi.Transforms", method, std::move(arguments));
    }
    // Names in the node's own child order, so a comparison checks the order of siblings as well as
    // who they are.
    std::vector<std::string> childNames(Ogre::SceneNode* parent)
    {
        std::vector<std::string> names;
        for (Ogre::Node* child : parent->getChildren())
            names.push_back(child->getName());
        return names;
    }
};
}

TEST_F(TransformCalls, eulerAnglesLookRotationsAndTheirInverses)
{
    const Ogre::Quaternion quarterY(Ogre::Degree(90), Ogre::Vector3::UNIT_Y);
    // Degrees go in as x, y, z; angles is what EulerAngles must read back. The two differ where
    // the input is negative: -90 about z comes back as 270.
    struct EulerCase
    {
        float x, y, z;
        Ogre::Quaternion rotation;
        Ogre::Vector3 angles;
    };
    const EulerCase eulers[] = {
        {0, 0, 0, Ogre::Quaternion::IDENTITY, {0, 0, 0}},
        {0, 90, 0, quarterY, {0, 90, 0}},
        {0, 0, -90, Ogre::Quaternion(Ogre::Degree(-90), Ogre::Vector3::UNIT_Z), {0, 0, 270}},
        // X first, then Y, then Z about the fixed axes.
        {10, 20, 30,
         Ogre::Quaternion(Ogre::Degree(30), Ogre::Vector3::UNIT_Z) * Ogre::Quaternion(Ogre::Degree(20), Ogre::Vector3::UNIT_Y) *
             Ogre::Quaternion(Ogre::Degree(10), Ogre::Vector3::UNIT_X),
         {10, 20, 30}},
    };
    for (const EulerCase& c : eulers)
    {
        // Writable copies, because the case is const and the argument list holds plain void
        // pointers.
        float x = c.x, y = c.y, z = c.z;
        API::Quaternion q = quaternion("Euler", {&x, &y, &z});
        EXPECT_TRUE(sameRotation(q, c.rotation)) << c.x << " " << c.y << " " << c.z;
        EXPECT_TRUE(near(vector("EulerAngles", {&q}), c.angles, 1e-2f)) << c.x << " " << c.y << " " << c.z;
    }
    // The exact field order of the managed structure: x, y, z, w.
    float x = 0, y = 90, z = 0;
    const API::Quaternion quarter = quaternion("Euler", {&x, &y, &z});
    EXPECT_NEAR(quarter.x, 0.0f, 1e-6f);
    // A quaternion holds the half angle: for 90 degrees about y that is sin 45 in y and cos 45 in
    // w, both 0.70710678.
    EXPECT_NEAR(quarter.y, 0.70710678f, 1e-5f);
    EXPECT_NEAR(quarter.z, 0.0f, 1e-6f);
    EXPECT_NEAR(quarter.w, 0.70710678f, 1e-5f);

    struct LookCase
    {
        Ogre::Vector3 forward;
        Ogre::Quaternion rotation; // ignored where only the forward is checked
        bool exact;
    };
    // Forwards need not be unit vectors. The last three lie on the up axis or within 1e-9 of it,
    // where the up direction no longer fixes the roll, so no exact rotation is expected for them.
    const LookCase looks[] = {
        {{0, 0, 1}, Ogre::Quaternion::IDENTITY, true},
        {{1, 0, 0}, quarterY, true},
        {{0, 0, -3}, Ogre::Quaternion(Ogre::Degree(180), Ogre::Vector3::UNIT_Y), true},
        {{0, 1, 0}, {}, false},
        {{0, -2, 0}, {}, false},
        {{1e-9f, 1, 0}, {}, false},
    };
    for (const LookCase& c : looks)
    {
        API::Vector3 forward = API::fromOgre(c.forward);
        const API::Quaternion q = quaternion("LookRotation", {&forward});
        if (c.exact)
        {
            EXPECT_TRUE(sameRotation(q, c.rotation)) << c.forward;
        }
        // Along the up axis too: a rotation, never NaN, whose local z points along the forward.
        EXPECT_TRUE(sameRotation(q, API::toOgre(q))) << c.forward;
        // Normalised because a rotated unit vector has length 1: the forward (0, 0, -3) must come
        // back as (0, 0, -1).
        EXPECT_TRUE(near(API::fromOgre(API::toOgre(q) * Ogre::Vector3::UNIT_Z), c.forward.normalisedCopy())) << c.forward;
    }
    // A zero forward has no direction to look in; the answer is the identity, and the log check at
    // the end of the test shows that it is not reported as an error.
    API::Vector3 zero{0, 0, 0};
    EXPECT_TRUE(sameRotation(quaternion("LookRotation", {&zero}), Ogre::Quaternion::IDENTITY));

    float angle = 90;
    API::Vector3 up{0, 1, 0};
    EXPECT_TRUE(sameRotation(quaternion("AngleAxis", {&angle, &up}), quarterY));
    API::Quaternion identity{0, 0, 0, 1};
    // Holds the whole 90-degree turn; it is t = 0.5 that makes the expected result 45 degrees.
    API::Quaternion half = API::fromOgre(quarterY);
    float t = 0.5f;
    EXPECT_TRUE(sameRotation(quaternion("Slerp", {&identity, &half, &t}),
                             Ogre::Quaternion(Ogre::Degree(45), Ogre::Vector3::UNIT_Y)));
    // The shorter arc: from the identity to -q is the same way as to q.
    API::Quaternion negative{-half.x, -half.y, -half.z, -half.w};
    // Blending towards -q without flipping its sign would go the long way, 270 degrees backwards,
    // and give -135 degrees at the middle instead of 45.
    EXPECT_TRUE(sameRotation(quaternion("Slerp", {&identity, &negative, &t}),
                             Ogre::Quaternion(Ogre::Degree(45), Ogre::Vector3::UNIT_Y)));
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(TransformCalls, poseScaleAndTheRigidBodysView)
{
    GameObject* parent = node("Parent");
    parent->setScale(2, 2, 2);
    parent->setPosition(10, 0, 0);
    GameObject* child = node("Child", parent);
    API::Vector3 one{1, 1, 1};
    // The 1 set here is the local scale, while Scale reads the world scale: 1 times the parent's 2
    // gives 2.
    object("SetScale", {child->transformTwin, &one});
    EXPECT_TRUE(near(vector("Scale", {child->transformTwin}), {2, 2, 2}));

    API::Vector3 place{1, 2, 3};
    object("SetPosition", {child->transformTwin, &place});
    EXPECT_TRUE(near(vector("Position", {child->transformTwin}), {1, 2, 3}));
    // World to local under a parent at x = 10 with scale 2: (1 - 10, 2, 3) / 2 = (-4.5, 1, 1.5).
    EXPECT_TRUE(near(vector("LocalPosition", {child->transformTwin}), {-4.5f, 1, 1.5f}));

    // Length 2 but still a clear direction, so it is normalised and the node gets exactly the
    // identity.
    API::Quaternion doubled{0, 0, 0, 2};
    object("SetLocalRotation", {child->transformTwin, &doubled});
    EXPECT_EQ(child->getOrientation(), Ogre::Quaternion::IDENTITY);
    API::Quaternion zero{0, 0, 0, 0};
    API::Quaternion turned = API::fromOgre(Ogre::Quaternion(Ogre::Degree(30), Ogre::Vector3::UNIT_X));
    // A turn other than the identity goes in first, so that keeping the old rotation can be told
    // from resetting it when the zero quaternion is refused.
    object("SetLocalRotation", {child->transformTwin, &turned});
    object("SetLocalRotation", {child->transformTwin, &zero});
    EXPECT_TRUE(sameRotation(quaternion("LocalRotation", {child->transformTwin}), API::toOgre(turned)));
    EXPECT_TRUE(log.contains("Transform::INTERNAL_set_local_rotation: the quaternion is not a rotation",
                             ScriptRuntime::LogError))
        << log.all();

    // A disabled rigid body: the node's own world position, and setting the position moves the node.
    GameObject* crate = node("Crate");
    crate->setPosition(4, 5, 6);
    auto* body = new RigidBody(crate);
    crate->addComponent(body);
    body->setEnabled(false);
    EXPECT_TRUE(near(vector("Position", {crate->transformTwin}), {4, 5, 6}));
    API::Vector3 moved{7, 8, 9};
    object("SetPosition", {crate->transformTwin, &moved});
    EXPECT_TRUE(crate->_getDerivedPosition().positionEquals({7, 8, 9}));
}

TEST_F(TransformCalls, reparentingKeepsTheWorldPoseAndRefusesCycles)
{
    GameObject* oldParent = node("Old");
    oldParent->setPosition(1, 0, 0);
    // Siblings on both sides of Mover, so its removal must close the gap in order. Filling the gap
    // with the last child would leave Before, After2, After1.
    node("Before", oldParent);
    GameObject* mover = node("Mover", oldParent);
    node("After1", oldParent);
    node("After2", oldParent);
    mover->setPosition(0, 2, 0);
    mover->setOrientation(Ogre::Quaternion(Ogre::Degree(20), Ogre::Vector3::UNIT_X));
    GameObject* grandchild = node("Grandchild", mover);
    GameObject* newParent = node("New");
    // Moved, turned and scaled, so position, orientation and scale all need converting to keep the
    // world pose.
    newParent->setPosition(-3, 4, 5);
    newParent->setOrientation(Ogre::Quaternion(Ogre::Degree(90), Ogre::Vector3::UNIT_Y));
    newParent->setScale(2, 2, 2);

    // Taken before the move, since the derived pose is worked out from whichever parent the node
    // has at the time.
    const Ogre::Vector3 worldPosition = mover->_getDerivedPosition();
    const Ogre::Quaternion worldOrientation = mover->_getDerivedOrientation();
    const Ogre::Vector3 localBefore = mover->getPosition();
    object("SetParent", {mover->transformTwin, newParent->transformTwin});
    EXPECT_EQ(mover->getParent(), newParent);
    EXPECT_EQ(object("Parent", {mover->transformTwin}), newParent->transformTwin);
    EXPECT_EQ(childNames(oldParent), (std::vector<std::string>{"Before", "After1", "After2"}));
    EXPECT_TRUE(mover->_getDerivedPosition().positionEquals(worldPosition, 1e-4f));
    EXPECT_TRUE(mover->_getDerivedOrientation().equals(worldOrientation, Ogre::Radian(1e-3f)));
    // World scale 1 below a parent of scale 2 means the local scale has become 0.5.
    EXPECT_TRUE(mover->_getDerivedScale().positionEquals(Ogre::Vector3::UNIT_SCALE, 1e-5f));
    // The local position must have changed from (0, 2, 0). The world offset from New is (4, -2,
    // -5); turned back by 90 degrees about y and halved, it is (2.5, -1, 2).
    EXPECT_FALSE(near(vector("LocalPosition", {mover->transformTwin}), localBefore));

    // Cycles: the node itself and one of its descendants.
    for (GameObject* below : {mover, grandchild})
    {
        // Cleared for each case, so that the count of one error belongs to this call alone.
        log.lines.clear();
        object("SetParent", {mover->transformTwin, below->transformTwin});
        EXPECT_EQ(mover->getParent(), newParent) << below->getName();
        EXPECT_EQ(log.countOfType(ScriptRuntime::LogError), 1) << log.all();
        EXPECT_TRUE(log.contains("Transform::set_parent: '" + below->getName() + "' is 'Mover' or below it")) << log.all();
    }

    // Null: top-level, with the world pose kept; the top-level object's parent reads null.
    object("SetParent", {mover->transformTwin, nullptr});
    // The native parent is the scene root, yet scripts read null, so the root itself never shows
    // up as a parent here.
    EXPECT_EQ(mover->getParent(), root);
    EXPECT_EQ(object("Parent", {mover->transformTwin}), nullptr);
    EXPECT_TRUE(mover->_getDerivedPosition().positionEquals(worldPosition, 1e-4f));
    EXPECT_TRUE(mover->_getDerivedOrientation().equals(worldOrientation, Ogre::Radian(1e-3f)));
    EXPECT_TRUE(mover->getScale().positionEquals(Ogre::Vector3::UNIT_SCALE, 1e-5f));

    // The current parent again: the node becomes its last child, and the saved order follows.
    // Only objects count in the saved order.
    GameObject* first = node("First", newParent);
    first->attachObject(engine.sceneManager->createMovableObject("FirstObject", EmptyObjectFactory::FACTORY_TYPE_NAME));
    GameObject* second = node("Second", newParent);
    second->attachObject(engine.sceneManager->createMovableObject("SecondObject", EmptyObjectFactory::FACTORY_TYPE_NAME));
    // Gives both nodes their starting indices. It is not called again after SetParent, so the new
    // order checked below has to come from SetParent itself.
    engine.updateNodeIndices();
    ASSERT_LT(first->childOrderIndex, second->childOrderIndex);
    object("SetParent", {first->transformTwin, newParent->transformTwin});
    // Mover has already left for the root, so these two are all the children New has.
    EXPECT_EQ(childNames(newParent), (std::vector<std::string>{"Second", "First"}));
    EXPECT_GT(first->childOrderIndex, second->childOrderIndex);
}

TEST_F(TransformCalls, childrenByIndexAndByName)
{
    GameObject* parent = node("Parent");
    GameObject* only = node("Only", parent);
    // The alias differs from the node name, so the lookups below show which of the two FindChild
    // compares.
    only->setAlias("Lamp");
    node("Deep", only)->setAlias("Bulb");
    struct IndexCase
    {
        int index;
        MonoObject* twin;
    };
    // With one child only index 0 is valid; one step below and one step past the end both give
    // null.
    for (const IndexCase& c : {IndexCase{-1, nullptr}, IndexCase{0, only->transformTwin}, IndexCase{1, nullptr}})
    {
        int index = c.index;
        EXPECT_EQ(object("Child", {parent->transformTwin, &index}), c.twin) << c.index;
    }
    EXPECT_EQ(unboxed<int>(object("ChildCount", {parent->transformTwin})), 1);
    EXPECT_EQ(object("FindChild", {parent->transformTwin, API::toManagedText("Lamp")}), only->transformTwin);
    EXPECT_EQ(object("FindChild", {parent->transformTwin, API::toManagedText("Only")}), nullptr); // not an alias
    EXPECT_EQ(object("FindChild", {parent->transformTwin, API::toManagedText("Bulb")}), nullptr); // a grandchild
    EXPECT_EQ(callOn(only->transformTwin, "get_gameObject"), only->gameObjectTwin);
}

/*
 * Drives the rigid-body and physics-query script calls through Mono and checks both what the
 * managed side receives and what the native components and Bullet world hold. Managed helper
 * classes are called by name, and their struct results come back boxed and are copied out before
 * being compared. Bodies come in two forms: built in runtime mode with a Bullet body behind them,
 * or as editor components that hold only settings. Tests that need Bullet must set the run mode
 * before they build a body, and then advance the world by hand in fixed steps.
 */
#include "ScriptApiTestSupport.h"

#include "Engine/Components/BoxCollider.h"
#include "Engine/Components/PhysicsManager.h"
#include "Engine/Components/RigidBody.h"
#include "Engine/Components/SphereCollider.h"
#include "Engine/Scripting/Api/API_Physics.h"
#include "Engine/Scripting/Api/API_Rigidbody.h"

#include <btBulletDynamicsCommon.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cmath>
#include <limits>

namespace
{
// T must match the managed struct byte for byte, because the boxed payload is simply
// reinterpreted. The value is returned as a copy, so it does not depend on the boxed object
// staying alive.
template <class T> T unboxed(MonoObject* boxed)
{
    // EXPECT records the failure but lets the function go on, so the next line still has to handle
    // null and hands back a zeroed T instead of unboxing it.
    EXPECT_NE(boxed, nullptr);
    return boxed ? *static_cast<T*>(mono_object_unbox(boxed)) : T{};
}

::testing::AssertionResult near(const API::Vector3& got, const Ogre::Vector3& want, float tolerance = 1e-3f)
{
    // Each axis is compared on its own. A NaN component makes its comparison false, so a NaN
    // result is reported as a mismatch and does not slip through.
    if (std::fabs(got.x - want.x) <= tolerance && std::fabs(got.y - want.y) <= tolerance &&
        std::fabs(got.z - want.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << got.x << ", " << got.y << ", " << got.z << ") is not " << want;
}

class PhysicsCalls : public ScriptApiTest
{
protected:
    // A box body as the runtime loader builds it (in the editor it keeps no Bullet body).
    RigidBody* boxBody(const std::string& name, const Ogre::Vector3& position, float halfSize, int colliders = 1)
    {
        // The colliders are added before the rigid body, so components[0] is the first collider;
        // the overlap test relies on that order.
        GameObject* object = node(name);
        object->setPosition(position);
        for (int i = 0; i < colliders; ++i)
        {
            auto* collider = new BoxCollider(object);
            object->addComponent(collider);
            // The size acts as a half extent: with 0.5 at x = 5 the ray test expects the face at
            // 4.5.
            collider->setSize(Ogre::Vector3(halfSize));
            // Each further collider sits one half size higher, so three colliders of 0.5 are at y
            // = 0, 0.5 and 1 and overlap into one column.
            collider->setOffset(Ogre::Vector3(0, float(i) * halfSize, 0));
        }
        auto* body = new RigidBody(object);
        object->addComponent(body);
        // Its own gravity of zero replaces the world's, so the only motion in the tests comes from
        // the forces and velocities they apply.
        body->useOwnGravity = true;
        body->gravity = Ogre::Vector3::ZERO;
        // Comes last, when the position, the colliders and the gravity settings are all in place
        // for the body that is built from them.
        body->initialize(true);
        return body;
    }
    RigidBody* editorBody(const std::string& name, const Ogre::Vector3& position)
    {
        // Unlike boxBody this neither adds a collider nor calls initialize, and the editor test
        // asserts that the Bullet body stays null.
        GameObject* object = node(name);
        object->setPosition(position);
        auto* body = new RigidBody(object);
        object->addComponent(body);
        return body;
    }
    // Arguments follow Mono's invoke convention: a managed object is passed as it is, a value type
    // as a pointer to it. The pointed-to locals must outlive the call.
    MonoObject* bodies(const char* method, std::vector<void*> arguments)
    {
        return callStatic("CoreApi.Bodies", method, std::move(arguments));
    }
    std::string describe(MonoObject* array) { return text(callStatic("CoreApi.Lookups", "Describe", {array})); }
    void step(int steps)
    {
        // With zero substeps Bullet advances by exactly the time given, without saving up
        // remainders or interpolating. One step is therefore exactly 1/60 s, which the force
        // test's arithmetic depends on.
        for (int i = 0; i < steps; ++i)
            engine.physicsManager->getWorld()->stepSimulation(1.0f / 60.0f, 0);
    }
};
}

// Native code fills this structure as raw memory, so a field that moved on one side only would
// give wrong values without any error. The pointer takes bytes 8 to 16, the point's three floats
// 16 to 28 and the normal's 28 to 40, which gives the size of 40.
TEST_F(PhysicsCalls, theRayHitStructureHasTheLayoutTheNativeSideWrites)
{
    MonoClass* rayHit = mono_class_from_name(runtime->engineImage, "OrvikEngine", "RayHit");
    ASSERT_NE(rayHit, nullptr);
    EXPECT_EQ(mono_class_value_size(rayHit, nullptr), 40);
    const struct
    {
        const char* field;
        uint32_t offset;
    } fields[] = {{"hit", 0}, {"rigidbody", 8}, {"point", 16}, {"normal", 28}};
    for (const auto& f : fields)
    {
        MonoClassField* field = mono_class_get_field_from_name(rayHit, f.field);
        ASSERT_NE(field, nullptr) << f.field;
        // Mono counts field offsets from the start of the boxed object, header included.
        // Subtracting the header gives the offset within the plain structure, which is what native
        // code sees.
        EXPECT_EQ(mono_field_get_offset(field) - sizeof(MonoObject), f.offset) << f.field;
    }
}

TEST_F(PhysicsCalls, raysReportTheNearerBodyAndSpheresOneColliderPerBody)
{
    // Must come before the bodies are built, since in editor mode they would get no Bullet body
    // and the queries would find nothing.
    engine.runMode = Engine::RuntimeMode;
    RigidBody* nearer = boxBody("Near", {5, 0, 0}, 0.5f);
    RigidBody* farther = boxBody("Far", {10, 0, 0}, 0.5f);
    RigidBody* stacked = boxBody("Stacked", {0, 0, 20}, 0.5f, 3); // one body of three colliders
    ASSERT_NE(nearer->body, nullptr);
    ASSERT_NE(stacked->body, nullptr);

    // Both ways along the line: the body nearer to the start each time.
    struct RayCase
    {
        Ogre::Vector3 start, end;
        RigidBody* body;
        Ogre::Vector3 point, normal;
    };
    // The boxes reach 0.5 to each side, so the ray from the left meets the box at 5 on its face at
    // 4.5, and the one from the right meets the box at 10 at 10.5. The normal points back towards
    // the start. At y = 5 the ray passes well above both boxes, whose tops are at 0.5.
    const RayCase rays[] = {
        {{0, 0, 0}, {20, 0, 0}, nearer, {4.5f, 0, 0}, {-1, 0, 0}},
        {{20, 0, 0}, {0, 0, 0}, farther, {10.5f, 0, 0}, {1, 0, 0}},
        {{0, 5, 0}, {20, 5, 0}, nullptr, {0, 0, 0}, {0, 0, 0}},
    };
    for (const RayCase& c : rays)
    {
        API::Vector3 start = API::fromOgre(c.start), end = API::fromOgre(c.end);
        const API::RayHit hit = unboxed<API::RayHit>(bodies("Ray", {&start, &end}));
        EXPECT_EQ(hit.hit, c.body ? 1 : 0) << c.start;
        EXPECT_EQ(hit.rigidbody, c.body ? c.body->managedObject : nullptr) << c.start;
        EXPECT_TRUE(near(hit.point, c.point)) << c.start;
        EXPECT_TRUE(near(hit.normal, c.normal)) << c.start;
    }
    // Written natively into a result that held something: a miss clears every field.
    API::RayHit stale{1, {}, farther->managedObject, {9, 9, 9}, {9, 9, 9}};
    // The same line as the missing ray above, but handed straight to the native call together with
    // a result that already names a body.
    API::Vector3 start{0, 5, 0}, end{20, 5, 0};
    API_Physics::raycast(&start, &end, &stale);
    EXPECT_EQ(stale.hit, 0);
    EXPECT_EQ(stale.rigidbody, nullptr);
    EXPECT_TRUE(near(stale.point, {0, 0, 0}));

    struct SphereCase
    {
        Ogre::Vector3 centre;
        float radius;
        const char* found;
        MonoObject* first;
    };
    // A body is listed once, by its first collider, however many it has: the stacked body gives
    // one entry for three. Around 7.5 a radius of 3 spans 4.5 to 10.5 and reaches both boxes, and
    // no first element is checked there because the order is left open. A radius of 0 finds
    // nothing even at the centre of a box.
    const SphereCase spheres[] = {
        {{5, 0, 0}, 1.0f, "Collider:BoxCollider,", nearer->parent ? asGameObject(nearer->parent)->components[0]->managedObject : nullptr},
        {{0, 0, 20}, 2.0f, "Collider:BoxCollider,", asGameObject(stacked->parent)->components[0]->managedObject},
        {{7.5f, 0, 0}, 3.0f, "Collider:BoxCollider,BoxCollider,", nullptr},
        {{100, 100, 100}, 1.0f, "Collider:", nullptr},
        {{6.55f, 0, 0}, 1.0f, "Collider:", nullptr}, // 0.05 short of the near box
        {{5, 0, 0}, 0.0f, "Collider:", nullptr},
    };
    for (const SphereCase& c : spheres)
    {
        API::Vector3 centre = API::fromOgre(c.centre);
        float radius = c.radius;
        MonoObject* found = bodies("Overlap", {&centre, &radius});
        EXPECT_EQ(describe(found), c.found) << c.centre;
        // The description check above does not stop the test when it fails, so the length is
        // checked before element 0 is read.
        if (c.first && mono_array_length(reinterpret_cast<MonoArray*>(found)) > 0)
        {
            EXPECT_EQ(mono_array_get(reinterpret_cast<MonoArray*>(found), MonoObject*, 0), c.first) << c.centre;
        }
    }
    // An object of the world that is no component's body (terrain is one) leaves its element null.
    btBoxShape wallShape(btVector3(0.5f, 0.5f, 0.5f));
    // The collision object keeps only a pointer to its shape. The shape is declared first so that
    // it is destroyed last.
    btCollisionObject wall;
    wall.setCollisionShape(&wallShape);
    btTransform wallAt;
    wallAt.setIdentity();
    wallAt.setOrigin(btVector3(0, 0, -20));
    wall.setWorldTransform(wallAt);
    engine.physicsManager->getWorld()->addCollisionObject(&wall);
    API::Vector3 atWall{0, 0, -20};
    float wallRadius = 1.0f;
    EXPECT_EQ(describe(bodies("Overlap", {&atWall, &wallRadius})), "Collider:null,");
    // The ray runs along z through the wall at -20. It counts as a hit although no rigid body can
    // be named, so hit and rigidbody have to be checked separately.
    API::Vector3 before{0, 0, -30}, beyond{0, 0, -10};
    const API::RayHit wallHit = unboxed<API::RayHit>(bodies("Ray", {&before, &beyond}));
    EXPECT_EQ(wallHit.hit, 1);
    EXPECT_EQ(wallHit.rigidbody, nullptr);
    // The world holds a plain pointer to this local object, so it must be taken out before the
    // test returns.
    engine.physicsManager->getWorld()->removeCollisionObject(&wall);
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(PhysicsCalls, aForceMovesTheBodyAndTheVelocityReadsBack)
{
    engine.runMode = Engine::RuntimeMode;
    RigidBody* crate = boxBody("Crate", {0, 0, 0}, 0.5f);
    ASSERT_NE(crate->body, nullptr);
    MonoObject* twin = crate->managedObject;
    API::Vector3 force{60, 0, 0};
    bodies("Push", {twin, &force});
    // A force is only gathered until the world steps, so the velocity is read after this call.
    step(1);
    const API::Vector3 velocity = unboxed<API::Vector3>(bodies("Velocity", {twin}));
    EXPECT_NEAR(velocity.x, 1.0f, 1e-3f); // 60 N on 1 kg for 1/60 s
    EXPECT_NEAR(velocity.y, 0.0f, 1e-5f);
    // Bullet updates the velocity before the position within a step, so a single step already
    // moves the body.
    EXPECT_GT(unboxed<API::Vector3>(bodies("Position", {twin})).x, 0.0f);

    API::Vector3 set{0, 0, 3};
    bodies("SetVelocity", {twin, &set});
    // Read back without a step in between: the new velocity takes effect at once.
    EXPECT_TRUE(near(unboxed<API::Vector3>(bodies("Velocity", {twin})), {0, 0, 3}));
    // Passed by address as a value type; a C++ bool and a managed bool both take one byte here.
    bool yes = true;
    bodies("SetKinematic", {twin, &yes});
    EXPECT_TRUE(crate->body->isKinematicObject());
    EXPECT_TRUE(asBool(bodies("Kinematic", {twin})));
}

TEST_F(PhysicsCalls, inTheEditorBodiesKeepTheirSettingsAndTheQueriesFindNothing)
{
    RigidBody* body = editorBody("Crate", {1, 2, 3});
    ASSERT_EQ(body->body, nullptr);
    MonoObject* twin = body->managedObject;
    EXPECT_FLOAT_EQ(asFloat(bodies("Mass", {twin})), 1.0f);
    float five = 5.0f;
    bodies("SetMass", {twin, &five});
    EXPECT_FLOAT_EQ(asFloat(bodies("Mass", {twin})), 5.0f);
    // The mass has to reach the component's own field, because there is no Bullet body to hold it.
    EXPECT_FLOAT_EQ(body->mass, 5.0f);
    bool yes = true;
    bodies("SetKinematic", {twin, &yes});
    EXPECT_TRUE(body->isKinematic);
    // Without a Bullet body the position still reads as the place the node was given, while both
    // velocities read as zero.
    EXPECT_TRUE(near(unboxed<API::Vector3>(bodies("Position", {twin})), {1, 2, 3}));
    EXPECT_TRUE(near(unboxed<API::Vector3>(bodies("Velocity", {twin})), {0, 0, 0}));
    EXPECT_TRUE(near(unboxed<API::Vector3>(bodies("AngularVelocity", {twin})), {0, 0, 0}));
    API::Vector3 force{5, 0, 0};
    // With no body to push, this call has to do nothing and write nothing; the log check at the
    // end covers it.
    bodies("Push", {twin, &force});

    // The ray runs straight through the crate's position and the sphere below is centred on it, so
    // the empty results come from the editor body not taking part in queries, not from a wrong
    // aim.
    API::Vector3 start{-10, 2, 3}, end{10, 2, 3};
    const API::RayHit hit = unboxed<API::RayHit>(bodies("Ray", {&start, &end}));
    EXPECT_EQ(hit.hit, 0);
    API::Vector3 centre{1, 2, 3};
    float radius = 5;
    EXPECT_EQ(describe(bodies("Overlap", {&centre, &radius})), "Collider:");
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(PhysicsCalls, aBodyTakesFinitePosesAndPushesThroughMonoAndRefusesOthersSoItNeverReadsNan)
{
    engine.runMode = Engine::RuntimeMode;
    RigidBody* crate = boxBody("Crate", {0, 0, 0}, 0.5f);
    ASSERT_NE(crate->body, nullptr);
    GameObject* owner = asGameObject(crate->parent);
    // The body is fetched through the managed component lookup and then compared by identity with
    // the native component's twin, so the calls below really act on this crate.
    MonoObject* twin = callStatic("CoreApi.Boundary", "BodyOf", {owner->gameObjectTwin});
    ASSERT_EQ(twin, crate->managedObject) << "GetComponent<Rigidbody> finds the body";
    auto boundary = [&](const char* method, std::vector<void*> arguments) {
        return callStatic("CoreApi.Boundary", method, std::move(arguments));
    };

    API::Vector3 place{1, 2, 3}, spin{0, 2, 0}, twist{0, 30, 0};
    API::Quaternion turn = API::fromOgre(Ogre::Quaternion(Ogre::Degree(90), Ogre::Vector3::UNIT_Y));
    boundary("SetBodyPosition", {twin, &place});
    boundary("SetBodyRotation", {twin, &turn});
    boundary("SetAngularVelocity", {twin, &spin});
    EXPECT_TRUE(near(unboxed<API::Vector3>(boundary("BodyPosition", {twin})), {1, 2, 3}));
    // Compared by angle and not by component, since a quaternion and its negative are the same
    // rotation.
    EXPECT_TRUE(API::toOgre(unboxed<API::Quaternion>(boundary("BodyRotation", {twin})))
                    .equals(API::toOgre(turn), Ogre::Radian(1e-3f)));
    EXPECT_TRUE(near(unboxed<API::Vector3>(boundary("AngularVelocity", {twin})), {0, 2, 0}));
    boundary("Twist", {twin, &twist});
    step(1);
    // A uniform cube of 1 kg and side 1 has an inertia of 1/6, so a torque of 30 over 1/60 s adds
    // about 30 x 6 / 60 = 3 to the speed of 2. The bound of 2.1 only asks for a clear gain.
    EXPECT_GT(unboxed<API::Vector3>(boundary("AngularVelocity", {twin})).y, 2.1f)
        << "the torque turns the box faster about y";
    // Checked here because the loops below clear the log, which would hide an error raised by one
    // of the valid calls.
    ASSERT_TRUE(log.lines.empty()) << log.all();

    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Pairs the managed helper's name with the name of the native call that its error message must
    // begin with.
    const struct
    {
        const char* method;
        const char* call;
    } setters[] = {
        {"SetBodyPosition", "Rigidbody::INTERNAL_set_position"},
        {"SetVelocity", "Rigidbody::INTERNAL_set_linear_velocity"},
        {"SetAngularVelocity", "Rigidbody::INTERNAL_set_angular_velocity"},
        {"Push", "Rigidbody::INTERNAL_add_force"},
        {"Twist", "Rigidbody::INTERNAL_add_torque"},
    };
    // Each vector is bad on a different axis and in a different way, so a check that missed one
    // axis or one kind of value would show up.
    for (const auto& setter : setters)
        for (API::Vector3 value : {API::Vector3{nan, 0, 0}, API::Vector3{0, inf, 0}, API::Vector3{0, 0, -inf}})
        {
            log.lines.clear();
            boundary(setter.method, {twin, &value});
            EXPECT_TRUE(log.contains(std::string(setter.call) + ": the vector is not finite", ScriptRuntime::LogError))
                << log.all();
        }
    // The zero quaternion is finite but has no length, so it cannot be normalised into a rotation;
    // the other fails through its NaN.
    for (API::Quaternion value : {API::Quaternion{0, 0, 0, 0}, API::Quaternion{nan, 0, 0, 1}})
    {
        log.lines.clear();
        boundary("SetBodyRotation", {twin, &value});
        EXPECT_TRUE(log.contains("Rigidbody::INTERNAL_set_rotation: the quaternion is not a rotation")) << log.all();
    }
    for (float mass : {nan, -1.0f, inf})
    {
        log.lines.clear();
        boundary("SetMass", {twin, &mass});
        EXPECT_TRUE(log.contains("Rigidbody::INTERNAL_set_mass: the mass is not a finite size")) << log.all();
    }
    // The refused masses must leave the earlier value of 1 in place.
    EXPECT_FLOAT_EQ(crate->getMass(), 1.0f);

    // The collider's shape and place refuse what would make the body NaN after a few steps.
    auto* sphere = new SphereCollider(owner);
    owner->addComponent(sphere);
    sphere->setRadius(0.5f);
    MonoObject* sphereTwin = callStatic("CoreApi.Boundary", "SphereOf", {owner->gameObjectTwin});
    ASSERT_NE(sphereTwin, nullptr);
    API::Quaternion zero{0, 0, 0, 0};
    API::Vector3 offset{nan, 0, 0};
    float radius = nan, negative = -1.0f;
    // Cleared once for the next four calls, which are then counted together: one error for each
    // refused value.
    log.lines.clear();
    boundary("SetColliderRotation", {sphereTwin, &zero});
    boundary("SetColliderOffset", {sphereTwin, &offset});
    boundary("SetSphereRadius", {sphereTwin, &radius});
    boundary("SetSphereRadius", {sphereTwin, &negative});
    EXPECT_EQ(log.countOfType(ScriptRuntime::LogError), 4) << log.all();
    EXPECT_FLOAT_EQ(sphere->radius, 0.5f);
    EXPECT_EQ(sphere->rotation, Ogre::Quaternion::IDENTITY);
    EXPECT_EQ(sphere->offset, Ogre::Vector3::ZERO);

    // Ten steps give a bad value that got through time to spread into the pose.
    step(10);
    const Ogre::Vector3 position = crate->getPosition();
    const Ogre::Quaternion rotation = crate->getRotation();
    // One sum covers three components: a NaN or an infinity among them makes it non-finite, and
    // opposite infinities add up to NaN.
    EXPECT_TRUE(std::isfinite(position.x + position.y + position.z)) << position;
    EXPECT_TRUE(std::isfinite(rotation.Norm())) << rotation;
    // Reads the same pose through the transform, so the scene node is checked as well as the body.
    const API::Vector3 seen = unboxed<API::Vector3>(callStatic("CoreApi.Transforms", "Position", {owner->transformTwin}));
    EXPECT_TRUE(std::isfinite(seen.x + seen.y + seen.z));
}

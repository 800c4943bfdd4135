/*
 * Calls the native script API directly with managed objects whose native side is gone or
 * incomplete, and checks that each call returns a harmless result. One test destroys a node while
 * GC handles keep its managed twins alive, then runs a table of calls on those twins and on a live
 * rigid body without a Bullet body. The other attaches a script whose constructor already calls on
 * its own object, before the host has bound it. Both also check that live objects keep their state
 * and that the log holds only what is expected.
 */
#include "ScriptApiTestSupport.h"

#include "Engine/Components/RigidBody.h"
#include "Engine/Scripting/Api/API_Component.h"
#include "Engine/Scripting/Api/API_GameObject.h"
#include "Engine/Scripting/Api/API_MonoBehaviour.h"
#include "Engine/Scripting/Api/API_Rigidbody.h"
#include "Engine/Scripting/Api/API_Transform.h"
#include "Engine/Scripting/Api/ApiSupport.h"

#include <mono/metadata/object.h>

#include <functional>

// In the editor the calls meet objects that are not there: a node that was destroyed while a script kept its twin,
// a component that was removed, a rigid body without a Bullet body. Each call gives its neutral result.
namespace
{
class ScriptApiMissingObjects : public ScriptApiTest
{
protected:
    // Keeps a twin alive after its native object went, as a script's field would.
    MonoObject* kept(MonoObject* twin)
    {
        // The second argument makes the handle pinned, so the twin is neither collected nor moved
        // while the test holds a plain pointer to it.
        handles.push_back(mono_gchandle_new(twin, 1));
        return twin;
    }
    void TearDown() override
    {
        // A handle keeps its object alive until it is freed, so each one is released before the
        // base class tears down.
        for (uint32_t handle : handles)
            mono_gchandle_free(handle);
        ScriptApiTest::TearDown();
    }
    std::vector<uint32_t> handles;
};

// The getters answer through an output pointer. A value other than zero tells a call that wrote
// nothing from one that wrote zeros.
const API::Vector3 marker{7, 7, 7};
// Of unit length, since 4 x 0.25 = 1, so it can also be passed to the rotation setter as a valid
// rotation.
const API::Quaternion markerRotation{0.5f, 0.5f, 0.5f, 0.5f};

// Exact comparison is right here: an output that was not touched still holds the very same floats.
bool unchanged(const API::Vector3& v)
{
    return v.x == marker.x && v.y == marker.y && v.z == marker.z;
}
bool unchanged(const API::Quaternion& q)
{
    return q.x == markerRotation.x && q.y == markerRotation.y && q.z == markerRotation.z && q.w == markerRotation.w;
}
}

TEST_F(ScriptApiMissingObjects, everyCallOnAMissingObjectGivesItsNeutralResult)
{
    GameObject* doomed = node("Doomed");
    node("DoomedChild", doomed);
    auto* doomedBody = new RigidBody(doomed);
    doomed->addComponent(doomedBody);
    ScriptInstance* doomedScript = script(doomed, "OtherScript");
    // The twins are taken and pinned now, because after the node is destroyed the native pointers
    // that lead to them may no longer be used.
    MonoObject* gameObject = kept(doomed->gameObjectTwin);
    MonoObject* transform = kept(doomed->transformTwin);
    MonoObject* body = kept(doomedBody->managedObject);
    MonoObject* scriptObject = kept(doomedScript->managedObject);
    GameObject* other = node("Other");
    // From here on doomed, doomedBody and doomedScript must not be followed; only the pinned twins
    // stand for them.
    engine.destroySceneNode(doomed);

    // A live rigid body without a Bullet body, as every body is in the editor.
    auto* idle = new RigidBody(other);
    other->addComponent(idle);
    // Needs no handle of its own in this test, since its component stays alive on the other node.
    MonoObject* idleBody = idle->managedObject;

    // A case runs its call and tells whether the outcome was neutral. Where it simply returns
    // true, the point is that the call comes back at all; what it may have logged is checked after
    // the loop.
    struct Case
    {
        const char* call;
        std::function<bool()> neutral;
    };
    // Shared by the lambdas through references. Each case that reads through them sets them back
    // to the marker first, so what an earlier call wrote cannot affect a later one.
    API::Vector3 v = marker;
    API::Quaternion q = markerRotation;
    // Neutral depends on what is missing. With the native object gone, an output stays untouched
    // and a returned value is null or zero. The live body without a Bullet body has its velocities
    // written as zero instead, and setting its pose leaves the node where it was. The rotation
    // tried there, {0, 1, 0, 0}, is of unit length and not the identity, so the node keeping its
    // identity orientation shows that it was not applied. The two set_parent cases check that the
    // live node neither gains a child nor leaves the root.
    const std::vector<Case> cases = {
        {"Transform::INTERNAL_get_position", [&] { v = marker; API_Transform::INTERNAL_get_position(transform, &v); return unchanged(v); }},
        {"Transform::INTERNAL_get_rotation", [&] { q = markerRotation; API_Transform::INTERNAL_get_rotation(transform, &q); return unchanged(q); }},
        {"Transform::INTERNAL_get_local_position", [&] { v = marker; API_Transform::INTERNAL_get_local_position(transform, &v); return unchanged(v); }},
        {"Transform::INTERNAL_get_scale", [&] { v = marker; API_Transform::INTERNAL_get_scale(transform, &v); return unchanged(v); }},
        {"Transform::INTERNAL_set_position", [&] { v = marker; API_Transform::INTERNAL_set_position(transform, &v); return true; }},
        {"Transform::INTERNAL_set_local_rotation", [&] { q = markerRotation; API_Transform::INTERNAL_set_local_rotation(transform, &q); return true; }},
        {"Transform::get_parent", [&] { return API_Transform::get_parent(transform) == nullptr; }},
        {"Transform::set_parent", [&] { API_Transform::set_parent(transform, other->transformTwin); return other->numChildren() == 0; }},
        {"Transform::set_parent of a live one to a gone one", [&] { API_Transform::set_parent(other->transformTwin, transform); return other->getParent() == root; }},
        {"Transform::get_childCount", [&] { return API_Transform::get_childCount(transform) == 0; }},
        {"Transform::INTERNAL_get_child", [&] { return API_Transform::INTERNAL_get_child(transform, 0) == nullptr; }},
        {"Transform::INTERNAL_find_child", [&] { return API_Transform::INTERNAL_find_child(transform, API::toManagedText("DoomedChild")) == nullptr; }},
        {"Transform::get_gameObject", [&] { return API_Transform::get_gameObject(transform) == nullptr; }},
        {"GameObject::get_name", [&] { return API_GameObject::get_name(gameObject) == nullptr; }},
        {"GameObject::get_tag", [&] { return API_GameObject::get_tag(gameObject) == nullptr; }},
        {"GameObject::set_tag", [&] { API_GameObject::set_tag(gameObject, API::toManagedText("Untagged")); return true; }},
        {"GameObject::get_enabled", [&] { return API_GameObject::get_enabled(gameObject) == 0; }},
        {"GameObject::set_enabled", [&] { API_GameObject::set_enabled(gameObject, 1); return true; }},
        {"GameObject::get_transform", [&] { return API_GameObject::get_transform(gameObject) == nullptr; }},
        {"GameObject::get_rigidbody", [&] { return API_GameObject::get_rigidbody(gameObject) == nullptr; }},
        {"GameObject::get_attachedObject", [&] { return API_GameObject::get_attachedObject(gameObject) == nullptr; }},
        {"GameObject::INTERNAL_get_mono_behaviour", [&] { return API_GameObject::INTERNAL_get_mono_behaviour(gameObject, API::toManagedText("OtherScript")) == nullptr; }},
        {"MonoBehaviour::get_gameObject", [&] { return API_MonoBehaviour::get_gameObject(scriptObject) == nullptr; }},
        {"MonoBehaviour::get_name", [&] { return API_MonoBehaviour::get_name(scriptObject) == nullptr; }},
        {"MonoBehaviour::get_enabled", [&] { return API_MonoBehaviour::get_enabled(scriptObject) == 0; }},
        {"MonoBehaviour::set_enabled", [&] { API_MonoBehaviour::set_enabled(scriptObject, 1); return true; }},
        {"MonoBehaviour::get_rigidbody", [&] { return API_MonoBehaviour::get_rigidbody(scriptObject) == nullptr; }},
        {"MonoBehaviour::INTERNAL_destroy_game_object", [&] { API_MonoBehaviour::INTERNAL_destroy_game_object(scriptObject, gameObject); return runtime->pendingDestroyNodes.empty(); }},
        {"MonoBehaviour::INTERNAL_destroy_component", [&] { API_MonoBehaviour::INTERNAL_destroy_component(scriptObject, body); return true; }},
        {"Component::get_enabled", [&] { return API_Component::get_enabled(body) == 0; }},
        {"Component::set_enabled", [&] { API_Component::set_enabled(body, 1); return true; }},
        {"Component::get_gameObject", [&] { return API_Component::get_gameObject(body) == nullptr; }},
        {"Rigidbody::INTERNAL_get_mass (no component)", [&] { return API_Rigidbody::INTERNAL_get_mass(body) == 0.0f; }},
        {"Rigidbody::INTERNAL_get_is_kinematic (no component)", [&] { return API_Rigidbody::INTERNAL_get_is_kinematic(body) == 0; }},
        {"Rigidbody::INTERNAL_get_position (no component)", [&] { v = marker; API_Rigidbody::INTERNAL_get_position(body, &v); return unchanged(v); }},
        {"Rigidbody::INTERNAL_get_rotation (no component)", [&] { q = markerRotation; API_Rigidbody::INTERNAL_get_rotation(body, &q); return unchanged(q); }},
        {"Rigidbody::INTERNAL_get_linear_velocity (no component)", [&] { v = marker; API_Rigidbody::INTERNAL_get_linear_velocity(body, &v); return unchanged(v); }},
        {"Rigidbody::INTERNAL_set_mass (no component)", [&] { API_Rigidbody::INTERNAL_set_mass(body, 3.0f); return true; }},
        {"Rigidbody::INTERNAL_get_mass (null object)", [&] { return API_Rigidbody::INTERNAL_get_mass(nullptr) == 0.0f; }},
        {"Rigidbody::INTERNAL_get_linear_velocity (no body)", [&] { v = marker; API_Rigidbody::INTERNAL_get_linear_velocity(idleBody, &v); return v.x == 0 && v.y == 0 && v.z == 0; }},
        {"Rigidbody::INTERNAL_get_angular_velocity (no body)", [&] { v = marker; API_Rigidbody::INTERNAL_get_angular_velocity(idleBody, &v); return v.x == 0 && v.y == 0 && v.z == 0; }},
        {"Rigidbody::INTERNAL_add_force (no body)", [&] { API::Vector3 f{1, 0, 0}, p{0, 0, 0}; API_Rigidbody::INTERNAL_add_force(idleBody, &f, &p); return true; }},
        {"Rigidbody::INTERNAL_add_torque (no body)", [&] { API::Vector3 t{1, 0, 0}; API_Rigidbody::INTERNAL_add_torque(idleBody, &t); return true; }},
        {"Rigidbody::INTERNAL_set_position (no body)", [&] { API::Vector3 p{4, 4, 4}; API_Rigidbody::INTERNAL_set_position(idleBody, &p); return other->getPosition() == Ogre::Vector3::ZERO; }},
        {"Rigidbody::INTERNAL_set_rotation (no body)", [&] { API::Quaternion r{0, 1, 0, 0}; API_Rigidbody::INTERNAL_set_rotation(idleBody, &r); return other->getOrientation() == Ogre::Quaternion::IDENTITY; }},
    };
    // EXPECT lets the remaining cases run after a failure, and the call's name tells which one it
    // was.
    for (const Case& c : cases)
        EXPECT_TRUE(c.neutral()) << c.call;
    // Only moving below an object that is gone is worth telling the user.
    ASSERT_EQ(log.lines.size(), 1u) << log.all();
    // The line comes from moving the live node below the gone one. The opposite case, moving the
    // gone one below the live node, stays silent like the other calls.
    EXPECT_EQ(log.lines[0].second, "Transform::set_parent: the new parent's object no longer exists; the object is not moved");
    // The idle body is still the live node's only component, so none of the calls removed or added
    // one there.
    EXPECT_EQ(other->components.size(), 1u);
}

TEST_F(ScriptApiMissingObjects, aScriptConstructorThatCallsOnItsOwnObjectHarmsNothing)
{
    GameObject* owner = node("Owner");
    auto* body = new RigidBody(owner);
    // Added before the script, so that the node already has a component which the constructor's
    // calls could wrongly affect.
    owner->addComponent(body);
    ScriptInstance* instance = script(owner, "ConstructorCallsScript");
    // Before the host binds the object, its own calls reach nothing.
    EXPECT_EQ(text(callStatic("CoreApi.ConstructorCallsScript", "Seen")), "True True True False True True True");
    // Whatever the constructor called must not have reached native state: the script is still
    // enabled, no node is waiting to be destroyed and the body is still attached.
    EXPECT_TRUE(instance->enabled);
    EXPECT_TRUE(runtime->pendingDestroyNodes.empty());
    // The count is 1 with the script attached as well: script instances are not counted among the
    // components, so this is the rigid body.
    EXPECT_EQ(owner->components.size(), 1u);
    // Calls made this early are ignored in silence, so a script that makes them does not fill the
    // console.
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

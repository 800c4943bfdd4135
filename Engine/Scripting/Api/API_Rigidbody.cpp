/*
 * Gives scripts access to a RigidBody component: forces, velocities, mass, the kinematic flag and
 * the pose. A call finds the component from the managed object, and most go through `withBody`,
 * which skips the work when the component or the argument is missing. Setters taking vectors, a
 * rotation or the mass check the value before it reaches the body, so a refused value leaves the
 * body's state alone. Getters of vectors and rotations write through an out pointer, while the
 * mass and the flag are returned directly.
 */
#include "Engine/Scripting/Api/API_Rigidbody.h"

#include "Engine/Components/RigidBody.h"


namespace
{
// Null when the managed object has no RigidBody behind it, so callers test the result before use.
RigidBody* bodyOf(MonoObject* self)
{
    return API::componentOf<RigidBody>(self);
}

// Runs `apply` on the component when there is one and every argument is there.
template <class Apply> void withBody(const char* callName, MonoObject* self, const void* argument, Apply&& apply)
{
    // The component is looked up inside the guard, so the lookup is covered as well as `apply`.
    // Since `argument` is tested here, the lambdas below dereference their pointer without a test
    // of their own.
    API::guarded(callName, [&] {
        if (RigidBody* body = bodyOf(self); body && argument)
            apply(*body);
    });
}
}

std::vector<InternalCall> API_Rigidbody::calls()
{
    return {
        {"INTERNAL_add_force", &INTERNAL_add_force},
        {"INTERNAL_add_torque", &INTERNAL_add_torque},
        {"INTERNAL_get_linear_velocity", &INTERNAL_get_linear_velocity},
        {"INTERNAL_set_linear_velocity", &INTERNAL_set_linear_velocity},
        {"INTERNAL_get_angular_velocity", &INTERNAL_get_angular_velocity},
        {"INTERNAL_set_angular_velocity", &INTERNAL_set_angular_velocity},
        {"INTERNAL_get_mass", &INTERNAL_get_mass},
        {"INTERNAL_set_mass", &INTERNAL_set_mass},
        {"INTERNAL_get_is_kinematic", &INTERNAL_get_is_kinematic},
        {"INTERNAL_set_is_kinematic", &INTERNAL_set_is_kinematic},
        {"INTERNAL_get_position", &INTERNAL_get_position},
        {"INTERNAL_set_position", &INTERNAL_set_position},
        {"INTERNAL_get_rotation", &INTERNAL_get_rotation},
        {"INTERNAL_set_rotation", &INTERNAL_set_rotation},
    };
}

// `withBody` tests a single pointer, so the two are folded into one: if either `force` or `point`
// is null, null is passed and nothing happens.
void API_Rigidbody::INTERNAL_add_force(MonoObject* self, API::Vector3* force, API::Vector3* point)
{
    static const char* const name = "Rigidbody::INTERNAL_add_force";
    withBody(name, self, force && point ? force : nullptr, [&](RigidBody& body) {
        // The force is tested first, and a refused force ends the call before the point is looked
        // at. Both must pass, as one bad component would be enough to spoil the body's motion.
        if (!API::refuseNonFinite(name, *force) && !API::refuseNonFinite(name, *point))
            body.addForce(API::toOgre(*force), API::toOgre(*point));
    });
}

void API_Rigidbody::INTERNAL_add_torque(MonoObject* self, API::Vector3* torque)
{
    // The name is static so that the lambda can use it without a capture; the guard and the
    // refusal both get the same text.
    static const char* const name = "Rigidbody::INTERNAL_add_torque";
    withBody(name, self, torque, [&](RigidBody& body) {
        if (!API::refuseNonFinite(name, *torque))
            body.addTorque(API::toOgre(*torque));
    });
}

void API_Rigidbody::INTERNAL_get_linear_velocity(MonoObject* self, API::Vector3* value)
{
    // The value is converted and copied into the caller's struct, so later motion of the body does
    // not change what the script holds.
    withBody("Rigidbody::INTERNAL_get_linear_velocity", self, value,
             [&](RigidBody& body) { *value = API::fromOgre(body.getLinearVelocity()); });
}

void API_Rigidbody::INTERNAL_set_linear_velocity(MonoObject* self, API::Vector3* value)
{
    static const char* const name = "Rigidbody::INTERNAL_set_linear_velocity";
    // A refused velocity leaves the previous one in force; nothing is clamped or replaced by zero.
    withBody(name, self, value, [&](RigidBody& body) {
        if (!API::refuseNonFinite(name, *value))
            body.setLinearVelocity(API::toOgre(*value));
    });
}

void API_Rigidbody::INTERNAL_get_angular_velocity(MonoObject* self, API::Vector3* value)
{
    withBody("Rigidbody::INTERNAL_get_angular_velocity", self, value,
             [&](RigidBody& body) { *value = API::fromOgre(body.getAngularVelocity()); });
}

void API_Rigidbody::INTERNAL_set_angular_velocity(MonoObject* self, API::Vector3* value)
{
    static const char* const name = "Rigidbody::INTERNAL_set_angular_velocity";
    withBody(name, self, value, [&](RigidBody& body) {
        if (!API::refuseNonFinite(name, *value))
            body.setAngularVelocity(API::toOgre(*value));
    });
}

// Has to return a value, so it calls the guard directly instead of `withBody`. The 0 given to the
// guard is the same as the one for a missing component, and a script cannot tell the two apart.
float API_Rigidbody::INTERNAL_get_mass(MonoObject* self)
{
    return API::guarded("Rigidbody::INTERNAL_get_mass", 0.0f, [&] {
        RigidBody* body = bodyOf(self);
        return body ? body->getMass() : 0.0f;
    });
}

void API_Rigidbody::INTERNAL_set_mass(MonoObject* self, float value)
{
    static const char* const name = "Rigidbody::INTERNAL_set_mass";
    // The value is a plain float with no pointer to test, so `self` fills the argument slot and
    // the component alone decides whether the lambda runs.
    withBody(name, self, self, [&](RigidBody& body) {
        // The check is given the word "mass" besides the call's name, so that it can say which
        // quantity it is about.
        if (!API::refuseNonSize(name, "mass", value))
            body.setMass(value);
    });
}

MonoBoolean API_Rigidbody::INTERNAL_get_is_kinematic(MonoObject* self)
{
    return API::guarded("Rigidbody::INTERNAL_get_is_kinematic", MonoBoolean(0), [&] {
        RigidBody* body = bodyOf(self);
        // Reduced to exactly 1 or 0, the two values a managed bool is expected to hold in its
        // single byte.
        return MonoBoolean(body && body->isKinematic ? 1 : 0);
    });
}

void API_Rigidbody::INTERNAL_set_is_kinematic(MonoObject* self, MonoBoolean value)
{
    // `self` again stands in for the argument pointer. Any nonzero byte counts as true.
    withBody("Rigidbody::INTERNAL_set_is_kinematic", self, self,
             [&](RigidBody& body) { body.setIsKinematic(value != 0); });
}

void API_Rigidbody::INTERNAL_get_position(MonoObject* self, API::Vector3* value)
{
    withBody("Rigidbody::INTERNAL_get_position", self, value,
             [&](RigidBody& body) { *value = API::fromOgre(body.getPosition()); });
}

void API_Rigidbody::INTERNAL_set_position(MonoObject* self, API::Vector3* value)
{
    static const char* const name = "Rigidbody::INTERNAL_set_position";
    // The position is handed to the body and not to a scene node, and the getter above reads it
    // back from the body too.
    withBody(name, self, value, [&](RigidBody& body) {
        if (!API::refuseNonFinite(name, *value))
            body.setPosition(API::toOgre(*value));
    });
}

void API_Rigidbody::INTERNAL_get_rotation(MonoObject* self, API::Quaternion* value)
{
    withBody("Rigidbody::INTERNAL_get_rotation", self, value,
             [&](RigidBody& body) { *value = API::fromOgre(body.getRotation()); });
}

void API_Rigidbody::INTERNAL_set_rotation(MonoObject* self, API::Quaternion* value)
{
    static const char* const name = "Rigidbody::INTERNAL_set_rotation";
    withBody(name, self, value, [&](RigidBody& body) {
        // A zero or broken quaternion would put NaN into the body and from there into the node.
        if (API::refuseNonRotation(name, *value))
            return;
        // Has to come after the refusal: normalise() divides by the length, which a zero
        // quaternion does not have. One that passes the check but is off unit length is scaled to
        // it, so w 2 with x, y and z 0 would become w 1.
        Ogre::Quaternion rotation = API::toOgre(*value);
        rotation.normalise();
        body.setRotation(rotation);
    });
}

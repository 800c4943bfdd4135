/*
 * Resets stored physics values that would upset Bullet, field by field, before bodies are built
 * from them. checkPhysicsRecords walks a node's component lists, and checkAll picks the overload
 * for each record type. An overload sets up a Fields object with the names for its messages and
 * passes it each value with a fallback, mostly taken from a default-constructed record, so
 * changing a record's defaults also changes what bad values turn into. Records are edited in
 * place, and good values stay as they are.
 */
#include "Engine/Scene/PhysicsRecordChecks.h"

#include <cmath>
#include <sstream>

namespace
{
// Far beyond any scene, yet small enough that a mass times a squared length (the inertia) stays a float.
const float LENGTH_LIMIT = 1.0e6f; // world units; also the bound of the plain factors (friction, stiffness ...)
// With both limits reached, 1e9 times 1e6 squared is 1e21, far below the float maximum of about
// 3.4e38.
const float MASS_LIMIT = 1.0e9f;   // kilograms
const float RIGID_BODY_DEFAULT_MASS = 1.0f; // what a new rigid body has; a stored record has 0

// The bound is inclusive and applies to the absolute value, so negative numbers pass, as gravity
// and offsets need. NaN and both infinities fail.
bool usable(float value, float limit = LENGTH_LIMIT)
{
    return std::isfinite(value) && std::fabs(value) <= limit;
}

bool usable(const SVector3& value)
{
    return usable(value.x) && usable(value.y) && usable(value.z);
}

// The squared length must exceed 1e-12, meaning a length above 0.000001: (0, 0, 0.001) gives 1e-6
// and passes, while (0, 0, 0.0000001) gives 1e-14 and fails. The range test runs first, so the
// squares add up to at most 3e12 and cannot overflow. The vector need not have length 1.
bool usableDirection(const SVector3& value)
{
    return usable(value) && value.x * value.x + value.y * value.y + value.z * value.z > 1.0e-12f;
}

// Only a quaternion too close to zero to be normalised is refused for its length; one that is not
// of unit length passes unchanged.
bool usableRotation(const SQuaternion& q)
{
    return usable(q.x) && usable(q.y) && usable(q.z) && usable(q.w) &&
           q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w > 1.0e-12f;
}

// Zero is allowed, being Bullet's mark for a body that does not move; negative masses are not.
bool usableMass(float value)
{
    return std::isfinite(value) && value >= 0.0f && value <= MASS_LIMIT;
}

// A vehicle's axis holds Bullet's right, up and forward indices as floats, each taken by truncation.
bool usableAxisIndex(float value)
{
    // 2.9 passes because it truncates to 2, and 3.0 fails. -0.5 would truncate to 0 but is refused
    // as negative.
    return std::isfinite(value) && value >= 0.0f && value < 3.0f;
}

// A stream prints very small and very large values readably, where std::to_string would show
// 0.0000001 as 0.000000. The two overloads below build on this one.
std::string text(float value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string text(const SVector3& value)
{
    return "(" + text(value.x) + ", " + text(value.y) + ", " + text(value.z) + ")";
}

std::string text(const SQuaternion& value)
{
    return "(" + text(value.x) + ", " + text(value.y) + ", " + text(value.z) + ", " + text(value.w) + ")";
}

// Names the object and the component in every line it gives.
class Fields
{
public:
    Fields(const std::string& object, const char* component, const PhysicsRecordWarning& warn)
        : object(object), component(component), warn(warn)
    {
    }

    // The message is made before the assignment because it shows the old value. With an empty
    // `warn` the value is still replaced, only silently. The text overloads must stay declared
    // above this template, or the call for a float would not find them.
    template <class T> void replace(T& value, const T& fallback, const char* field)
    {
        if (warn)
            warn("The object \"" + object + "\" has a " + component + " " + field + " " + text(value) +
                 " that physics cannot use; it is reset to " + text(fallback));
        value = fallback;
    }

    void scalar(float& value, float fallback, const char* field)
    {
        if (!usable(value))
            replace(value, fallback, field);
    }
    void mass(float& value, float fallback, const char* field)
    {
        if (!usableMass(value))
            replace(value, fallback, field);
    }
    void vector(SVector3& value, const SVector3& fallback, const char* field)
    {
        if (!usable(value))
            replace(value, fallback, field);
    }
    void direction(SVector3& value, const SVector3& fallback, const char* field)
    {
        if (!usableDirection(value))
            replace(value, fallback, field);
    }
    void rotation(SQuaternion& value, const SQuaternion& fallback, const char* field)
    {
        if (!usableRotation(value))
            replace(value, fallback, field);
    }

private:
    // All three members refer to data owned by the caller, so a Fields object must not outlive the
    // call that made it.
    const std::string& object;
    const char* component;
    const PhysicsRecordWarning& warn;
};

// Shared by the joint types; each instantiation has its own `defaults`, so the anchors fall back
// to those of that very joint type.
template <class Record> void checkJointBase(Record& record, Fields& fields)
{
    static const Record defaults;
    fields.vector(record.anchor, defaults.anchor, "anchor");
    fields.vector(record.connectedAnchor, defaults.connectedAnchor, "connected anchor");
}

void checkWheel(SWheelInfo& wheel, Fields& fields)
{
    static const SWheelInfo defaults;
    fields.scalar(wheel.radius, defaults.radius, "radius");
    fields.scalar(wheel.width, defaults.width, "width");
    fields.scalar(wheel.suspensionStiffness, defaults.suspensionStiffness, "suspension stiffness");
    fields.scalar(wheel.suspensionDamping, defaults.suspensionDamping, "suspension damping");
    fields.scalar(wheel.suspensionCompression, defaults.suspensionCompression, "suspension compression");
    fields.scalar(wheel.suspensionRestLength, defaults.suspensionRestLength, "suspension rest length");
    fields.scalar(wheel.friction, defaults.friction, "friction");
    fields.scalar(wheel.rollInfluence, defaults.rollInfluence, "roll influence");
    fields.direction(wheel.direction, defaults.direction, "direction");
    fields.direction(wheel.axle, defaults.axle, "axle");
    fields.vector(wheel.connectionPoint, defaults.connectionPoint, "connection point");
}

// The overload is chosen by the element type, and the loop takes references so that corrections
// land in the node's own lists.
template <class Record>
void checkAll(std::vector<Record>& records, const std::string& object, const PhysicsRecordWarning& warn)
{
    for (Record& record : records)
        checkPhysicsRecord(record, object, warn);
}

}

void checkPhysicsRecord(SRigidBody& record, const std::string& object, const PhysicsRecordWarning& warn)
{
    static const SRigidBody defaults;
    Fields fields(object, "rigid body", warn);
    // The fallback is not defaults.mass, which is 0: a body with a broken mass would then come
    // back immovable. A stored 0 is valid and stays.
    fields.mass(record.mass, RIGID_BODY_DEFAULT_MASS, "mass");
    fields.vector(record.gravity, defaults.gravity, "gravity");
    fields.scalar(record.friction, defaults.friction, "friction");
    fields.scalar(record.bounciness, defaults.bounciness, "bounciness");
    fields.scalar(record.linearDamping, defaults.linearDamping, "linear damping");
    fields.scalar(record.angularDamping, defaults.angularDamping, "angular damping");
}

void checkPhysicsRecord(SBoxCollider& record, const std::string& object, const PhysicsRecordWarning& warn)
{
    static const SBoxCollider defaults;
    Fields fields(object, "box collider", warn);
    fields.vector(record.size, defaults.size, "size");
    fields.vector(record.offset, defaults.offset, "offset");
    fields.rotation(record.rotation, defaults.rotation, "rotation");
}

void checkPhysicsRecord(SCapsuleCollider& record, const std::string& object, const PhysicsRecordWarning& warn)
{
    static const SCapsuleCollider defaults;
    Fields fields(object, "capsule collider", warn);
    fields.scalar(record.radius, defaults.radius, "radius");
    fields.scalar(record.height, defaults.height, "height");
    fields.vector(record.offset, defaults.offset, "offset");
    fields.rotation(record.rotation, defaults.rotation, "rotation");
}

void checkPhysicsRecord(SSphereCollider& record, const std::string& object, const PhysicsRecordWarning& warn)
{
    static const SSphereCollider defaults;
    Fields fields(object, "sphere collider", warn);
    fields.scalar(record.radius, defaults.radius, "radius");
    fields.vector(record.offset, defaults.offset, "offset");
}

void checkPhysicsRecord(SHingeJoint& record, const std::string& object, const PhysicsRecordWarning& warn)
{
    static const SHingeJoint defaults;
    Fields fields(object, "hinge joint", warn);
    checkJointBase(record, fields);
    fields.direction(record.axis, defaults.axis, "axis");
    fields.scalar(record.lowerLimit, defaults.lowerLimit, "lower limit");
    fields.scalar(record.upperLimit, defaults.upperLimit, "upper limit");
}

void checkPhysicsRecord(SFixedJoint& record, const std::string& object, const PhysicsRecordWarning& warn)
{
    Fields fields(object, "fixed joint", warn);
    checkJointBase(record, fields);
}

void checkPhysicsRecord(SCharacterJoint& record, const std::string& object, const PhysicsRecordWarning& warn)
{
    static const SCharacterJoint defaults;
    Fields fields(object, "character joint", warn);
    checkJointBase(record, fields);
    fields.vector(record.limitMin, defaults.limitMin, "lower limits");
    fields.vector(record.limitMax, defaults.limitMax, "upper limits");
    fields.vector(record.auxVector1, defaults.auxVector1, "spare vector 1");
    fields.vector(record.auxVector2, defaults.auxVector2, "spare vector 2");
}

void checkPhysicsRecord(SVehicle& record, const std::string& object, const PhysicsRecordWarning& warn)
{
    static const SVehicle defaults;
    // A reference, not a copy: the message has to be built before record.axis is overwritten
    // below.
    const SVector3& axis = record.axis;
    if (!usableAxisIndex(axis.x) || !usableAxisIndex(axis.y) || !usableAxisIndex(axis.z))
    {
        if (warn)
            warn("The object \"" + object + "\" has a vehicle axis " + text(axis) +
                 " whose indices are not 0, 1 or 2; the vehicle keeps its default axes " + text(defaults.axis));
        // The three indices are replaced together. Swapping only the bad one for its default could
        // give two axes the same index.
        record.axis = defaults.axis;
    }
    for (std::size_t index = 0; index < record.wheels.size(); ++index)
    {
        const std::string wheel = "vehicle wheel " + std::to_string(index + 1);
        // `wheel` must be declared before `fields`, which keeps only the pointer to its
        // characters. Counting starts at 1, so index 0 is reported as vehicle wheel 1.
        Fields fields(object, wheel.c_str(), warn);
        checkWheel(record.wheels[index], fields);
    }
}

// A new physics component list on the node needs its own line here, or its values go unchecked.
void checkPhysicsRecords(SSceneNode& record, const PhysicsRecordWarning& warn)
{
    checkAll(record.rigidBodies, record.name, warn);
    checkAll(record.boxColliders, record.name, warn);
    checkAll(record.capsuleColliders, record.name, warn);
    checkAll(record.sphereColliders, record.name, warn);
    checkAll(record.hingeJoints, record.name, warn);
    checkAll(record.fixedJoints, record.name, warn);
    checkAll(record.characterJoints, record.name, warn);
    checkAll(record.vehicles, record.name, warn);
}

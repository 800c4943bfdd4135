/*
 * Builds and converts rotations for scripts, with angles in degrees. The INTERNAL_ calls share one
 * shape: inside a guard they check their pointers, convert to Ogre types where Ogre does the
 * maths, and write the outcome through `result`, which stays untouched when a pointer is null.
 * `euler` and `lookRotation` hold the maths that Ogre is not asked for, and can be called from
 * native code as well.
 */
#include "Engine/Scripting/Api/API_Quaternion.h"

#include "Engine/Core/RotationHelpers.h"

#include <OgreMath.h>

#include <cmath>

std::vector<InternalCall> API_Quaternion::calls()
{
    return {
        {"INTERNAL_AngleAxis", &INTERNAL_AngleAxis},
        {"INTERNAL_Euler", &INTERNAL_Euler},
        {"INTERNAL_EulerAngles", &INTERNAL_EulerAngles},
        {"INTERNAL_LookRotation", &INTERNAL_LookRotation},
        {"INTERNAL_Slerp", &INTERNAL_Slerp},
    };
}

// The expanded product qz * qy * qx, in which the rightmost factor turns first. For (0, 90, 0) the
// half angle hy is 45 degrees, so cy and sy are about 0.7071, the other cosines are 1 and the
// other sines 0: w and y come out as 0.7071, x and z as 0.
API::Quaternion API_Quaternion::euler(const API::Vector3& degrees)
{
    // PI / 360 does two steps at once, degrees to radians and the halving that quaternion terms
    // need. The sums run in double and are rounded to float only at the end.
    const double toHalfRadians = Ogre::Math::PI / 360.0;
    const double hx = degrees.x * toHalfRadians, hy = degrees.y * toHalfRadians, hz = degrees.z * toHalfRadians;
    const double cx = std::cos(hx), cy = std::cos(hy), cz = std::cos(hz);
    const double sx = std::sin(hx), sy = std::sin(hy), sz = std::sin(hz);
    API::Quaternion q;
    q.w = float(cy * cz * cx + sy * sz * sx);
    q.x = float(cy * cz * sx - sy * sz * cx);
    q.y = float(sy * cz * cx + cy * sz * sx);
    q.z = float(cy * sz * cx - sy * cz * sx);
    return q;
}

// Builds three axes at right angles and turns them into a quaternion. For forward (2, 0, 0), f is
// (1, 0, 0), xAxis is (0, 0, -1) and yAxis, their cross product, is (0, 1, 0).
Ogre::Quaternion API_Quaternion::lookRotation(const Ogre::Vector3& forward)
{
    const float length = forward.length();
    // Written as a negated comparison so that a NaN length lands here too; isfinite adds the
    // infinite one.
    if (!(length > 1e-6f) || !std::isfinite(length))
        return Ogre::Quaternion::IDENTITY; // no direction to look along
    const Ogre::Vector3 f = forward / length;
    // This is world up crossed with f, so it is horizontal and at right angles to f. Its length
    // shrinks as f nears the vertical, hence the test that follows and the normalise after it.
    Ogre::Vector3 xAxis(f.z, 0.0f, -f.x);
    // Straight up or down there is no horizontal right angle to f: world X serves, which is at right angles there.
    if (xAxis.length() < 1e-6f)
        xAxis = Ogre::Vector3::UNIT_X;
    xAxis.normalise();
    const Ogre::Vector3 yAxis = f.crossProduct(xAxis);
    Ogre::Quaternion result;
    result.FromAxes(xAxis, yAxis, f);
    result.normalise();
    return result;
}

void API_Quaternion::INTERNAL_AngleAxis(float angle, API::Vector3* axis, API::Quaternion* result)
{
    API::guarded("Quaternion::INTERNAL_AngleAxis", [&] {
        if (!axis || !result)
            return;
        Ogre::Quaternion q;
        // The axis goes in as the script gave it; Ogre's formula yields a unit quaternion only for
        // an axis of unit length.
        q.FromAngleAxis(Ogre::Degree(angle), API::toOgre(*axis));
        *result = API::fromOgre(q);
    });
}

void API_Quaternion::INTERNAL_Euler(API::Vector3* angles, API::Quaternion* result)
{
    API::guarded("Quaternion::INTERNAL_Euler", [&] {
        if (angles && result)
            *result = euler(*angles);
    });
}

void API_Quaternion::INTERNAL_EulerAngles(API::Quaternion* rotation, API::Vector3* result)
{
    API::guarded("Quaternion::INTERNAL_EulerAngles", [&] {
        if (rotation && result)
            *result = API::fromOgre(quaternionToEuler(API::toOgre(*rotation)));
    });
}

void API_Quaternion::INTERNAL_LookRotation(API::Vector3* forward, API::Quaternion* result)
{
    API::guarded("Quaternion::INTERNAL_LookRotation", [&] {
        if (forward && result)
            *result = API::fromOgre(lookRotation(API::toOgre(*forward)));
    });
}

// The final `true` asks Ogre for the shortest path: q and -q are the same rotation, and without it
// the blend could go the long way round. `t` is passed on unclamped.
void API_Quaternion::INTERNAL_Slerp(API::Quaternion* a, API::Quaternion* b, float t, API::Quaternion* result)
{
    API::guarded("Quaternion::INTERNAL_Slerp", [&] {
        if (a && b && result)
            *result = API::fromOgre(Ogre::Quaternion::Slerp(t, API::toOgre(*a), API::toOgre(*b), true));
    });
}

#include "Engine/Core/RotationHelpers.h"

#include <cmath>

namespace
{
const float DEGREES_PER_RADIAN = static_cast<float>(180.0 / M_PI);
// Within about 2.6 degrees of a pole the two outer angles can no longer be told apart reliably.
const float POLE_THRESHOLD = 0.4995f;

float wrapDegrees(float value)
{
    while (value > 360.0f)
        value -= 360.0f;
    while (value < 0.0f)
        value += 360.0f;
    return value;
}
}

Ogre::Vector3 quaternionToEuler(const Ogre::Quaternion& rotation)
{
    const float n = rotation.w * rotation.w + rotation.x * rotation.x + rotation.y * rotation.y +
                    rotation.z * rotation.z;
    if (!(n > 0.0f))
        return Ogre::Vector3::ZERO;

    // The pole test uses the pair that the middle (y) angle is computed from: the gimbal lock of this order is
    // at y = +-90 degrees, not at x = 90.
    const float t = rotation.w * rotation.y - rotation.z * rotation.x;
    if (t > POLE_THRESHOLD * n)
    {
        const float x = 2.0f * std::atan2(rotation.x, rotation.w) * DEGREES_PER_RADIAN;
        return wrapEulerDegrees(Ogre::Vector3(x, 90.0f, 0.0f));
    }
    if (t < -POLE_THRESHOLD * n)
    {
        const float x = 2.0f * std::atan2(rotation.x, rotation.w) * DEGREES_PER_RADIAN;
        return wrapEulerDegrees(Ogre::Vector3(x, -90.0f, 0.0f));
    }

    // Normalising through n keeps a scaled quaternion's angles equal to those of its unit form.
    const double w = rotation.w, qx = rotation.x, qy = rotation.y, qz = rotation.z;
    const double norm = n;
    const double x = std::atan2(2.0 * (w * qx + qy * qz), norm - 2.0 * (qx * qx + qy * qy));
    const double s = 2.0 * (w * qy - qz * qx) / norm;
    const double y = std::fabs(s) >= 1.0 ? std::copysign(M_PI / 2.0, s) : std::asin(s);
    const double z = std::atan2(2.0 * (w * qz + qx * qy), norm - 2.0 * (qy * qy + qz * qz));
    return wrapEulerDegrees(Ogre::Vector3(static_cast<float>(x) * DEGREES_PER_RADIAN,
                                          static_cast<float>(y) * DEGREES_PER_RADIAN,
                                          static_cast<float>(z) * DEGREES_PER_RADIAN));
}

Ogre::Vector3 wrapEulerDegrees(const Ogre::Vector3& degrees)
{
    return Ogre::Vector3(wrapDegrees(degrees.x), wrapDegrees(degrees.y), wrapDegrees(degrees.z));
}

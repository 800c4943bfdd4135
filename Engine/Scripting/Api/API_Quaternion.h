#pragma once

#include "Engine/Scripting/Api/ApiSupport.h"
#include "Engine/Scripting/InternalCalls.h"

#include <vector>

// Rotation maths for scripts; angles in degrees.
class API_Quaternion
{
public:
    static std::vector<InternalCall> calls();

    static void INTERNAL_AngleAxis(float angle, API::Vector3* axis, API::Quaternion* result);
    static void INTERNAL_Euler(API::Vector3* angles, API::Quaternion* result);
    static void INTERNAL_EulerAngles(API::Quaternion* rotation, API::Vector3* result);
    static void INTERNAL_LookRotation(API::Vector3* forward, API::Quaternion* result);
    static void INTERNAL_Slerp(API::Quaternion* a, API::Quaternion* b, float t, API::Quaternion* result);

    // About X by x, then Y by y, then Z by z degrees, about the fixed axes.
    static API::Quaternion euler(const API::Vector3& degrees);
    // Local z along `forward`, local y in the vertical plane through it; never NaN.
    static Ogre::Quaternion lookRotation(const Ogre::Vector3& forward);
};

#include "Engine/Core/RotationHelpers.h"

#include <gtest/gtest.h>

#include <OgreMath.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
Ogre::Quaternion about(const Ogre::Vector3& axis, float degrees)
{
    return Ogre::Quaternion(Ogre::Degree(degrees), axis);
}

// The order the conversion assumes: x first, then y, then z.
Ogre::Quaternion fromEuler(const Ogre::Vector3& degrees)
{
    return about(Ogre::Vector3::UNIT_Z, degrees.z) * about(Ogre::Vector3::UNIT_Y, degrees.y) *
           about(Ogre::Vector3::UNIT_X, degrees.x);
}

// Two quaternions describe the same rotation when they are equal up to sign.
double sameRotation(const Ogre::Quaternion& a, const Ogre::Quaternion& b)
{
    return std::fabs(a.Dot(b) / (a.Norm() * b.Norm())); // Norm() is the length
}

// Angles compared on the circle: a rounding just below 0 comes out as 360, which is the same angle.
float angleDistance(float a, float b)
{
    const float difference = std::fmod(std::fabs(a - b), 360.0f);
    return std::min(difference, 360.0f - difference);
}

void expectDegrees(const Ogre::Vector3& expected, const Ogre::Vector3& actual, const char* label)
{
    const float tolerance = 2e-3f;
    EXPECT_LT(angleDistance(expected.x, actual.x), tolerance) << label << " x " << actual.x;
    EXPECT_LT(angleDistance(expected.y, actual.y), tolerance) << label << " y " << actual.y;
    EXPECT_LT(angleDistance(expected.z, actual.z), tolerance) << label << " z " << actual.z;
}
}

TEST(RotationHelpers, knownRotationsGiveTheirAnglesInZeroTo360)
{
    struct Case
    {
        const char* label;
        Ogre::Quaternion rotation;
        Ogre::Vector3 expected;
    };
    const std::vector<Case> cases = {
        {"identity", Ogre::Quaternion(1, 0, 0, 0), {0, 0, 0}},
        {"-90 about x", about(Ogre::Vector3::UNIT_X, -90), {270, 0, 0}},
        {"-90 about y (south pole)", about(Ogre::Vector3::UNIT_Y, -90), {0, 270, 0}},
        {"-90 about z", about(Ogre::Vector3::UNIT_Z, -90), {0, 0, 270}},
        {"45 about z", about(Ogre::Vector3::UNIT_Z, 45), {0, 0, 45}},
        // Around 90 degrees about x nothing is locked: the angle must come back as it went in.
        {"88 about x", about(Ogre::Vector3::UNIT_X, 88), {88, 0, 0}},
        {"89 about x", about(Ogre::Vector3::UNIT_X, 89), {89, 0, 0}},
        {"90 about x", about(Ogre::Vector3::UNIT_X, 90), {90, 0, 0}},
        {"91 about x", about(Ogre::Vector3::UNIT_X, 91), {91, 0, 0}},
        {"92 about x", about(Ogre::Vector3::UNIT_X, 92), {92, 0, 0}},
        {"-88 about x", about(Ogre::Vector3::UNIT_X, -88), {272, 0, 0}},
        {"88 about x then 30 about z", fromEuler({88, 0, 30}), {88, 0, 30}},
        // The real poles are those of the middle angle.
        {"90 about y (north pole)", about(Ogre::Vector3::UNIT_Y, 90), {0, 90, 0}},
        {"87 about y", about(Ogre::Vector3::UNIT_Y, 87), {0, 87, 0}},
        {"89 about y is inside the pole band", about(Ogre::Vector3::UNIT_Y, 89), {0, 90, 0}},
        {"30 about x, then 90 about y", fromEuler({30, 90, 0}), {30, 90, 0}},
        {"93 about y goes over the top", about(Ogre::Vector3::UNIT_Y, 93), {180, 87, 180}},
        {"scaled -90 about x", about(Ogre::Vector3::UNIT_X, -90) * 3.0f, {270, 0, 0}},
        {"zero quaternion", Ogre::Quaternion(0, 0, 0, 0), {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        const Ogre::Vector3 euler = quaternionToEuler(c.rotation);
        expectDegrees(c.expected, euler, c.label);
    }
}

TEST(RotationHelpers, anglesConvertBackToTheSameRotation)
{
    // Checked independently of the formulas: the angles must rebuild the rotation they came from, also within
    // a few degrees of every pole and for scaled quaternions.
    std::vector<Ogre::Vector3> inputs;
    for (float x : {0.0f, 37.0f, 88.0f, 89.5f, 90.0f, 90.5f, 92.0f, 181.0f, 268.0f, 272.0f})
        for (float y : {0.0f, 45.0f, 87.0f, 87.5f, 88.0f, 89.9f, 90.0f, -88.0f, -89.9f, -90.0f})
            for (float z : {0.0f, 15.0f, 91.0f, 300.0f})
                inputs.emplace_back(x, y, z);
    for (const Ogre::Vector3& input : inputs)
    {
        for (float scale : {1.0f, 0.25f, 7.0f})
        {
            const Ogre::Quaternion rotation = fromEuler(input) * scale;
            const Ogre::Vector3 euler = quaternionToEuler(rotation);
            for (float component : {euler.x, euler.y, euler.z})
            {
                EXPECT_GE(component, 0.0f);
                EXPECT_LE(component, 360.0f);
            }
            // Within the pole band (|sin y| above 0.999, 2.56 degrees wide) y is snapped to +-90 and z to 0, which
            // moves the rotation by up to twice the band; everywhere else the rotation must come back exactly.
            const bool inPoleBand = std::fabs(std::sin(Ogre::Degree(input.y).valueRadians())) > 0.999f;
            const double closeness = sameRotation(rotation, fromEuler(euler));
            if (inPoleBand)
                EXPECT_GT(closeness, std::cos(Ogre::Degree(2.0f * 2.6f).valueRadians() / 2.0f)) << input << " " << euler;
            else
                EXPECT_NEAR(1.0, closeness, 2e-6) << "in " << input << " scale " << scale << " out " << euler;
        }
    }
}

TEST(RotationHelpers, poleDecisionIsTheSameForScaledQuaternions)
{
    // 87.5 degrees about y lies just outside the pole band (about 87.44 degrees), 87.3 just inside the normal one.
    for (float degrees : {87.3f, 87.5f, 90.0f, -87.5f})
    {
        const Ogre::Quaternion unit = about(Ogre::Vector3::UNIT_Y, degrees) * about(Ogre::Vector3::UNIT_X, 20.0f);
        const Ogre::Vector3 reference = quaternionToEuler(unit);
        for (float scale : {0.1f, 3.0f})
            expectDegrees(reference, quaternionToEuler(unit * scale), "scaled");
    }
    // Inside the band the free angle is all on x.
    const Ogre::Vector3 pole = quaternionToEuler(fromEuler({20, 88, 0}));
    EXPECT_NEAR(90.0f, pole.y, 1e-4f);
    EXPECT_FLOAT_EQ(0.0f, pole.z);
}

TEST(RotationHelpers, wrapBringsEachComponentIntoZeroTo360)
{
    struct Case
    {
        Ogre::Vector3 input;
        Ogre::Vector3 expected;
    };
    const std::vector<Case> cases = {
        {{-90, 450, 360}, {270, 90, 360}},
        {{0, -720, 1080}, {0, 0, 360}},
        {{-0.5f, 360.5f, 720.25f}, {359.5f, 0.5f, 0.25f}},
    };
    for (const Case& c : cases)
    {
        const Ogre::Vector3 wrapped = wrapEulerDegrees(c.input);
        EXPECT_FLOAT_EQ(c.expected.x, wrapped.x) << c.input;
        EXPECT_FLOAT_EQ(c.expected.y, wrapped.y) << c.input;
        EXPECT_FLOAT_EQ(c.expected.z, wrapped.z) << c.input;
    }
}

// The baker's steps that read no OGRE object, each with known numbers.
#include "Editor/AssetEditors/LightmapBaker.h"

#include <OgreMath.h>
#include <OgreRay.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
LightmapLight directional(const Ogre::Vector3& direction, float power)
{
    LightmapLight light;
    light.type = LightmapLight::Type::Directional;
    light.direction = direction.normalisedCopy();
    light.powerScale = power;
    return light;
}

LightmapLight point(const Ogre::Vector3& position, float range, float power = 1.0f)
{
    LightmapLight light;
    light.type = LightmapLight::Type::Point;
    light.position = position;
    light.range = range;
    light.powerScale = power;
    return light;
}

// A spotlight at height 10 pointing straight down, cones of 40 and 60 degrees.
LightmapLight spot()
{
    LightmapLight light = point({0, 10, 0}, 100.0f);
    light.type = LightmapLight::Type::Spot;
    light.direction = Ogre::Vector3::NEGATIVE_UNIT_Y;
    light.innerAngle = Ogre::Degree(40).valueRadians();
    light.outerAngle = Ogre::Degree(60).valueRadians();
    return light;
}

// The point on the floor seen from the spotlight at `degrees` off its axis.
Ogre::Vector3 floorAt(float degrees)
{
    return {10.0f * std::tan(Ogre::Degree(degrees).valueRadians()), 0.0f, 0.0f};
}
}

TEST(LightmapBakingSteps, eachLightTypeWeighsAPointByItsFormula)
{
    const Ogre::Vector3 up = Ogre::Vector3::UNIT_Y;
    // The spotlight's weight without its cone: facing and distance only.
    auto uncut = [&](const Ogre::Vector3& position) {
        const Ogre::Vector3 toLight = spot().position - position;
        return toLight.normalisedCopy().dotProduct(up) * (1 - toLight.length() / 120.0f) * 0.8f;
    };
    const struct
    {
        const char* what;
        LightmapLight light;
        Ogre::Vector3 position;
        float weight;
    } cases[] = {
        {"directional facing the surface", directional({0, -1, 0}, 1.0f), {0, 0, 0}, 0.8f},
        {"directional of power 2: no clamp on the weight", directional({0, -1, 0}, 2.0f), {0, 0, 0}, 1.6f},
        {"directional at 60 degrees", directional({std::sqrt(3.0f), -1, 0}, 1.0f), {0, 0, 0}, 0.4f},
        {"directional from below", directional({0, 1, 0}, 1.0f), {0, 0, 0}, 0.0f},
        {"point right above at a quarter of 1.2 ranges", point({0, 3, 0}, 10.0f), {0, 0, 0}, 0.75f * 0.8f},
        {"point at 1.2 ranges", point({0, 12, 0}, 10.0f), {0, 0, 0}, 0.0f},
        {"point past 1.2 ranges", point({0, 20, 0}, 10.0f), {0, 0, 0}, 0.0f},
        {"point of power 4: limited to 1 before the 0.8", point({0, 3, 0}, 10.0f, 4.0f), {0, 0, 0}, 0.8f},
        {"point below the surface", point({0, -3, 0}, 10.0f), {0, 0, 0}, 0.0f},
        {"spot on its axis", spot(), floorAt(0), (1 - 10 / 120.f) * 0.8f},
        {"spot inside half its inner angle", spot(), floorAt(19), uncut(floorAt(19))},
        {"spot beyond half its outer angle", spot(), floorAt(31), 0.0f},
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR(LightmapBaking::lightShare(c.light, c.position, up).weight, c.weight, 1e-5f) << c.what;
    }
}

TEST(LightmapBakingSteps, aSpotlightFadesBetweenHalfItsInnerAndHalfItsOuterAngle)
{
    const Ogre::Vector3 up = Ogre::Vector3::UNIT_Y;
    const LightmapLight light = spot();
    // Half-way between the cosines of 20 and 30 degrees the cone passes half of the light.
    const float c = (std::cos(Ogre::Degree(20).valueRadians()) + std::cos(Ogre::Degree(30).valueRadians())) / 2;
    const Ogre::Vector3 position = floorAt(Ogre::Radian(std::acos(c)).valueDegrees());
    const Ogre::Vector3 toLight = light.position - position;
    const float uncut = toLight.normalisedCopy().dotProduct(up) * (1 - toLight.length() / 120.0f) * 0.8f;
    EXPECT_NEAR(LightmapBaking::lightShare(light, position, up).weight, uncut * 0.5f, 1e-4f);

    // Equal cones: a hard edge, no division by zero.
    LightmapLight hard = light;
    hard.outerAngle = hard.innerAngle;
    EXPECT_GT(LightmapBaking::lightShare(hard, floorAt(19), up).weight, 0.0f);
    EXPECT_EQ(LightmapBaking::lightShare(hard, floorAt(21), up).weight, 0.0f);
}

TEST(LightmapBakingSteps, theShadowRaysRunFromTheLightToThePoint)
{
    const Ogre::Vector3 up = Ogre::Vector3::UNIT_Y;
    const LightmapLightShare sun = LightmapBaking::lightShare(directional({0, -1, 0}, 1.0f), {1, 0, 2}, up);
    EXPECT_EQ(sun.rayOrigin, Ogre::Vector3(1, 1000, 2));
    EXPECT_EQ(sun.rayDirection, Ogre::Vector3(0, -1, 0));
    EXPECT_FLOAT_EQ(sun.rayLength, 999.999f);
    const LightmapLightShare lamp = LightmapBaking::lightShare(point({0, 4, 0}, 10.0f), {0, 0, 0}, up);
    EXPECT_EQ(lamp.rayOrigin, Ogre::Vector3(0, 4, 0));
    EXPECT_EQ(lamp.rayDirection, Ogre::Vector3(0, -1, 0));
    EXPECT_FLOAT_EQ(lamp.rayLength, 3.999f);
}

TEST(LightmapBakingSteps, aTexelSumsTheUnshadowedLightsOverTheAmbientAndClamps)
{
    const Ogre::Vector3 up = Ogre::Vector3::UNIT_Y;
    LightmapBakeScene scene;
    EXPECT_EQ(LightmapBaking::lightTexel(scene, Ogre::Vector3::ZERO, up), Ogre::ColourValue(0.2f, 0.2f, 0.2f, 0.0f));

    // A roof at height 5 over x from -1 to 1, facing up to the lights (counter-clockwise seen from above): a ray
    // from above meets its front face.
    scene.shadows.build({{-1, 5, -1}, {-1, 5, 1}, {1, 5, 1}, {-1, 5, -1}, {1, 5, 1}, {1, 5, -1}});
    LightmapLight sun = directional({0, -1, 0}, 2.0f); // 1.6 before the clamp
    sun.diffuse = Ogre::ColourValue(1.0f, 0.5f, 0.0f);
    LightmapLight side = directional({1, -1, 0}, 0.5f); // from -x, so the roof shades x from 4 to 6
    side.name = "Side";
    side.diffuse = Ogre::ColourValue(0.0f, 0.0f, 1.0f);
    scene.lights = {sun, side};
    const float sideWeight = 0.5f * std::sqrt(0.5f) * 0.8f;
    const struct
    {
        const char* what;
        Ogre::Vector3 position;
        Ogre::ColourValue colour;
    } cases[] = {
        {"both lights", {-8, 0, 0}, Ogre::ColourValue(1.0f, 0.2f + 0.8f, 0.2f + sideWeight, 0)},
        {"under the roof: the sun is shadowed", {0, 0, 0}, Ogre::ColourValue(0.2f, 0.2f, 0.2f + sideWeight, 0)},
        {"in the half shadow of the side light", {5, 0, 0}, Ogre::ColourValue(1.0f, 1.0f, 0.2f, 0)},
    };
    for (const auto& c : cases)
    {
        const Ogre::ColourValue colour = LightmapBaking::lightTexel(scene, c.position, up);
        EXPECT_NEAR(colour.r, c.colour.r, 1e-5f) << c.what;
        EXPECT_NEAR(colour.g, c.colour.g, 1e-5f) << c.what;
        EXPECT_NEAR(colour.b, c.colour.b, 1e-5f) << c.what;
        EXPECT_EQ(colour.a, 0.0f) << c.what;
    }
    // A light that casts no shadow lights under the roof too.
    scene.lights[0].castShadows = false;
    EXPECT_EQ(LightmapBaking::lightTexel(scene, Ogre::Vector3::ZERO, up).r, 1.0f);
}

TEST(LightmapBakingSteps, theDilationOffsetsAreThe120WithinFiveTexelsByLength)
{
    const auto& offsets = LightmapBaking::dilationOffsets();
    ASSERT_EQ(offsets.size(), 120u);
    int previous = 0;
    for (const auto& offset : offsets)
    {
        const int length = offset.first * offset.first + offset.second * offset.second;
        EXPECT_GE(length, previous);
        EXPECT_LE(std::abs(offset.first), 5);
        EXPECT_LE(std::abs(offset.second), 5);
        EXPECT_NE(length, 0);
        previous = length;
    }
    EXPECT_EQ(offsets.back().first * offsets.back().first + offsets.back().second * offsets.back().second, 50);
}

TEST(LightmapBakingSteps, gapsCloseWithinFiveTexelsAndFurtherOnlyThroughTexelsFilledEarlier)
{
    LightmapTexels texels(32);
    texels.at(10, 10) = {0.25f, 0.5f, 0.75f, 1.0f};
    LightmapBaking::fillGaps(texels);
    const struct
    {
        const char* what;
        int i, j;
        bool filled;
    } cases[] = {
        {"3 texels along +i", 13, 10, true},
        {"3 texels along -j", 10, 7, true},
        {"6 texels along -i: nothing earlier reaches it", 4, 10, false},
        {"6 texels along -i and -j", 4, 4, false},
        {"6 texels along +i, through the texels filled before it", 16, 10, true},
        {"far along +i and +j", 31, 31, true},
    };
    for (const auto& c : cases)
    {
        const LightmapTexel& texel = texels.at(c.i, c.j);
        if (c.filled)
        {
            EXPECT_EQ(texel.r, 0.25f) << c.what;
            EXPECT_EQ(texel.g, 0.5f) << c.what;
            EXPECT_EQ(texel.b, 0.75f) << c.what;
            EXPECT_EQ(texel.a, 1.0f) << c.what;
        }
        else
        {
            EXPECT_EQ(texel.r + texel.g + texel.b + texel.a, 0.0f) << c.what;
        }
    }
    // Every texel of the columns before 5 stays empty: each lies more than 5 texels from the lit one.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 32; ++j)
            ASSERT_EQ(texels.at(i, j).a, 0.0f) << i << ", " << j;
}

TEST(LightmapBakingSteps, aGapTakesTheNearestTexelLitSoFarInThePass)
{
    LightmapTexels texels(16);
    texels.at(4, 4) = {1, 0, 0, 1};
    texels.at(4, 8) = {0, 1, 0, 1};
    LightmapBaking::fillGaps(texels);
    EXPECT_EQ(texels.at(4, 3).r, 1.0f);
    // Nearer to the green texel, but its neighbour at j = 6 was filled red just before it.
    EXPECT_EQ(texels.at(4, 7).r, 1.0f);
    EXPECT_EQ(texels.at(4, 7).g, 0.0f);
}

TEST(LightmapBakingSteps, theBlurUsesAtMostRadius3AndSkipsAtZeroOrBelow)
{
    // Columns from 16 on are white: each texel's value is the window's share of white.
    auto halfWhite = [] {
        LightmapTexels texels(32);
        for (int i = 0; i < 32; ++i)
            for (int j = 0; j < 32; ++j)
                texels.at(i, j) = i >= 16 ? LightmapTexel{1, 1, 1, 1} : LightmapTexel{0.5f, 0, 0, 1};
        return texels;
    };
    LightmapTexels blurred = halfWhite();
    LightmapBaking::blur(blurred, 10.0f); // used as 3: 8 texels each way, a 17 by 17 window
    // 255 times the Gaussian share of white in the window, rounded half away from zero.
    const struct
    {
        int i;
        int green;
    } greens[] = {{6, 0}, {7, 0}, {8, 1}, {9, 3}, {12, 30}, {15, 110}, {16, 145}, {19, 225}, {31, 255}};
    for (const auto& g : greens)
        for (int j : {0, 15, 31}) // the rows at the edges take the edge texels again
            EXPECT_EQ(std::lround(blurred.at(g.i, j).g * 255.0f), g.green) << g.i << ", " << j;
    // Whole 8-bit steps after the blur.
    EXPECT_EQ(blurred.at(0, 0).r, float(127.0 / 255.0));

    for (float radius : {0.0f, -1.0f, std::nanf("")})
    {
        LightmapTexels unchanged = halfWhite();
        LightmapBaking::blur(unchanged, radius);
        EXPECT_EQ(unchanged.at(0, 0).r, 0.5f) << radius;
        EXPECT_EQ(unchanged.at(15, 3).g, 0.0f) << radius;
    }
}

TEST(LightmapBakingSteps, channelsBecomeBytesAsOgrePacksThem)
{
    const struct
    {
        float value;
        unsigned char byte;
    } cases[] = {{0.2f, 51}, {1.0f, 255}, {1.6f, 255}, {0.0f, 0}, {-0.5f, 0}, {0.6f, 153}, {77.0f / 255.0f, 77}};
    for (const auto& c : cases)
        EXPECT_EQ(LightmapBaking::toByte(c.value), c.byte) << c.value;
}

TEST(LightmapBakingSteps, workersTakeWholeTrianglesAndTheLastTakesTheRest)
{
    // 100 triangles on 9 workers: 11 each, the last 12.
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(lightmapWorkerRange(300, 9, k), std::make_pair(k * 33, (k + 1) * 33));
    EXPECT_EQ(lightmapWorkerRange(300, 9, 8), std::make_pair(264, 300));
    // Fewer than 3 positions per worker: all go to the last.
    for (int k = 0; k < 15; ++k)
        EXPECT_EQ(lightmapWorkerRange(30, 16, k), std::make_pair(0, 0));
    EXPECT_EQ(lightmapWorkerRange(30, 16, 15), std::make_pair(0, 30));
    EXPECT_GE(lightmapWorkerCount(), 2);
}

TEST(LightmapShadowScene, findsWhatOgresFrontFaceTestFindsOnRandomTriangles)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f), edge(-0.1f, 0.1f), sphere(-1.0f, 1.0f);
    std::vector<Ogre::Vector3> corners;
    for (int t = 0; t < 3000; ++t)
    {
        const Ogre::Vector3 a(unit(random), unit(random), unit(random));
        corners.push_back(a);
        corners.push_back(a + Ogre::Vector3(edge(random), edge(random), edge(random)));
        corners.push_back(a + Ogre::Vector3(edge(random), edge(random), edge(random)));
    }
    LightmapShadowScene scene;
    scene.build(corners);
    EXPECT_EQ(scene.triangleCount(), 3000u);
    int hits = 0, mismatches = 0;
    for (int r = 0; r < 2000; ++r)
    {
        const Ogre::Vector3 origin(unit(random), unit(random), unit(random));
        Ogre::Vector3 direction(sphere(random), sphere(random), sphere(random));
        direction.normalise();
        const float maxDistance = 0.5f;
        float nearest = -1.0f;
        for (size_t k = 0; k < corners.size(); k += 3)
        {
            const auto hit = Ogre::Math::intersects(Ogre::Ray(origin, direction), corners[k], corners[k + 1],
                                                    corners[k + 2], true, false);
            if (hit.first && hit.second < maxDistance && (nearest < 0 || hit.second < nearest))
                nearest = hit.second;
        }
        const float found = scene.nearest(origin, direction, maxDistance);
        hits += nearest >= 0;
        // Rays that graze an edge may fall either way between the two tests.
        if ((found >= 0) != (nearest >= 0) || (found >= 0 && std::fabs(found - nearest) > 1e-4f))
            ++mismatches;
        EXPECT_EQ(scene.occluded(origin, direction, maxDistance), found >= 0);
    }
    EXPECT_GT(hits, 200);
    EXPECT_LE(mismatches, 2);
    // Back faces, and hits at or past the maximum distance, do not count.
    LightmapShadowScene one;
    one.build({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}); // faces +z
    EXPECT_TRUE(one.occluded({0.2f, 0.2f, 1}, {0, 0, -1}, 1.5f));
    EXPECT_FALSE(one.occluded({0.2f, 0.2f, -1}, {0, 0, 1}, 1.5f));
    EXPECT_FALSE(one.occluded({0.2f, 0.2f, 1}, {0, 0, -1}, 1.0f));
    EXPECT_FALSE(LightmapShadowScene().occluded({0, 0, 0}, {0, 0, 1}, 10.0f));
}

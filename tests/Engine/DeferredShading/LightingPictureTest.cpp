#include "Engine/Services/Engine.h"
#include "Engine/DeferredShading/DeferredLightRenderOperation.h"
#include "Engine/DeferredShading/DeferredShadingSystem.h"
#include "Support/Engine/DeferredTestScene.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreDataStream.h>
#include <OgreImage.h>
#include <OgreCamera.h>
#include <OgreLight.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Lit and shadowed frames of the test scene compared with pictures kept beside this file, so that a change to
// how the lights are drawn that is meant to be faster keeps what they look like. With ORVIK_WRITE_PICTURES=1
// set the frames are written as the new pictures instead.
const int WIDTH = 400;
const int HEIGHT = 250;

std::string picturePath(const std::string& name)
{
    return std::string(ORVIK_SOURCE_DIR) + "tests/Engine/DeferredShading/Pictures/" + name + ".png";
}

struct Difference
{
    int largest = 0;   // of any channel of any pixel, in 1/255
    int off = 0;       // pixels whose largest channel difference exceeds 2/255
};

class LightingPicture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.startWithResources()) << host.error;
        DeferredShadingSystem::shadowsEnabled = true;
        scene = std::make_unique<DeferredTestScene>(WIDTH, HEIGHT, DeferredTestScene::Pipeline::Deferred);
    }

    // Renders twice (shadow maps settle in the first frame), then compares with or writes the named picture.
    void expectPicture(const std::string& name)
    {
        scene->render();
        scene->render();
        scene->savePng(std::string(ORVIK_BUILD_DIR) + "tests/LightingPicture_" + name + ".png");
        const char* write = std::getenv("ORVIK_WRITE_PICTURES");
        if (write && std::string(write) == "1")
        {
            boost::filesystem::create_directories(boost::filesystem::path(picturePath(name)).parent_path());
            scene->savePng(picturePath(name));
            GTEST_SKIP() << "wrote " << picturePath(name);
        }
        Ogre::Image reference;
        ASSERT_TRUE(boost::filesystem::exists(picturePath(name))) << picturePath(name);
        std::ifstream file(picturePath(name), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        Ogre::DataStreamPtr stream(
            new Ogre::MemoryDataStream(const_cast<char*>(bytes.data()), bytes.size(), false, true));
        reference.load(stream, "png");
        ASSERT_EQ(static_cast<Ogre::uint32>(WIDTH), reference.getWidth());
        ASSERT_EQ(static_cast<Ogre::uint32>(HEIGHT), reference.getHeight());
        Difference difference;
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x)
            {
                const Ogre::ColourValue ours = scene->pixel(x, y);
                const Ogre::ColourValue kept = reference.getColourAt(x, y, 0);
                int worst = 0;
                for (int channel = 0; channel < 3; ++channel)
                    worst = std::max(worst, static_cast<int>(std::abs(ours[channel] - kept[channel]) * 255.0f + 0.5f));
                difference.largest = std::max(difference.largest, worst);
                if (worst > 2)
                    ++difference.off;
            }
        std::printf("%s: largest difference %d/255, %d pixels beyond 2/255\n", name.c_str(), difference.largest,
                    difference.off);
        // Rounding differences at light and shadow edges only: at most 0.2 % of the pixels beyond 2/255, none
        // beyond 12/255.
        EXPECT_LE(difference.off, WIDTH * HEIGHT / 500) << name << ": largest difference " << difference.largest;
        EXPECT_LE(difference.largest, 12) << name << ": " << difference.off << " pixels beyond 2/255";
    }

    Ogre::Light* attenuatedPointLight(const Ogre::Vector3& position, float range, bool castShadows)
    {
        Ogre::Light* light = scene->addPointLight(position, range, castShadows);
        // As the editor makes them: a falloff that reaches about nothing at the range.
        light->setAttenuation(range, 1.0f, 4.5f / range, 75.0f / (range * range));
        return light;
    }

    std::vector<Ogre::ColourValue> frame()
    {
        scene->render();
        std::vector<Ogre::ColourValue> pixels;
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x)
                pixels.push_back(scene->pixel(x, y));
        return pixels;
    }

    void TearDown() override { DeferredLightRenderOperation::boundLightVolumes = true; }

    TempFolder project{"orvik-picture"};
    EngineTestHost host{project.path()};
    std::unique_ptr<DeferredTestScene> scene;
};

TEST_F(LightingPicture, pointAndSpotLightsWithAndWithoutFalloffLookAsBefore)
{
    scene->addPointLight(Ogre::Vector3(-300.0f, 120.0f, 500.0f), 400.0f);
    attenuatedPointLight(Ogre::Vector3(450.0f, 150.0f, 150.0f), 700.0f, false);
    // As the editor makes its lights: no specular colour.
    attenuatedPointLight(Ogre::Vector3(-100.0f, 200.0f, -350.0f), 500.0f, false)
        ->setSpecularColour(Ogre::ColourValue::Black);
    // The camera (at 0, 1100, 1300) stands inside this one's volume.
    attenuatedPointLight(Ogre::Vector3(0.0f, 900.0f, 1000.0f), 2200.0f, false)
        ->setDiffuseColour(Ogre::ColourValue(0.3f, 0.3f, 0.6f));
    scene->addSpotLight(Ogre::Vector3(-500.0f, 500.0f, -300.0f), Ogre::Vector3(0.0f, -1.0f, 0.2f), false);
    expectPicture("Lit");
}

TEST_F(LightingPicture, shadowedPointLightsWithAndWithoutFalloffLookAsBefore)
{
    scene->addPointLight(Ogre::Vector3(300.0f, 300.0f, 0.0f), 1200.0f, true);
    Ogre::Light* plain = attenuatedPointLight(Ogre::Vector3(-350.0f, 250.0f, 350.0f), 900.0f, true);
    plain->setDiffuseColour(Ogre::ColourValue(0.4f, 0.8f, 0.4f));
    plain->setSpecularColour(Ogre::ColourValue::Black);
    expectPicture("PointShadows");
}

TEST_F(LightingPicture, shadowedSpotAndDirectionalLightsLookAsBefore)
{
    scene->addSpotLight(Ogre::Vector3(400.0f, 500.0f, 0.0f), Ogre::Vector3(-400.0f, -500.0f, 0.0f));
    scene->addDirectionalLight(Ogre::Vector3(-1.0f, -1.0f, 0.3f))->setDiffuseColour(Ogre::ColourValue(0.5f, 0.5f, 0.4f));
    expectPicture("SpotAndSunShadows");
}

// Every light skips the background, and lights with a falloff, seen from outside, shade only the surfaces inside
// their volumes, marked in the stencil buffer with a value per light. A surface that misses its mark loses light;
// overlapping lights, more of them than the buffer has values, over two frames from two places, must give the
// picture that unmarked volumes give.
TEST_F(LightingPicture, boundedLightVolumesLookAsUnboundedOnesOverManyOverlappingLights)
{
    for (int row = 0; row < 15; ++row)
        for (int column = 0; column < 20; ++column)
        {
            Ogre::Light* light = attenuatedPointLight(
                Ogre::Vector3(-900.0f + 95.0f * column, 40.0f + 5.0f * (column % 3), -600.0f + 95.0f * row), 150.0f,
                false);
            light->setDiffuseColour(Ogre::ColourValue(0.03f * (1 + column % 3), 0.03f * (1 + row % 3), 0.05f));
            if ((row + column) % 2 == 0)
                light->setSpecularColour(Ogre::ColourValue::Black);
        }
    for (int place = 0; place < 2; ++place)
    {
        SCOPED_TRACE(place == 0 ? "first place" : "camera moved");
        if (place == 1)
            scene->camera->getParentSceneNode()->translate(Ogre::Vector3(120.0f, -200.0f, -150.0f));
        DeferredLightRenderOperation::boundLightVolumes = false;
        frame();
        const std::vector<Ogre::ColourValue> unbounded = frame();
        DeferredLightRenderOperation::boundLightVolumes = true;
        frame();
        const std::vector<Ogre::ColourValue> bounded = frame();
        Difference difference;
        int lit = 0;
        for (size_t index = 0; index < bounded.size(); ++index)
        {
            int worst = 0;
            for (int channel = 0; channel < 3; ++channel)
                worst = std::max(worst, static_cast<int>(std::abs(bounded[index][channel] - unbounded[index][channel]) *
                                                             255.0f +
                                                         0.5f));
            difference.largest = std::max(difference.largest, worst);
            if (worst > 2)
                ++difference.off;
            if (unbounded[index].b > 0.3f)
                ++lit;
        }
        std::printf("bounded volumes: largest difference %d/255, %d pixels beyond 2/255, %d lit\n",
                    difference.largest, difference.off, lit);
        EXPECT_GT(lit, WIDTH * HEIGHT / 4) << "the lights reach most of the ground";
        EXPECT_LE(difference.off, WIDTH * HEIGHT / 500);
        EXPECT_LE(difference.largest, 12);
    }
}
}

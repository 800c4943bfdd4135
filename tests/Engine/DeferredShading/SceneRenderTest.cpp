#include "Engine/Services/Engine.h"
#include "Engine/DeferredShading/DeferredShadingSystem.h"
#include "Support/Engine/DeferredTestScene.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreLight.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

namespace
{
// The test scene rendered through the deferred pipeline into a texture and read back. Each test saves its
// frame as a PNG beside the test programs, for a person to look at.
class SceneRender : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.startWithResources()) << host.error;
        scene = std::make_unique<DeferredTestScene>(320, 240, DeferredTestScene::Pipeline::Deferred);
    }

    void renderAndSave(const std::string& name)
    {
        // Shadow maps are drawn during the light pass; a second frame shows them settled.
        scene->render();
        scene->render();
        scene->savePng(std::string(ORVIK_BUILD_DIR) + "tests/SceneRender_" + name + ".png");
    }

    // Brightness of the ground at a world point.
    float groundAt(float x, float z) const
    {
        const Ogre::Vector2 at = scene->project(Ogre::Vector3(x, 0.0f, z));
        return scene->brightness(static_cast<int>(at.x), static_cast<int>(at.y));
    }

    TempFolder project{"orvik-render"};
    EngineTestHost host{project.path()};
    std::unique_ptr<DeferredTestScene> scene;
};

TEST_F(SceneRender, anEmptyLightListShowsAmbientOnlyAndTheBackgroundStaysTheClearColour)
{
    renderAndSave("Ambient");
    const float ground = groundAt(300.0f, 300.0f);
    EXPECT_GT(ground, 0.02f) << "ambient light reaches the ground";
    EXPECT_LT(ground, 0.35f);
    const Ogre::ColourValue corner = scene->pixel(2, 2);
    EXPECT_NEAR(corner.r, 0.4f, 0.02f) << "the sky keeps the camera's clear colour";
}

TEST_F(SceneRender, aPointLightBrightensItsRangeAndLeavesTheGroundBeyondItUnlit)
{
    scene->render();
    const float ambientOnly = groundAt(-300.0f, 500.0f);
    scene->addPointLight(Ogre::Vector3(-300.0f, 120.0f, 500.0f), 400.0f);
    renderAndSave("PointLight");
    EXPECT_GT(groundAt(-300.0f, 500.0f), ambientOnly + 0.2f) << "under the light";
    EXPECT_NEAR(groundAt(700.0f, -200.0f), ambientOnly, 0.02f) << "far outside the light's range";
}

TEST_F(SceneRender, aBoxCastsADarkerShadowThanTheOpenGroundUnderADirectionalLight)
{
    scene->addDirectionalLight(Ogre::Vector3(-1.0f, -1.0f, 0.0f));
    renderAndSave("DirectionalShadow");
    // The light comes from +x and above at 45 degrees: the shadow of the 100-unit box lies at x = -100.
    const float shadow = groundAt(-110.0f, 0.0f);
    const float open = groundAt(-110.0f, 300.0f);
    EXPECT_GT(open, shadow + 0.15f) << "open " << open << ", shadow " << shadow;
}

TEST_F(SceneRender, aBoxCastsADarkerShadowThanTheOpenGroundUnderASpotLight)
{
    scene->addSpotLight(Ogre::Vector3(400.0f, 500.0f, 0.0f), Ogre::Vector3(-400.0f, -500.0f, 0.0f));
    renderAndSave("SpotShadow");
    const float shadow = groundAt(-110.0f, 0.0f);
    const float open = groundAt(-100.0f, 150.0f);
    EXPECT_GT(open, shadow + 0.15f) << "open " << open << ", shadow " << shadow;
}

// Point shadows are measured against the light's range: a light of a long range shadows receivers far away.
TEST_F(SceneRender, aBoxCastsAShadowUnderAPointLightNearOrFarAsItsRangeReaches)
{
    struct Case
    {
        const char* name;
        Ogre::Vector3 light;
        float range;
        Ogre::Vector2 shadow; // ground x, z in the box's shadow
        Ogre::Vector2 open;   // ground x, z that the light reaches at about the same distance
    };
    const Case cases[] = {
        {"PointShadowNear", Ogre::Vector3(300.0f, 300.0f, 0.0f), 1200.0f, {-120.0f, 0.0f}, {-120.0f, 250.0f}},
        // The shadow lies some 1270 units from the light.
        {"PointShadowFar", Ogre::Vector3(0.0f, 1000.0f, -700.0f), 1900.0f, {0.0f, 95.0f}, {250.0f, 95.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ogre::Light* light = scene->addPointLight(c.light, c.range, true);
        renderAndSave(c.name);
        const float shadow = groundAt(c.shadow.x, c.shadow.y);
        const float open = groundAt(c.open.x, c.open.y);
        EXPECT_GT(open, shadow + 0.1f) << "open " << open << ", shadow " << shadow;
        engine.sceneManager->destroySceneNode(light->getParentSceneNode());
        engine.sceneManager->destroyLight(light);
    }
}
}

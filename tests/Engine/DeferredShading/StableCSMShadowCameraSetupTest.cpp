/*
 * Checks how the camera setup divides the view distance into cascades and fits an orthographic
 * shadow camera round each slice. The split tests need no engine and build their own setup. The
 * others share a fixture that starts the engine and prepares a viewer, a light, a shadow camera
 * and the splits for four cascades; a test then calls getShadowCamera for a cascade and reads the
 * result from the shadow camera. With a target pass set in the shared params, that call also
 * leaves a matrix and scale-bias vectors in the pass and the light. Cascade 0 goes first, because
 * later cascades are expressed relative to it.
 */
#include "Engine/Services/Engine.h"
#include "Engine/DeferredShading/CascadeShadowParams.h"
#include "Engine/DeferredShading/StableCSMShadowCameraSetup.h"
#include "Engine/OgreExtensions/EngineLight.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreCamera.h>
#include <OgreException.h>
#include <OgreGpuProgramManager.h>
#include <OgreHardwarePixelBuffer.h>
#include <OgreHighLevelGpuProgramManager.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreRenderTexture.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTechnique.h>
#include <OgreTextureManager.h>
#include <OgreViewport.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace
{
// Distances after the first split mix two spacings between that split and the far end: 0.93 is the
// weight of the logarithmic one, 0.07 that of the linear one. With 4 cascades the first inner
// distance lies a third of the way: 0.93 * 50 * 100^(1/3) is about 215.83 and 0.07 * (50 + 4950 /
// 3) is 119, together 334.83.
TEST(CascadeSplits, blendLinearAndLogarithmicSpacing)
{
    struct Case
    {
        size_t cascades;
        float first;
        std::vector<float> expected;
    };
    // Entry 0 is 0 and the last entry is the far distance, so n cascades give n + 1 entries. With
    // 2 cascades there is no inner distance left to blend.
    const std::vector<Case> cases = {
        {4, 50.0f, {0.0f, 50.0f, 334.83f, 1236.31f, 5000.0f}},
        {3, 50.0f, {0.0f, 50.0f, 641.75f, 5000.0f}},
        {2, 50.0f, {0.0f, 50.0f, 5000.0f}},
        // A first split of 0 would make the logarithmic spacing degenerate.
        {2, 0.0f, {0.0f, 0.001f, 5000.0f}},
    };
    for (const Case& c : cases)
    {
        StableCSMShadowCameraSetup setup(nullptr);
        setup.calculateSplitPoints(c.cascades, c.first, 5000.0f, 0.93f);
        EXPECT_EQ(setup.cascadeCount, c.cascades);
        // A wrong size has to end the test here, because the loop below indexes splitPoints by the
        // expected count.
        ASSERT_EQ(setup.splitPoints.size(), c.expected.size()) << c.cascades << " cascades";
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(setup.splitPoints[i], c.expected[i], 0.01f) << c.cascades << " cascades, entry " << i;
    }
}

TEST(CascadeSplits, tooFewCascadesOrSplitsAreRefused)
{
    StableCSMShadowCameraSetup setup(nullptr);
    // FAIL() covers the case where no exception comes. The handler pins both the text and the
    // source, so rewording either in the setup breaks this test.
    try
    {
        setup.calculateSplitPoints(1, 50.0f, 5000.0f, 0.93f);
        FAIL() << "one cascade was accepted";
    }
    catch (const Ogre::InvalidParametersException& failure)
    {
        EXPECT_EQ(failure.getDescription(), "Cannot specify less than 2 cascades");
        EXPECT_EQ(failure.getSource(), "StableCSMShadowCameraSetup::calculateSplitPoints");
    }
    try
    {
        // Two distances bound a single cascade, so this is the refusal above reached through the
        // other entry point.
        setup.setSplitPoints({0.0f, 50.0f});
        FAIL() << "two split distances were accepted";
    }
    catch (const Ogre::InvalidParametersException& failure)
    {
        EXPECT_EQ(failure.getDescription(), "Cannot specify less than 2 splits");
        EXPECT_EQ(failure.getSource(), "StableCSMShadowCameraSetup::setSplitPoints");
    }
    // Neither refused call may leave distances behind.
    EXPECT_TRUE(setup.splitPoints.empty());

    // Three distances are the smallest accepted list: 0 to 10 and 10 to 20 make two cascades.
    setup.setSplitPoints({0.0f, 10.0f, 20.0f});
    EXPECT_EQ(setup.cascadeCount, 2u);
}

// A directional light, a viewing camera and a light's shadow camera drawing into a 1024-texel cascade map.
class CascadeCameras : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp makes gtest skip the test body, so no test runs with the
        // null pointers declared below.
        ASSERT_TRUE(host.start()) << host.error;
        Ogre::SceneManager* scene = engine.sceneManager;
        viewer = scene->createCamera("Viewer");
        viewer->setNearClipDistance(0.3f);
        viewer->setFarClipDistance(1000.0f);
        viewer->setFOVy(Ogre::Degree(60.0f));
        viewer->setAspectRatio(1.5f);
        viewer->setPosition(Ogre::Vector3(13.37f, 4.2f, -7.9f));
        viewer->lookAt(Ogre::Vector3(100.0f, 0.0f, 30.0f));

        light = asEngineLight(scene->createLight("Sun"));
        light->setType(Ogre::Light::LT_DIRECTIONAL);
        scene->getRootSceneNode()->createChildSceneNode("SunNode")->attachObject(light);
        light->setDirection(Ogre::Vector3(0.3f, -1.0f, 0.2f).normalisedCopy());

        shadowCamera = scene->createCamera("CascadeCamera");
        // A square window on the square map gives one texel size for both axes, which the grid
        // check relies on.
        shadowCamera->setAspectRatio(1.0f);
        map = Ogre::TextureManager::getSingleton().createManual("CascadeMap", "General", Ogre::TEX_TYPE_2D, 1024,
                                                                1024, 0, Ogre::PF_FLOAT16_R, Ogre::TU_RENDERTARGET);
        map->getBuffer()->getRenderTarget()->addViewport(shadowCamera);

        setup.calculateSplitPoints(4, 50.0f, 5000.0f, 0.93f);
    }

    // The light material's first pass, with a fragment program that declares the cascade uniforms.
    Ogre::Pass* lightPass()
    {
        // OGRE raises an exception when a resource name is created twice in a group, so a test may
        // call this helper once.
        auto program = Ogre::HighLevelGpuProgramManager::getSingleton().createProgram(
            "CascadeTestFP", "General", "glsl", Ogre::GPT_FRAGMENT_PROGRAM);
        // main reads all four uniforms because a GLSL compiler may drop those that do not affect
        // the output.
        program->setSource("#version 120\n"
                           "uniform mat4 shadowViewProjMat;\n"
                           "uniform vec4 texMatrixScaleBias1;\n"
                           "uniform vec4 texMatrixScaleBias2;\n"
                           "uniform vec4 texMatrixScaleBias3;\n"
                           "void main() { gl_FragColor = shadowViewProjMat * texMatrixScaleBias1 + "
                           "texMatrixScaleBias2 + texMatrixScaleBias3; }\n");
        program->load();
        Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().create("CascadeTestLight", "General");
        Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
        pass->setFragmentProgram("CascadeTestFP");
        return pass;
    }

    // Cascade c's slice, with the overlap of 1 on the inner sides.
    static void slice(size_t c, float& nearDistance, float& farDistance)
    {
        // Neighbouring slices overlap by 2 units round a split: cascade 0 covers 0 to 51 and
        // cascade 1 covers 49 to 335.8313. The outer ends, 0 and 5000, are not widened.
        const float splits[] = {0.0f, 50.0f, 334.8313f, 1236.3097f, 5000.0f};
        nearDistance = splits[c] - (c > 0 ? 1.0f : 0.0f);
        farDistance = splits[c + 1] + (c < 3 ? 1.0f : 0.0f);
    }

    // Window width of a camera enclosing the bounding sphere of the slice n..f of the viewer.
    float expectedWidth(float n, float f) const
    {
        // For this viewer the vertical half angle is 30 degrees and the horizontal one 1.5 * 30 =
        // 45 degrees, so tanV is about 0.577 and tanH is 1.
        const float fovY = viewer->getFOVy().valueRadians();
        const float tanV = std::tan(fovY * 0.5f);
        const float tanH = std::tan(viewer->getAspectRatio() * fovY * 0.5f);
        const float k = tanV * tanV + tanH * tanH + 1.0f;
        // At distance k * (f + n) / 2 along the view axis the near and far corners are equally far
        // away, which makes it the sphere's centre. It is held at f when it would lie beyond the
        // slice; here k is about 2.33, so that happens in each cascade.
        const float d = std::min(f, k * (f + n) * 0.5f);
        // The radius reaches from the centre to a far corner, and 1 percent is added as a margin.
        // Cascade 0 has f = d = 51, which gives 2 * 51 * sqrt(4 / 3) * 1.01, about 118.96.
        return 2.0f * std::sqrt(tanV * tanV * f * f + tanH * tanH * f * f + (f - d) * (f - d)) * 1.01f;
    }

    // The order of these members matters: host is built from project.path() and setup keeps the
    // address of params. Destruction runs in reverse, so map releases its texture before host
    // goes.
    TempFolder project{"orvik-csm"};
    EngineTestHost host{project.path()};
    CascadeShadowParams params;
    StableCSMShadowCameraSetup setup{&params};
    Ogre::Camera* viewer = nullptr;
    EngineLight* light = nullptr;
    Ogre::Camera* shadowCamera = nullptr;
    Ogre::TexturePtr map;
};

TEST_F(CascadeCameras, eachCascadeEnclosesItsOverlappingSliceWithTexelSnappedPosition)
{
    for (size_t c = 0; c < 4; ++c)
    {
        setup.getShadowCamera(engine.sceneManager, viewer, nullptr, light, shadowCamera, c);
        EXPECT_EQ(setup.currentCascade, c);
        float n, f;
        slice(c, n, f);
        EXPECT_NEAR(shadowCamera->getOrthoWindowWidth(), expectedWidth(n, f), expectedWidth(n, f) * 1e-4f)
            << "cascade " << c;
        EXPECT_EQ(shadowCamera->getProjectionType(), Ogre::PT_ORTHOGRAPHIC);
        EXPECT_FLOAT_EQ(shadowCamera->getLodBias(), 0.25f);
        // The light's shadow clip distances are unset: the viewer's apply to every cascade.
        EXPECT_FLOAT_EQ(shadowCamera->getNearClipDistance(), 0.3f);
        EXPECT_FLOAT_EQ(shadowCamera->getFarClipDistance(), 1000.0f);
        EXPECT_TRUE(shadowCamera->getDerivedDirection().positionEquals(light->getDerivedDirection(), 1e-4f));

        const float texel = shadowCamera->getOrthoWindowWidth() / 1024.0f;
        // Undoing the camera's rotation gives its position along its own axes. x and y there must
        // be whole multiples of a texel, so that shadow edges do not shimmer while the viewer
        // moves; z is the depth direction and is not checked.
        const Ogre::Vector3 local = shadowCamera->getOrientation().Inverse() * shadowCamera->getPosition();
        for (float coordinate : {local.x, local.y})
        {
            const float steps = coordinate / texel;
            EXPECT_NEAR(steps, std::round(steps), 0.02f) << "cascade " << c << " is off the texel grid";
        }
    }
}

TEST_F(CascadeCameras, theLightsShadowClipDistancesWinOverTheViewers)
{
    light->setShadowNearClipDistance(2.0f);
    light->setShadowFarClipDistance(300.0f);
    setup.getShadowCamera(engine.sceneManager, viewer, nullptr, light, shadowCamera, 1);
    EXPECT_FLOAT_EQ(shadowCamera->getNearClipDistance(), 2.0f);
    EXPECT_FLOAT_EQ(shadowCamera->getFarClipDistance(), 300.0f);
}

TEST_F(CascadeCameras, aLightShiningStraightDownTakesZAsUpReference)
{
    // The light now runs along the Y axis, so a cross product with +Y would be zero and give no x
    // axis.
    light->setDirection(Ogre::Vector3::NEGATIVE_UNIT_Y);
    setup.getShadowCamera(engine.sceneManager, viewer, nullptr, light, shadowCamera, 0);
    const Ogre::Quaternion q = shadowCamera->getOrientation();
    // A camera looks along its own -Z, so its +Z axis points against the light, which is straight
    // up.
    EXPECT_TRUE((q * Ogre::Vector3::UNIT_Z).positionEquals(Ogre::Vector3::UNIT_Y, 1e-5f));
    // x = z cross +Z
    EXPECT_TRUE((q * Ogre::Vector3::UNIT_X).positionEquals(Ogre::Vector3::UNIT_X, 1e-5f));
    EXPECT_FALSE(std::isnan(shadowCamera->getPosition().x));
}

TEST_F(CascadeCameras, cascadeUniformsReachThePassAndTheLight)
{
    Ogre::Pass* pass = lightPass();
    // The pass has to be set before the cameras are computed, as getShadowCamera is what fills the
    // uniforms.
    params.targetPass = pass;
    for (size_t c = 0; c < 4; ++c)
        setup.getShadowCamera(engine.sceneManager, viewer, nullptr, light, shadowCamera, c);

    Ogre::GpuProgramParametersSharedPtr parameters = pass->getFragmentProgramParameters();
    const float* matrix = parameters->getFloatPointer(parameters->getConstantDefinition("shadowViewProjMat").physicalIndex);
    EXPECT_NE(light->shadowViewProjMatrix, Ogre::Matrix4::IDENTITY);
    // Both sides are compared row by row: element 6 is row 1, column 2.
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(matrix[i], light->shadowViewProjMatrix[i / 4][i % 4]) << "element " << i;
    for (int c = 1; c <= 3; ++c)
    {
        const float* vector = parameters->getFloatPointer(
            parameters->getConstantDefinition("texMatrixScaleBias" + std::to_string(c)).physicalIndex);
        // Cascade 0 has no vector, so cascade c is stored at index c - 1. The windows of cascades
        // 0 and 1 are about 118.96 and 783.3 wide, a ratio of roughly 0.15.
        const Ogre::Vector4& stored = light->texMatrixScaleBias[c - 1];
        EXPECT_NE(stored, Ogre::Vector4::ZERO);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(vector[i], stored[i]) << "cascade " << c;
        // A later cascade is wider, so cascade 0 coordinates shrink into it.
        EXPECT_LT(stored.w, 1.0f);
    }

    // With two cascades only the first vector changes.
    light->texMatrixScaleBias = {Ogre::Vector4(7.0f), Ogre::Vector4(8.0f), Ogre::Vector4(9.0f)};
    // The values 7, 8 and 9 are markers. Cascade 1 overwrites the first of them, while cascades 2
    // and 3 no longer exist to touch the others.
    setup.calculateSplitPoints(2, 50.0f, 5000.0f, 0.93f);
    for (size_t c = 0; c < 2; ++c)
        setup.getShadowCamera(engine.sceneManager, viewer, nullptr, light, shadowCamera, c);
    EXPECT_NE(light->texMatrixScaleBias[0], Ogre::Vector4(7.0f));
    EXPECT_EQ(light->texMatrixScaleBias[1], Ogre::Vector4(8.0f));
    EXPECT_EQ(light->texMatrixScaleBias[2], Ogre::Vector4(9.0f));
}

TEST_F(CascadeCameras, aCascadeLikeCascadeZeroHasTheNeutralScaleBias)
{
    params.targetPass = lightPass();
    setup.getShadowCamera(engine.sceneManager, viewer, nullptr, light, shadowCamera, 0);
    // The same camera is passed again as cascade 1, so the mapping from cascade 0 must be the
    // identity: offset 0 and scale 1.
    params.update(shadowCamera, 1, light);
    const Ogre::Vector4& vector = light->texMatrixScaleBias[0];
    EXPECT_NEAR(vector.x, 0.0f, 1e-6f);
    EXPECT_NEAR(vector.y, 0.0f, 1e-6f);
    EXPECT_NEAR(vector.z, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(vector.w, 1.0f);
}

TEST_F(CascadeCameras, withoutTargetPassNothingIsStored)
{
    // targetPass is left as the params were constructed, so the light must keep its identity
    // matrix.
    setup.getShadowCamera(engine.sceneManager, viewer, nullptr, light, shadowCamera, 0);
    EXPECT_EQ(light->shadowViewProjMatrix, Ogre::Matrix4::IDENTITY);
}
}

/*
 * Tests the deferred light pass by rendering real frames and inspecting what they leave behind.
 * The fixture starts the engine with resources, adds one viewport and renders once, after which
 * the light pass holds a single render operation. Tests then add lights, render again and read the
 * operation's volumes, their material passes and the lights' shadow textures. State carries over
 * from frame to frame, so a light that would disturb the next check is hidden first. Two tests
 * call the operation's callbacks directly instead of going through a frame.
 */
#include "Engine/Services/Engine.h"
#include "Engine/DeferredShading/DLight.h"
#include "Engine/DeferredShading/DeferredLightCompositionPass.h"
#include "Engine/DeferredShading/DeferredLightRenderOperation.h"
#include "Engine/DeferredShading/DeferredShadingSystem.h"
#include "Engine/DeferredShading/StableCSMShadowCameraSetup.h"
#include "Engine/OgreExtensions/EngineLight.h"
#include "Engine/OgreExtensions/EngineSceneManager.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreCamera.h>
#include <OgreGpuProgramParams.h>
#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreRenderWindow.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>
#include <OgreViewport.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace
{
// Keeps log messages in the order they arrive. The log holds only a plain pointer to a listener,
// so a recorder on the stack has to be removed before it goes out of scope.
class LogRecorder : public Ogre::LogListener
{
public:
    void messageLogged(const Ogre::String& message, Ogre::LogMessageLevel, bool, const Ogre::String&, bool&) override
    {
        lines.push_back(message);
    }
    std::vector<std::string> lines;
};

class LightPass : public ::testing::Test
{
protected:
    // The shadow settings are in place before the first frame. The operation is fetched after that
    // frame; unless there is exactly one, SetUp stops and no test body runs with a null operation.
    void SetUp() override
    {
        ASSERT_TRUE(host.startWithResources()) << host.error;
        scene = engine.sceneManager;
        DeferredShadingSystem::shadowsEnabled = true;
        DeferredShadingSystem::directionalShadowResolution = 64;
        DeferredShadingSystem::spotShadowResolution = 64;
        DeferredShadingSystem::pointShadowResolution = 16;
        setCascades(4);
        viewer = scene->createCamera("Viewer");
        viewer->setNearClipDistance(0.5f);
        viewer->setFarClipDistance(2000.0f);
        Ogre::Viewport* viewport = engine.renderWindow->addViewport(viewer);
        engine.deferredShadingSystem->addViewport(viewport);
        host.renderFrame();
        ASSERT_EQ(engine.deferredShadingSystem->lightPass->operations.size(), 1u);
        operation = engine.deferredShadingSystem->lightPass->operations[0];
    }

    // Sets the cascade count and recomputes the split points for the same count, so that the two
    // agree at the next frame.
    void setCascades(int count)
    {
        DeferredShadingSystem::shadowCascadesCount = count;
        DeferredShadingSystem::stableCsmShadowCameraSetup->calculateSplitPoints(count, 50.0f, 5000.0f, 0.93f);
    }

    // Places the light 20 units down -Z, where the unmoved viewer looks, with a range of 100 that
    // reaches back past the viewer. Each light asks for shadows; its mode and the global setting
    // decide whether it gets them.
    EngineLight* light(const std::string& name, Ogre::Light::LightTypes type, int mode)
    {
        EngineLight* made = asEngineLight(scene->createLight(name));
        made->setType(type);
        made->lightMode = mode;
        made->setCastShadows(true);
        made->setAttenuation(100.0f, 1.0f, 0.0f, 0.0f);
        made->setDirection(Ogre::Vector3(0.1f, -1.0f, -0.3f).normalisedCopy());
        scene->getRootSceneNode()->createChildSceneNode(name + "Node", Ogre::Vector3(0, 0, -20))->attachObject(made);
        return made;
    }

    // Looks up the light's volume in the operation and returns its first pass. Null means the
    // operation holds no volume for the light, so callers assert before they use the result.
    Ogre::Pass* lightPassOf(Ogre::Light* drawn)
    {
        auto found = operation->lights.find(drawn);
        if (found == operation->lights.end())
            return nullptr;
        return found->second->getMaterial()->getTechnique(0)->getPass(0);
    }

    // OGRE throws when the name is unknown, so a program without the uniform ends the test with an
    // exception and not with a wrong number.
    static int intUniform(Ogre::Pass* pass, const std::string& name)
    {
        auto parameters = pass->getFragmentProgramParameters();
        return *parameters->getIntPointer(parameters->getConstantDefinition(name).physicalIndex);
    }

    static float floatUniform(Ogre::Pass* pass, const std::string& name)
    {
        auto parameters = pass->getFragmentProgramParameters();
        return *parameters->getFloatPointer(parameters->getConstantDefinition(name).physicalIndex);
    }

    // A pass without a unit of that name gives an empty pointer instead of a null dereference.
    static Ogre::TexturePtr unitTexture(Ogre::Pass* pass, const std::string& name)
    {
        Ogre::TextureUnitState* unit = pass->getTextureUnitState(name);
        return unit ? unit->_getTexturePtr() : Ogre::TexturePtr();
    }

    TempFolder project{"orvik-lightpass"};
    EngineTestHost host{project.path()};
    Ogre::SceneManager* scene = nullptr;
    Ogre::Camera* viewer = nullptr;
    DeferredLightRenderOperation* operation = nullptr;
};

// The frame has to run through without lights, leaving frame processing on and the operation tied
// to its pass and to the viewer's viewport.
TEST_F(LightPass, aSceneWithoutLightsDrawsOnlyTheAmbientPass)
{
    host.renderFrame();
    EXPECT_TRUE(operation->lights.empty());
    EXPECT_TRUE(engine.frameProcessingEnabled);
    EXPECT_EQ(operation->owningPass, engine.deferredShadingSystem->lightPass);
    EXPECT_EQ(operation->viewport->getCamera(), viewer);
}

// currentDeferredLightType keeps the code of the light drawn last. 7 is none of the codes expected
// here, so finding it unchanged shows that the baked light was not drawn.
TEST_F(LightPass, eachDrawnLightLeavesItsTypeCodeAndABakedLightNone)
{
    currentDeferredLightType = 7;
    EngineLight* baked = light("Baked", Ogre::Light::LT_POINT, EngineLight::Baked);
    host.renderFrame();
    EXPECT_EQ(currentDeferredLightType, 7);
    EXPECT_EQ(operation->lights.count(baked), 0u);

    struct Case
    {
        const char* name;
        Ogre::Light::LightTypes type;
        int code;
    };
    for (const Case& c : {Case{"Spot", Ogre::Light::LT_SPOTLIGHT, 1}, Case{"Point", Ogre::Light::LT_POINT, 2},
                          Case{"Sun", Ogre::Light::LT_DIRECTIONAL, 0}})
    {
        EngineLight* drawn = light(c.name, c.type, EngineLight::Realtime);
        host.renderFrame();
        EXPECT_EQ(currentDeferredLightType, c.code) << c.name;
        EXPECT_EQ(operation->lights.count(drawn), 1u) << c.name;
        EXPECT_TRUE(engine.frameProcessingEnabled);
        // Hidden so that the next frame draws only the next case's light; with two lights the code
        // would depend on which was drawn last.
        drawn->setVisible(false);
    }
}

// The light asks for shadows but the global setting is off, so it gets no map unit, no shadow
// camera and no count. Its mode, 2 for Mixed, still has to reach the program.
TEST_F(LightPass, lightModeReachesTheProgramAlsoWithShadowsOff)
{
    DeferredShadingSystem::shadowsEnabled = false;
    EngineLight* mixed = light("Mixed", Ogre::Light::LT_POINT, EngineLight::Mixed);
    host.renderFrame();
    Ogre::Pass* pass = lightPassOf(mixed);
    ASSERT_TRUE(pass);
    EXPECT_EQ(intUniform(pass, "lightMode"), 2);
    EXPECT_FALSE(pass->getTextureUnitState("ShadowMap"));
    EXPECT_FALSE(mixed->shadowCamera);
    EXPECT_EQ(mixed->shadowRefreshCounter, 0) << "no shadow step, so no count";
}

// Cascade 0 uses the unit ShadowMap, and cascades 1 to 3 add their number to that name. Unit and
// texture slot therefore have to stay in step when the count changes.
TEST_F(LightPass, directionalCascadeUnitsFollowTheCascadeCount)
{
    EngineLight* sun = light("Sun", Ogre::Light::LT_DIRECTIONAL, EngineLight::Realtime);
    host.renderFrame();
    Ogre::Pass* pass = lightPassOf(sun);
    ASSERT_TRUE(pass);
    EXPECT_EQ(unitTexture(pass, "ShadowMap"), sun->shadowTextures[0]);
    EXPECT_EQ(unitTexture(pass, "ShadowMap1"), sun->shadowTextures[1]);
    EXPECT_EQ(unitTexture(pass, "ShadowMap2"), sun->shadowTextures[2]);
    EXPECT_EQ(unitTexture(pass, "ShadowMap3"), sun->shadowTextures[3]);
    EXPECT_EQ(intUniform(pass, "shadowCascadesCount"), 4);
    EXPECT_FLOAT_EQ(floatUniform(pass, "shadowAASamples"), static_cast<float>(DeferredShadingSystem::shadowSamplesCount));
    EXPECT_EQ(asEngineSceneManager(scene)->shadowLightMode, EngineLight::Realtime);

    // The pass pointer from the first frame is used again: dropping from 4 to 2 cascades takes the
    // two surplus units out of the same pass.
    setCascades(2);
    host.renderFrame();
    EXPECT_EQ(unitTexture(pass, "ShadowMap"), sun->shadowTextures[0]);
    EXPECT_EQ(unitTexture(pass, "ShadowMap1"), sun->shadowTextures[1]);
    EXPECT_FALSE(pass->getTextureUnitState("ShadowMap2"));
    EXPECT_FALSE(pass->getTextureUnitState("ShadowMap3"));
    EXPECT_EQ(intUniform(pass, "shadowCascadesCount"), 2);
}

TEST_F(LightPass, aMissingCascadeTextureIsReportedAndItsUnitSkipped)
{
    setCascades(2);
    EngineLight* sun = light("Sun", Ogre::Light::LT_DIRECTIONAL, EngineLight::Mixed);
    // With the counter already at the interval, the mixed light gets its maps in this first frame,
    // and only for the two cascades set so far.
    sun->shadowRefreshCounter = shadowRefreshInterval;
    host.renderFrame();
    ASSERT_TRUE(sun->shadowTextures[1]);
    ASSERT_FALSE(sun->shadowTextures[2]);

    // The count grows while the mixed light waits for its next redraw.
    setCascades(4);
    // The next frame wants four cascades while slots 2 and 3 are still empty. Each gap has to be
    // logged and skipped, and the frame must finish without an exception.
    LogRecorder log;
    Ogre::LogManager::getSingleton().getDefaultLog()->addListener(&log);
    ASSERT_NO_THROW(host.renderFrame());
    Ogre::LogManager::getSingleton().getDefaultLog()->removeListener(&log);

    int reported = 0;
    // The comparison adds 0 or 1 per line. The search text stops at the word cascade, so the
    // messages for both numbers match.
    for (const std::string& line : log.lines)
        reported += line.find("DeferredLightRenderOperation: light 'Sun' has no shadow texture for cascade") !=
                    std::string::npos;
    EXPECT_EQ(reported, 2) << "cascades 2 and 3";

    Ogre::Pass* pass = lightPassOf(sun);
    EXPECT_EQ(unitTexture(pass, "ShadowMap1"), sun->shadowTextures[1]);
    EXPECT_TRUE(engine.frameProcessingEnabled);

    // The gap closes at the next pass instead of waiting for the light's turn.
    host.renderFrame();
    ASSERT_TRUE(sun->shadowTextures[3]);
    EXPECT_EQ(unitTexture(pass, "ShadowMap3"), sun->shadowTextures[3]);
}

// Spot and point lights have one map each, in slot 0, so ShadowMap is their only shadow unit; for
// the point light it is a cube map.
TEST_F(LightPass, spotAndPointLightsBindTheirMapAndLoseCascadeUnits)
{
    EngineLight* spot = light("Spot", Ogre::Light::LT_SPOTLIGHT, EngineLight::Realtime);
    host.renderFrame();
    Ogre::Pass* pass = lightPassOf(spot);
    ASSERT_TRUE(pass && spot->shadowCamera);
    EXPECT_EQ(unitTexture(pass, "ShadowMap"), spot->shadowTextures[0]);
    auto parameters = pass->getFragmentProgramParameters();
    const float* matrix =
        parameters->getFloatPointer(parameters->getConstantDefinition("shadowViewProjMat").physicalIndex);
    // Read from right to left, the product takes a world position into the shadow camera's view,
    // then to clip space, then to texture coordinates.
    const Ogre::Matrix4 expected = operation->clipToTextureMatrix * spot->shadowCamera->getProjectionMatrix() *
                                   static_cast<const Ogre::Matrix4&>(spot->shadowCamera->getViewMatrix());
    // The uniform is laid out row by row, so i = 7 is row 1, column 3.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(matrix[i], expected[i / 4][i % 4], 1e-5f) << i;

    // A cascade unit left in the pass goes.
    pass->createTextureUnitState()->setName("ShadowMap1");
    host.renderFrame();
    EXPECT_FALSE(pass->getTextureUnitState("ShadowMap1"));
    spot->setVisible(false);

    EngineLight* lamp = light("Lamp", Ogre::Light::LT_POINT, EngineLight::Realtime);
    host.renderFrame();
    Ogre::Pass* pointPass = lightPassOf(lamp);
    ASSERT_TRUE(pointPass);
    EXPECT_EQ(unitTexture(pointPass, "ShadowMap"), lamp->shadowTextures[0]);
    EXPECT_EQ(lamp->shadowTextures[0]->getTextureType(), Ogre::TEX_TYPE_CUBE_MAP);
}

// The update callbacks work as a pair: the first turns the sky box off, the second brings back the
// state found before. Turning it on regardless would give a sky box to a scene that had none.
TEST_F(LightPass, aShadowRenderLeavesTheSkyBoxAsItFoundIt)
{
    ASSERT_FALSE(scene->isSkyBoxEnabled());
    light("Spot", Ogre::Light::LT_SPOTLIGHT, EngineLight::Realtime);
    host.renderFrame();
    EXPECT_FALSE(scene->isSkyBoxEnabled()) << "a scene without a sky box must not gain one";

    const Ogre::RenderTargetEvent event{engine.renderWindow};
    // Trying both start values matters, because a callback that restored a fixed value would still
    // pass one of them.
    for (bool enabled : {true, false})
    {
        scene->setSkyBoxEnabled(enabled);
        operation->preRenderTargetUpdate(event);
        EXPECT_FALSE(scene->isSkyBoxEnabled());
        operation->postRenderTargetUpdate(event);
        EXPECT_EQ(scene->isSkyBoxEnabled(), enabled);
    }
}

// OGRE calls handleSchemeNotFound when a material has no technique for the active scheme. For the
// shadow scheme the operation adds a caster technique to the material itself, so a later lookup
// can find it.
TEST_F(LightPass, materialsGainACasterTechniqueForTheShadowScheme)
{
    Ogre::MaterialPtr textured = Ogre::MaterialManager::getSingleton().create("Textured", "General");
    textured->getTechnique(0)->setName("Forward");
    textured->getTechnique(0)->getPass(0)->createTextureUnitState("white.bmp")->setName("Diffuse");
    Ogre::MaterialPtr plain = Ogre::MaterialManager::getSingleton().create("Plain", "General");
    for (const Ogre::MaterialPtr& material : {textured, plain})
        material->load();

    Ogre::Technique* technique =
        operation->handleSchemeNotFound(0, "DeferredShading/Shadows", textured.get(), 0, nullptr);
    ASSERT_TRUE(technique);
    EXPECT_EQ(technique->getName(), "DeferredShading/Shadows");
    EXPECT_EQ(technique->getSchemeName(), "DeferredShading/Shadows");
    EXPECT_EQ(technique->getParent(), textured.get());
    ASSERT_EQ(technique->getNumPasses(), 1u);
    Ogre::Pass* pass = technique->getPass(0);
    EXPECT_EQ(pass->getVertexProgramName(), "DeferredShading/Shadows/CasterVP");
    EXPECT_EQ(pass->getFragmentProgramName(), "DeferredShading/Shadows/CasterFP");
    Ogre::Pass* caster = operation->shadowCasterMaterial->getTechnique(0)->getPass(0);
    // The pointers are equal, not just the values, so a parameter set on the shadow caster
    // material reaches this pass as well.
    EXPECT_EQ(pass->getFragmentProgramParameters(), caster->getFragmentProgramParameters()) << "shared parameters";
    ASSERT_EQ(pass->getNumTextureUnitStates(), 1u);
    EXPECT_EQ(pass->getTextureUnitState(0)->getTextureName(), "white.bmp");
    // The unit has to belong to the new pass, not to the Forward pass that it takes its texture
    // name from.
    EXPECT_EQ(pass->getTextureUnitState(0)->getParent(), pass);
    EXPECT_EQ(Ogre::MaterialManager::getSingleton().getActiveScheme(), "DeferredShading/Shadows");

    EXPECT_EQ(operation->handleSchemeNotFound(0, "DeferredShading/Shadows", textured.get(), 0, nullptr), technique);
    // The two are Forward and the caster; a third would mean that each lookup adds another.
    EXPECT_EQ(textured->getNumTechniques(), 2u) << "the second time the technique is found";

    Ogre::Technique* plainCaster = operation->handleSchemeNotFound(0, "DeferredShading/Shadows", plain.get(), 0, nullptr);
    ASSERT_TRUE(plainCaster);
    EXPECT_EQ(plainCaster->getPass(0)->getNumTextureUnitStates(), 0u);

    // For a scheme other than the shadow one, the material's first technique serves as the
    // fallback.
    EXPECT_EQ(operation->handleSchemeNotFound(0, "Other", plain.get(), 0, nullptr), plain->getTechnique(0));
    // The shadow scheme was left active by the calls above, and the manager is a singleton, so the
    // default is put back.
    Ogre::MaterialManager::getSingleton().setActiveScheme("Default");
}

// The pass drops its operation together with the viewport, so the fixture's operation pointer is
// not used after this call.
TEST_F(LightPass, removingTheViewportsTakesTheOperationOutOfThePass)
{
    engine.deferredShadingSystem->removeAllViewports();
    EXPECT_TRUE(engine.deferredShadingSystem->lightPass->operations.empty());
}
}

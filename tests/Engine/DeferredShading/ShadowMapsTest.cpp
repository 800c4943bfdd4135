/*
 * Renders frames through the deferred renderer on a test window and checks the shadow maps and
 * shadow cameras that lights receive: when they are made, how they are set up, how often they are
 * redrawn and when they are given back. A test places lights on named nodes, renders frames
 * through the host and then reads the lights' shadowTextures, shadowCamera and
 * shadowRefreshCounter. Expected texture and camera names are built from the node name, not the
 * light's name. A scene listener counts renders per target from setup on, so expected counts are
 * running totals over all frames of a test. The last test also reads the stored depths back.
 */
#include "Engine/Services/Engine.h"
#include "Engine/DeferredShading/DeferredLightCompositionPass.h"
#include "Engine/DeferredShading/DeferredLightRenderOperation.h"
#include "Engine/DeferredShading/DeferredShadingPrograms.h"
#include "Engine/DeferredShading/DeferredShadingSystem.h"
#include "Engine/DeferredShading/ForwardLightUniforms.h"
#include "Engine/DeferredShading/StableCSMShadowCameraSetup.h"
#include "Engine/OgreExtensions/EngineLight.h"
#include "Engine/Scripting/ScriptGlobals.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreHardwarePixelBuffer.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreRenderTexture.h>
#include <OgreRenderWindow.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTechnique.h>
#include <OgreTextureManager.h>
#include <OgreTextureUnitState.h>
#include <OgreViewport.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace
{
// Counts the renders of each viewport.
class ViewportRenders : public Ogre::SceneManager::Listener
{
public:
    void preFindVisibleObjects(Ogre::SceneManager*, Ogre::SceneManager::IlluminationRenderStage,
                               Ogre::Viewport* viewport) override
    {
        // The key is the render target, so the six faces of a cube map, each with a target of its
        // own, are counted apart. A target seen for the first time starts at zero.
        ++renders[viewport->getTarget()];
    }
    std::map<Ogre::RenderTarget*, int> renders;
};

// The engine with its deferred renderer on the test window, a camera looking down -Z from the origin.
class ShadowMaps : public ::testing::Test
{
protected:
    // The host must start first, because the scene manager, the window and the deferred system
    // used below belong to the running engine.
    void SetUp() override
    {
        ASSERT_TRUE(host.startWithResources()) << host.error;
        scene = engine.sceneManager;
        // These settings are static and outlast a test. Setting them all here gives each test the
        // same start, whatever the one before it changed.
        DeferredShadingSystem::shadowsEnabled = true;
        // The three resolutions differ, so a map sized by another light type's setting fails the
        // size check.
        DeferredShadingSystem::directionalShadowResolution = 128;
        DeferredShadingSystem::spotShadowResolution = 64;
        DeferredShadingSystem::pointShadowResolution = 32;
        setCascades(4);
        viewer = scene->createCamera("Viewer");
        viewer->setNearClipDistance(0.5f);
        viewer->setFarClipDistance(2000.0f);
        viewer->setAspectRatio(320.0f / 240.0f);
        Ogre::Viewport* viewport = engine.renderWindow->addViewport(viewer);
        engine.deferredShadingSystem->addViewport(viewport);
        scene->addListener(&renders);
    }

    // The listener is a member of the fixture and is destroyed before the host, so it has to leave
    // the scene while both still exist.
    void TearDown() override { scene->removeListener(&renders); }

    // Changes the count and the split points together, because the split points are worked out for
    // one particular count. Setting shadowCascadesCount alone would leave the splits of the
    // earlier count in place.
    void setCascades(int count)
    {
        DeferredShadingSystem::shadowCascadesCount = count;
        DeferredShadingSystem::stableCsmShadowCameraSetup->calculateSplitPoints(count, 50.0f, 5000.0f, 0.93f);
    }

    // Makes a shadow-casting light of range 100 on a new child of the root node. The node carries
    // the plain name, from which the shadow names follow. The light's own name gets a running
    // number, since OGRE refuses two lights of one name: two lights made for "Lamp" become
    // "LampLight1" and "LampLight2". The scene manager owns the light that is returned.
    EngineLight* light(const std::string& nodeName, Ogre::Light::LightTypes type, int mode,
                       const Ogre::Vector3& position = Ogre::Vector3(0, 0, -20))
    {
        EngineLight* made = asEngineLight(scene->createLight(nodeName + "Light" + std::to_string(++lightCount)));
        made->setType(type);
        made->lightMode = mode;
        made->setCastShadows(true);
        made->setAttenuation(100.0f, 1.0f, 0.0f, 0.0f);
        made->setDirection(Ogre::Vector3(0.1f, -1.0f, -0.3f).normalisedCopy());
        Ogre::SceneNode* node = scene->getRootSceneNode()->createChildSceneNode(nodeName, position);
        node->attachObject(made);
        return made;
    }

    // A missing texture counts as zero renders, so a light that has no map yet can be asked too.
    // The face matters for cube maps; a 2D map has just face 0.
    int rendersOf(const Ogre::TexturePtr& texture, size_t face = 0)
    {
        return texture ? renders.renders[texture->getBuffer(face, 0)->getRenderTarget()] : 0;
    }

    // Checks everything a shadow map must be apart from its contents. For a cube map the target
    // and viewport checks look at face 0, the default of getBuffer.
    static void expectShadowTexture(const Ogre::TexturePtr& texture, const std::string& name, Ogre::TextureType type,
                                    Ogre::uint size)
    {
        // A failed ASSERT leaves this helper but not the test that called it; it is here to keep
        // the lines below from following a null texture.
        ASSERT_TRUE(texture) << name;
        EXPECT_EQ(texture->getName(), name);
        EXPECT_EQ(texture->getGroup(), "General");
        EXPECT_TRUE(Ogre::TextureManager::getSingleton().resourceExists(name, "General"));
        EXPECT_EQ(texture->getTextureType(), type);
        EXPECT_EQ(texture->getWidth(), size);
        EXPECT_EQ(texture->getHeight(), size);
        EXPECT_EQ(texture->getDepth(), 1u);
        EXPECT_EQ(texture->getNumMipmaps(), 0u);
        EXPECT_EQ(texture->getFormat(), Ogre::PF_FLOAT16_R);
        EXPECT_TRUE(texture->getUsage() & Ogre::TU_RENDERTARGET);
        // OGRE would draw an auto-updated target in every frame by itself. With that off, a count
        // in rendersOf stands for an update the renderer asked for.
        EXPECT_FALSE(texture->getBuffer()->getRenderTarget()->isAutoUpdated());
        Ogre::Viewport* viewport = texture->getBuffer()->getRenderTarget()->getViewport(0);
        // ShadowPassFilter acts under this scheme name; under another name objects that cast no
        // shadow would get into the map.
        EXPECT_EQ(viewport->getMaterialScheme(), "DeferredShading/Shadows");
        // White is 1.0, the farthest depth, so texels where nothing casts read as unshadowed.
        EXPECT_EQ(viewport->getBackgroundColour(), Ogre::ColourValue::White);
        EXPECT_FALSE(viewport->getSkiesEnabled());
        EXPECT_FALSE(viewport->getOverlaysEnabled());
        EXPECT_FALSE(viewport->getShadowsEnabled());
    }

    // Declared before the host, which takes its path, and therefore destroyed after it.
    TempFolder project{"orvik-shadowmaps"};
    EngineTestHost host{project.path()};
    Ogre::SceneManager* scene = nullptr;
    Ogre::Camera* viewer = nullptr;
    ViewportRenders renders;
    int lightCount = 0;
};

TEST_F(ShadowMaps, aDirectionalLightGetsItsCascadesAndCameraAtTheFirstRedrawAndGivesThemBack)
{
    EngineLight* sun = light("Sun", Ogre::Light::LT_DIRECTIONAL, EngineLight::Realtime);
    // Making a light allocates nothing. The camera and the maps come with the first light pass
    // that redraws it.
    EXPECT_FALSE(sun->shadowCamera);
    host.renderFrame();

    ASSERT_TRUE(sun->shadowCamera);
    EXPECT_EQ(sun->shadowCamera->getName(), "ShadowCamera_Sun");
    EXPECT_EQ(scene->getCamera("ShadowCamera_Sun"), sun->shadowCamera);
    for (int i = 0; i < 4; ++i)
    {
        // A directional light's maps carry the cascade's index at the end of the name; spot and
        // point lights have one map and no index.
        expectShadowTexture(sun->shadowTextures[i], "ShadowTexture_Sun_" + std::to_string(i), Ogre::TEX_TYPE_2D, 128);
        EXPECT_EQ(rendersOf(sun->shadowTextures[i]), 1) << "cascade " << i;
    }
    EXPECT_EQ(sun->shadowCamera->getProjectionType(), Ogre::PT_ORTHOGRAPHIC);

    // Releasing has to clear the light's slots and also remove the textures from the manager. A
    // name left registered there would clash when the next redraw makes a map of the same name.
    sun->releaseShadowTextures();
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FALSE(sun->shadowTextures[i]);
        EXPECT_FALSE(Ogre::TextureManager::getSingleton().resourceExists("ShadowTexture_Sun_" + std::to_string(i),
                                                                          "General"));
    }

    // A changed resolution and cascade count take effect at the next redraw, under the same names.
    DeferredShadingSystem::directionalShadowResolution = 64;
    setCascades(2);
    host.renderFrame();
    expectShadowTexture(sun->shadowTextures[0], "ShadowTexture_Sun_0", Ogre::TEX_TYPE_2D, 64);
    expectShadowTexture(sun->shadowTextures[1], "ShadowTexture_Sun_1", Ogre::TEX_TYPE_2D, 64);
    // Only as many slots are filled as there are cascades, so with a count of 2 the slots 2 and 3
    // stay empty.
    EXPECT_FALSE(sun->shadowTextures[2]);
    EXPECT_FALSE(sun->shadowTextures[3]);
}

TEST_F(ShadowMaps, spotAndPointLightsGetOneMapEach)
{
    EngineLight* spot = light("Spot", Ogre::Light::LT_SPOTLIGHT, EngineLight::Realtime, Ogre::Vector3(5, 10, -30));
    spot->setSpotlightRange(Ogre::Degree(30), Ogre::Degree(40));
    EngineLight* lamp = light("Lamp", Ogre::Light::LT_POINT, EngineLight::Realtime, Ogre::Vector3(-5, 0, -30));
    // A range other than the helper's 100 shows that the far clip distance checked below follows
    // the light's own range.
    lamp->setAttenuation(42.0f, 1.0f, 0.0f, 0.0f);
    host.renderFrame();

    expectShadowTexture(spot->shadowTextures[0], "ShadowTexture_Spot", Ogre::TEX_TYPE_2D, 64);
    EXPECT_EQ(rendersOf(spot->shadowTextures[0]), 1);
    ASSERT_TRUE(spot->shadowCamera);
    EXPECT_EQ(spot->shadowCamera->getName(), "ShadowCamera_Spot");
    EXPECT_TRUE(spot->shadowCamera->getDerivedPosition().positionEquals(Ogre::Vector3(5, 10, -30), 1e-3f));

    expectShadowTexture(lamp->shadowTextures[0], "ShadowTexture_Lamp", Ogre::TEX_TYPE_CUBE_MAP, 32);
    // Each face is a separate render, so one redraw of a point light costs six.
    for (size_t face = 0; face < 6; ++face)
        EXPECT_EQ(rendersOf(lamp->shadowTextures[0], face), 1) << "face " << face;
    ASSERT_TRUE(lamp->shadowCamera);
    EXPECT_FLOAT_EQ(lamp->shadowCamera->getFarClipDistance(), 42.0f);
    EXPECT_FLOAT_EQ(lamp->shadowCamera->getNearClipDistance(), 0.5f);
    EXPECT_TRUE(lamp->shadowCamera->getDerivedPosition().positionEquals(Ogre::Vector3(-5, 0, -30), 1e-3f));
    // The one camera is turned to each face in turn and is left standing as the last face, number
    // 5, needed it.
    EXPECT_EQ(lamp->shadowCamera->getDerivedOrientation(), pointShadowFaceOrientation(5));
}

// The engine's default filtering is anisotropic; on shadow maps, which have no mipmaps, it only multiplies the taps of
// every lookup, and a point light's 64 lookups a pixel then take seconds a frame on Mesa's software renderer.
TEST_F(ShadowMaps, everyLightsShadowUnitsSampleBilinearly)
{
    light("Sun", Ogre::Light::LT_DIRECTIONAL, EngineLight::Realtime);
    light("Spot", Ogre::Light::LT_SPOTLIGHT, EngineLight::Realtime)
        ->setSpotlightRange(Ogre::Degree(30), Ogre::Degree(40));
    light("Lamp", Ogre::Light::LT_POINT, EngineLight::Realtime);
    host.renderFrame();
    // Counting the units keeps the test from passing when the loop finds no shadow unit at all.
    int units = 0;
    auto materials = Ogre::MaterialManager::getSingleton().getResourceIterator();
    while (materials.hasMoreElements())
    {
        const Ogre::MaterialPtr material = Ogre::static_pointer_cast<Ogre::Material>(materials.getNext());
        for (const Ogre::Technique* technique : material->getTechniques())
            for (const Ogre::Pass* pass : technique->getPasses())
                for (const Ogre::TextureUnitState* unit : pass->getTextureUnitStates())
                {
                    // Binding a light's own map makes a unit a named one.
                    if (unit->getContentType() != Ogre::TextureUnitState::CONTENT_SHADOW &&
                        unit->getName().rfind("ShadowMap", 0) != 0)
                        continue;
                    // Reached by units with shadow content and by units whose name begins with
                    // "ShadowMap"; rfind with position 0 matches at the start only.
                    ++units;
                    SCOPED_TRACE(material->getName() + " " + unit->getName());
                    EXPECT_EQ(unit->getTextureFiltering(Ogre::FT_MIN), Ogre::FO_LINEAR);
                    EXPECT_EQ(unit->getTextureFiltering(Ogre::FT_MAG), Ogre::FO_LINEAR);
                    // Linear minification and magnification with point mip selection is what OGRE
                    // calls bilinear.
                    EXPECT_EQ(unit->getTextureFiltering(Ogre::FT_MIP), Ogre::FO_POINT);
                }
    }
    // The two templates' units, one in each light's pass and the three more cascades of the sun's.
    EXPECT_EQ(units, 8);
}

TEST_F(ShadowMaps, pointShadowFacesLookAlongTheCubesAxes)
{
    struct Face
    {
        Ogre::Vector3 direction;
        Ogre::Vector3 up;
    };
    // The place in the table is the face index, so index 0 looks along -X and index 1 along +X.
    // The two faces that look along Y need an up vector on the Z axis, since up may not be
    // parallel to the view direction.
    const Face faces[] = {{Ogre::Vector3::NEGATIVE_UNIT_X, Ogre::Vector3::UNIT_Y},
                          {Ogre::Vector3::UNIT_X, Ogre::Vector3::UNIT_Y},
                          {Ogre::Vector3::UNIT_Y, Ogre::Vector3::NEGATIVE_UNIT_Z},
                          {Ogre::Vector3::NEGATIVE_UNIT_Y, Ogre::Vector3::UNIT_Z},
                          {Ogre::Vector3::UNIT_Z, Ogre::Vector3::UNIT_Y},
                          {Ogre::Vector3::NEGATIVE_UNIT_Z, Ogre::Vector3::UNIT_Y}};
    for (int face = 0; face < 6; ++face)
    {
        const Ogre::Quaternion q = pointShadowFaceOrientation(face);
        // An OGRE camera looks down its local -Z with +Y up. Both vectors are needed to fix the
        // rotation: a face rolled about its view direction would still pass the first check.
        EXPECT_TRUE((q * Ogre::Vector3::NEGATIVE_UNIT_Z).positionEquals(faces[face].direction, 1e-5f)) << face;
        EXPECT_TRUE((q * Ogre::Vector3::UNIT_Y).positionEquals(faces[face].up, 1e-5f)) << face;
    }
}

TEST_F(ShadowMaps, aRealtimeLightRedrawsEveryFrameAMixedOneEverySixtiethAndABakedOneNever)
{
    EngineLight* realtime = light("Realtime", Ogre::Light::LT_SPOTLIGHT, EngineLight::Realtime);
    EngineLight* mixed = light("Mixed", Ogre::Light::LT_SPOTLIGHT, EngineLight::Mixed);
    EngineLight* baked = light("Baked", Ogre::Light::LT_SPOTLIGHT, EngineLight::Baked);
    // A mixed light is due when its counter has reached the interval, so this makes it redraw in
    // the first frame. After that redraw the counter stands at 1, frames 2 to 60 carry it to 60,
    // and frame 61 draws again.
    mixed->shadowRefreshCounter = shadowRefreshInterval;
    host.renderFrame();
    ASSERT_TRUE(mixed->shadowTextures[0]);
    EXPECT_EQ(rendersOf(mixed->shadowTextures[0]), 1);
    EXPECT_EQ(mixed->shadowRefreshCounter, 1);

    for (int frame = 2; frame <= 61; ++frame)
        host.renderFrame();
    EXPECT_EQ(rendersOf(realtime->shadowTextures[0]), 61);
    EXPECT_EQ(rendersOf(mixed->shadowTextures[0]), 2) << "the second redraw comes 60 light passes after the first";
    EXPECT_FALSE(baked->shadowCamera);
    EXPECT_FALSE(baked->shadowTextures[0]);
    // A baked light is left out of the counting as well as the drawing.
    EXPECT_EQ(baked->shadowRefreshCounter, 0);

    host.renderFrame();
    EXPECT_EQ(rendersOf(mixed->shadowTextures[0]), 2);
    // The refresh raises the counter of every light, the baked one included, but the baked light's
    // mode still keeps it from being drawn.
    refreshAllLightShadows();
    EXPECT_EQ(mixed->shadowRefreshCounter, 60);
    EXPECT_EQ(baked->shadowRefreshCounter, 60);
    host.renderFrame();
    EXPECT_EQ(rendersOf(mixed->shadowTextures[0]), 3) << "a refresh redraws at the next light pass";
    EXPECT_FALSE(baked->shadowTextures[0]);

    // With shadows switched off nothing is drawn at all, and the lights give their maps back.
    const Ogre::TexturePtr realtimeMap = realtime->shadowTextures[0];
    DeferredShadingSystem::shadowsEnabled = false;
    host.renderFrame();
    // 61 renders from the first part plus frames 62 and 63; the frame with shadows off adds none.
    // The test's own reference keeps the texture and its target alive for this lookup after the
    // light has dropped it.
    EXPECT_EQ(rendersOf(realtimeMap), 63);
    EXPECT_FALSE(realtime->shadowTextures[0]);
}

TEST_F(ShadowMaps, aMixedLightCreatedInTheSceneFirstRedrawsOnTheSixtyFirstPass)
{
    EngineLight* mixed = light("Mixed", Ogre::Light::LT_SPOTLIGHT, EngineLight::Mixed);
    // Here the counter keeps its starting value, so 60 passes are needed before the light is due.
    // Until then it has no map at all.
    for (int frame = 1; frame <= 60; ++frame)
        host.renderFrame();
    EXPECT_FALSE(mixed->shadowTextures[0]);
    host.renderFrame();
    ASSERT_TRUE(mixed->shadowTextures[0]);
    EXPECT_EQ(rendersOf(mixed->shadowTextures[0]), 1);
}

TEST_F(ShadowMaps, anotherLightsCameraOfTheSameNameIsNeverTaken)
{
    EngineLight* first = light("Lamp", Ogre::Light::LT_SPOTLIGHT, EngineLight::Realtime);
    host.renderFrame();
    Ogre::Camera* firstCamera = first->shadowCamera;
    ASSERT_TRUE(firstCamera);

    // The first light moves to another node; a new light takes a node of the old name.
    Ogre::SceneNode* oldNode = first->getParentSceneNode();
    // An object can hang on one node at a time, so the light must leave the old node before it is
    // attached to the new one.
    oldNode->detachObject(first);
    scene->getRootSceneNode()->createChildSceneNode("Moved", Ogre::Vector3(0, 0, -20))->attachObject(first);
    // Frees the node name "Lamp" for the second light.
    scene->destroySceneNode(oldNode);
    // This gives back the maps but not the camera. The first light still owns "ShadowCamera_Lamp"
    // after its move, so the second light finds the name it wants in use.
    first->releaseShadowTextures();
    EngineLight* second = light("Lamp", Ogre::Light::LT_SPOTLIGHT, EngineLight::Realtime);
    host.renderFrame();

    ASSERT_TRUE(second->shadowCamera);
    EXPECT_NE(second->shadowCamera, firstCamera);
    EXPECT_EQ(first->shadowCamera, firstCamera);
    EXPECT_EQ(scene->getCamera("ShadowCamera_Lamp"), firstCamera) << "the owner's camera survives";
    EXPECT_EQ(second->shadowCamera->getName(), "ShadowCamera_Lamp_1");
}

TEST_F(ShadowMaps, leftoversOfTheLightsNamesAreReplaced)
{
    // Unlike the camera in the test before, this one belongs to no light, so its name may be taken
    // over. The texture below differs from a shadow map in size and format, and reusing it would
    // fail the checks.
    Ogre::Camera* leftoverCamera = scene->createCamera("ShadowCamera_Spot");
    Ogre::TexturePtr leftoverTexture = Ogre::TextureManager::getSingleton().createManual(
        "ShadowTexture_Spot", "General", Ogre::TEX_TYPE_2D, 16, 16, 0, Ogre::PF_R8G8B8A8);
    EngineLight* spot = light("Spot", Ogre::Light::LT_SPOTLIGHT, EngineLight::Realtime);
    host.renderFrame();

    ASSERT_TRUE(spot->shadowCamera);
    EXPECT_EQ(spot->shadowCamera->getName(), "ShadowCamera_Spot");
    EXPECT_EQ(scene->getCamera("ShadowCamera_Spot"), spot->shadowCamera);
    (void)leftoverCamera; // destroyed by the scene manager: a camera no light owns
    expectShadowTexture(spot->shadowTextures[0], "ShadowTexture_Spot", Ogre::TEX_TYPE_2D, 64);
    // The test still holds the old texture, so the new one cannot have been given its address and
    // the comparison means something. The old camera is a bare pointer to a destroyed object and
    // could not be compared this way.
    EXPECT_NE(spot->shadowTextures[0], leftoverTexture);
}

TEST_F(ShadowMaps, destroyingALightGivesBackItsMapsCameraAndCameraNode)
{
    EngineLight* spot = light("Spot", Ogre::Light::LT_SPOTLIGHT, EngineLight::Realtime);
    host.renderFrame();
    ASSERT_TRUE(spot->shadowCamera);
    EXPECT_FALSE(spot->shadowCamera->getParentSceneNode()->isInSceneGraph()) << "the editor's hierarchy never shows it";
    // The node cannot be asked about itself once it is gone, so a listener notes its destruction.
    // It must outlive the node, which goes in the destroyLight call below.
    struct DestroyWatch : Ogre::Node::Listener
    {
        void nodeDestroyed(const Ogre::Node*) override { destroyed = true; }
        bool destroyed = false;
    } watch;
    spot->shadowCamera->getParentSceneNode()->setListener(&watch);

    scene->destroyLight(spot);
    // From here on the light and its camera are dangling pointers, so the checks go by name.
    EXPECT_FALSE(scene->hasCamera("ShadowCamera_Spot"));
    EXPECT_FALSE(Ogre::TextureManager::getSingleton().resourceExists("ShadowTexture_Spot", "General"));
    EXPECT_TRUE(watch.destroyed) << "the camera's own node goes with it";
}

TEST_F(ShadowMaps, theShadowCameraHasNoManagedTwinFlagLeftCleared)
{
    light("Spot", Ogre::Light::LT_SPOTLIGHT, EngineLight::Realtime);
    // The flag is global. If it were already cleared here, the check after the frame would say
    // nothing about the camera's creation.
    ASSERT_TRUE(createManagedTwins);
    host.renderFrame();
    EXPECT_TRUE(createManagedTwins) << "the flag is restored after the camera is made";
}

TEST_F(ShadowMaps, thePointCasterWritesWhatThePointLookupCompares)
{
    // Both programs map the distance to the light the same way.
    const std::string mapping = "clamp(distanceToLight / max(range, 0.0001), 0.0, 1.0)";
    // The shader sources are compared as text, so rewording the formula in one of them fails here
    // even if it computes the same. Change both sources and this string together.
    EXPECT_NE(std::string(ShadowCasterFragmentSource).find(mapping), std::string::npos);
    EXPECT_NE(std::string(DeferredLightFragmentSource).find(mapping), std::string::npos);
    EXPECT_NE(std::string(DeferredLightFragmentSource)
                  .find("pointShadowDepth(distance(worldPos, lightPosWorld.xyz), lightFalloff.x)"),
              std::string::npos)
        << "the lookup measures by the light's range";

    ForwardLightUniforms uniforms(scene);
    EngineLight* lamp = light("Lamp", Ogre::Light::LT_POINT, EngineLight::Realtime, Ogre::Vector3(0, 0, -10));
    lamp->setAttenuation(2000.0f, 1.0f, 0.0f, 0.0f);
    // A cube of edge 100 whose near face lies 250 units along -Z from the light (face 5 of the cube map).
    Ogre::Entity* block = scene->createEntity("Block", Ogre::SceneManager::PT_CUBE);
    // The block's centre is 300 units from the light and half its edge is 50, which puts the near
    // face at 250. Over the range of 2000 that is 250 / 2000 = 0.125.
    scene->getRootSceneNode()->createChildSceneNode("BlockNode", Ogre::Vector3(0, 0, -310))->attachObject(block);
    host.renderFrame();

    ASSERT_TRUE(lamp->shadowTextures[0]);
    Ogre::HardwarePixelBufferSharedPtr face = lamp->shadowTextures[0]->getBuffer(5, 0);
    std::vector<float> texels(face->getWidth() * face->getHeight());
    // The copy converts the 16-bit floats to 32-bit ones and packs the rows without gaps, so a
    // texel's index is y * width + x.
    face->blitToMemory(Ogre::PixelBox(face->getWidth(), face->getHeight(), 1, Ogre::PF_FLOAT32_R, texels.data()));
    // For the 32 by 32 face this is index 16 * 32 + 16 = 528. That texel lies half a texel off the
    // axis both ways, which makes its distance about 250.2 and stays well within the tolerance.
    const float centre = texels[(face->getHeight() / 2) * face->getWidth() + face->getWidth() / 2];
    EXPECT_NEAR(centre, 0.125f, 0.002f) << "distance 250 over the range 2000";
    // The corner texel looks far to the side of the view direction and misses the block.
    EXPECT_FLOAT_EQ(texels[0], 1.0f) << "the white background where nothing casts";
}
}

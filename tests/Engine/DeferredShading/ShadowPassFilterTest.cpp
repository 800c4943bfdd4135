/*
 * Checks which renderables a shadow pass lets into OGRE's render queue. Two tests put the question
 * to ShadowPassFilter::admits directly, one calls an installed filter by hand, and the last
 * renders a small target and records what was queued. The answer rests on the object's cast flag,
 * its query flags and, for entities under a mixed light, the lightmapStatic flag of their node. An
 * installed filter also depends on shared state, the active material scheme and the scene
 * manager's shadowLightMode, and hands what it accepts to the listener that was set before it, so
 * the order of installing matters.
 */
#include "Engine/Services/Engine.h"
#include "Engine/DeferredShading/ShadowPassFilter.h"
#include "Engine/OgreExtensions/EngineSceneManager.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreBillboardChain.h>
#include <OgreBillboardSet.h>
#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreHardwarePixelBuffer.h>
#include <OgreManualObject.h>
#include <OgreMaterialManager.h>
#include <OgreRenderTexture.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubEntity.h>
#include <OgreTextureManager.h>
#include <OgreViewport.h>

#include <gtest/gtest.h>

#include <set>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace
{
// The light modes as the plain numbers that admits and shadowLightMode take.
const int realtime = 0;
const int mixed = 2;

// Records what reaches the queue past the filter.
class QueueRecorder : public Ogre::RenderQueue::RenderableListener
{
public:
    bool renderableQueued(Ogre::Renderable* renderable, Ogre::uint8, Ogre::ushort, Ogre::Technique**,
                          Ogre::RenderQueue*) override
    {
        // The set drops repeats, so a renderable queued several times in one render still counts
        // as 1.
        queued.insert(renderable);
        // True leaves the renderable in the queue, so recording does not change what is drawn.
        return true;
    }
    std::set<Ogre::Renderable*> queued;
};

class ShadowFilter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.start()) << host.error;
        scene = engine.sceneManager;
    }

    // Makes a cube on a node of its own at the origin. The cast and query flags belong to the
    // entity, but lightmapStatic belongs to the node, so the node must exist before that flag can
    // be set.
    Ogre::Entity* entity(const std::string& name, bool castShadows, Ogre::uint32 queryFlags, bool lightmapStatic)
    {
        Ogre::Entity* object = scene->createEntity(name, Ogre::SceneManager::PT_CUBE);
        object->setCastShadows(castShadows);
        object->setQueryFlags(queryFlags);
        Ogre::SceneNode* node = scene->getRootSceneNode()->createChildSceneNode(name + "Node");
        node->attachObject(object);
        asGameObject(node)->lightmapStatic = lightmapStatic;
        return object;
    }

    // Makes a one-triangle object on its own node. The triangle is needed because OGRE keeps no
    // section for an empty begin and end, and the test asks for section 0.
    Ogre::ManualObject* manual(const std::string& name, bool castShadows, Ogre::uint32 queryFlags)
    {
        Ogre::ManualObject* object = scene->createManualObject(name);
        object->begin("BaseWhite", Ogre::RenderOperation::OT_TRIANGLE_LIST);
        object->position(-1, -1, 0);
        object->position(1, -1, 0);
        object->position(0, 1, 0);
        object->end();
        object->setCastShadows(castShadows);
        object->setQueryFlags(queryFlags);
        scene->getRootSceneNode()->createChildSceneNode(name + "Node")->attachObject(object);
        return object;
    }

    TempFolder project{"orvik-shadowfilter"};
    EngineTestHost host{project.path()};
    Ogre::SceneManager* scene = nullptr;
};

TEST_F(ShadowFilter, keepsNonCastersHelpersAndDynamicEntitiesOfMixedLightsOut)
{
    struct Case
    {
        const char* name;
        bool castShadows;
        Ogre::uint32 queryFlags;
        bool lightmapStatic;
        bool realtimeAdmits;
        bool mixedAdmits;
    };
    // The last two columns differ for "Caster" alone: a dynamic entity is drawn for a realtime
    // light and left out for a mixed one. "FlagsNine" tells equality from a bit test, since 9
    // contains the bit 8 and a mask would refuse it.
    const Case cases[] = {
        {"Caster", true, 0, false, true, false},
        {"StaticCaster", true, 0, true, true, true},
        {"NoCaster", false, 0, true, false, false},
        {"Gizmo", true, 8, true, false, false},
        // Only the exact value 8 marks a helper.
        {"FlagsNine", true, 9, true, true, true},
        {"ModelInstance", true, 2, true, true, true},
    };
    for (const Case& c : cases)
    {
        // The queue deals in sub-entities, so admits gets one here and must find the flags through
        // its parent entity and that entity's node.
        Ogre::SubEntity* sub = entity(c.name, c.castShadows, c.queryFlags, c.lightmapStatic)->getSubEntity(0);
        EXPECT_EQ(ShadowPassFilter::admits(sub, realtime), c.realtimeAdmits) << c.name;
        EXPECT_EQ(ShadowPassFilter::admits(sub, mixed), c.mixedAdmits) << c.name;
    }
}

TEST_F(ShadowFilter, manualObjectsChainsAndBillboardsIgnoreTheLightMode)
{
    struct Case
    {
        const char* name;
        bool castShadows;
        Ogre::uint32 queryFlags;
        bool admits;
    };
    for (const Case& c : {Case{"Manual", true, 0, true}, Case{"ManualNoCaster", false, 0, false},
                          Case{"NavMeshDrawing", true, 8, false}, Case{"ManualNine", true, 9, true}})
    {
        // The helper leaves the node's lightmapStatic flag alone, and the mixed light still admits
        // the casters.
        Ogre::Renderable* section = manual(c.name, c.castShadows, c.queryFlags)->getSection(0);
        EXPECT_EQ(ShadowPassFilter::admits(section, realtime), c.admits) << c.name;
        EXPECT_EQ(ShadowPassFilter::admits(section, mixed), c.admits) << c.name;
    }

    // The chain and the billboard set below are attached to no node, so admits has to answer
    // without one.
    Ogre::BillboardChain* chain = scene->createBillboardChain("Chain");
    chain->setCastShadows(true);
    EXPECT_TRUE(ShadowPassFilter::admits(chain, mixed));
    chain->setQueryFlags(8);
    EXPECT_FALSE(ShadowPassFilter::admits(chain, realtime));
    // With the flags back at 0, the refusal below can come only from the cast flag.
    chain->setQueryFlags(0);
    chain->setCastShadows(false);
    EXPECT_FALSE(ShadowPassFilter::admits(chain, realtime));

    Ogre::BillboardSet* set = scene->createBillboardSet("Billboards");
    set->setCastShadows(true);
    EXPECT_TRUE(ShadowPassFilter::admits(set, mixed));
    set->setCastShadows(false);
    EXPECT_FALSE(ShadowPassFilter::admits(set, realtime));
}

TEST_F(ShadowFilter, onlyTheShadowSchemeIsFilteredAndEarlierListenersStayAsked)
{
    QueueRecorder recorder;
    // The recorder has to be in place before the filter is made, because the filter takes over the
    // queue's listener and passes accepted renderables on to the one it found.
    scene->getRenderQueue()->setRenderableListener(&recorder);
    Ogre::SubEntity* nonCaster = entity("NoCaster", false, 0, false)->getSubEntity(0);
    Ogre::Technique* technique = nullptr;
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    {
        // The filter installs itself on construction and puts the earlier listener back when the
        // block ends.
        ShadowPassFilter filter(scene);
        EXPECT_EQ(scene->getRenderQueue()->getRenderableListener(), &filter);
        materials.setActiveScheme("Default");
        // Under another scheme even an object that casts no shadow passes and reaches the
        // recorder.
        EXPECT_TRUE(filter.renderableQueued(nonCaster, 50, 0, &technique, scene->getRenderQueue()));
        EXPECT_EQ(recorder.queued.count(nonCaster), 1u);
        // Emptied so that the check below sees only what arrives under the shadow scheme.
        recorder.queued.clear();

        materials.setActiveScheme("DeferredShading/Shadows");
        EXPECT_TRUE(ShadowPassFilter::shadowSchemeActive());
        EXPECT_FALSE(filter.renderableQueued(nonCaster, 50, 0, &technique, scene->getRenderQueue()));
        EXPECT_TRUE(recorder.queued.empty()) << "a refused renderable is not handed on";
        materials.setActiveScheme("Default");
    }
    EXPECT_EQ(scene->getRenderQueue()->getRenderableListener(), &recorder);
    // The recorder is a local object, so the queue must let go of it before the test returns.
    scene->getRenderQueue()->setRenderableListener(nullptr);
}

// A real render of a shadow-scheme viewport: what the queue receives is what OGRE would draw.
TEST_F(ShadowFilter, aShadowViewportQueuesOnlyCastersOfTheLightsMode)
{
    Ogre::SubEntity* dynamicCaster = entity("Dynamic", true, 0, false)->getSubEntity(0);
    Ogre::SubEntity* staticCaster = entity("Static", true, 0, true)->getSubEntity(0);
    Ogre::SubEntity* nonCaster = entity("NoCaster", false, 0, true)->getSubEntity(0);
    Ogre::SubEntity* gizmo = entity("Gizmo", true, 8, true)->getSubEntity(0);

    // The four cubes sit at the origin in full view of this camera, so one missing from the queue
    // was refused by the filter and not culled.
    Ogre::Camera* camera = scene->createCamera("ShadowViewer");
    camera->setPosition(0, 0, 300);
    camera->lookAt(0, 0, 0);
    camera->setNearClipDistance(1);
    Ogre::TexturePtr map = Ogre::TextureManager::getSingleton().createManual(
        "FilterMap", "General", Ogre::TEX_TYPE_2D, 64, 64, 0, Ogre::PF_FLOAT16_R, Ogre::TU_RENDERTARGET);
    Ogre::RenderTarget* target = map->getBuffer()->getRenderTarget();
    target->setAutoUpdated(false);
    Ogre::Viewport* viewport = target->addViewport(camera);

    auto render = [&](const Ogre::String& scheme, int lightMode) {
        // The filter gets no mode argument here; it reads this field during the render, so it must
        // be set before the update.
        asEngineSceneManager(scene)->shadowLightMode = lightMode;
        viewport->setMaterialScheme(scheme);
        QueueRecorder recorder;
        scene->getRenderQueue()->setRenderableListener(&recorder);
        {
            // The inner block ends the filter before the listener is cleared. The other way round,
            // its destructor would put back the recorder, which dies when the lambda returns.
            ShadowPassFilter filter(scene);
            target->update();
        }
        scene->getRenderQueue()->setRenderableListener(nullptr);
        return recorder.queued;
    };

    std::set<Ogre::Renderable*> queued = render("DeferredShading/Shadows", realtime);
    EXPECT_EQ(queued.count(dynamicCaster), 1u);
    EXPECT_EQ(queued.count(staticCaster), 1u);
    EXPECT_EQ(queued.count(nonCaster), 0u);
    EXPECT_EQ(queued.count(gizmo), 0u);

    queued = render("DeferredShading/Shadows", mixed);
    EXPECT_EQ(queued.count(dynamicCaster), 0u);
    EXPECT_EQ(queued.count(staticCaster), 1u);

    // Goes from the sub-entity to its entity and on to the node. The flag is read at each render,
    // so the change counts from the next one.
    asGameObject(dynamicCaster->getParent()->getParentSceneNode())->lightmapStatic = true;
    queued = render("DeferredShading/Shadows", mixed);
    EXPECT_EQ(queued.count(dynamicCaster), 1u) << "a node made lightmap-static joins the mixed light's maps";

    // The same objects appear under the default scheme although the mode is still mixed, which
    // shows that the earlier refusals came from the shadow scheme.
    queued = render("Default", mixed);
    EXPECT_EQ(queued.count(nonCaster), 1u);
    EXPECT_EQ(queued.count(gizmo), 1u);
}
}

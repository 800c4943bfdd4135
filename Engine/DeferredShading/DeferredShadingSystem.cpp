/*
 * Connects the deferred renderer to OGRE and keeps the shadow settings that the whole process
 * shares. The constructor loads the settings and makes the shadow camera helpers;
 * `createResources` and `registerSchemeHandlers` must follow before `addViewport`, which needs the
 * compositors and the light pass by name. The `viewports` map records which viewports were
 * attached, and removal works from it. A camera's clear colour travels through its viewport's
 * background colour to the clear pass when the chain compiles. `shutdown` takes everything apart
 * from the users down to the things they use.
 */
#include "Engine/DeferredShading/DeferredShadingSystem.h"

#include "Engine/Services/Engine.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/DeferredShading/CascadeShadowParams.h"
#include "Engine/DeferredShading/DLight.h"
#include "Engine/DeferredShading/DeferredLightCompositionPass.h"
#include "Engine/DeferredShading/DeferredLightRenderOperation.h"
#include "Engine/DeferredShading/LightMaterialGenerator.h"
#include "Engine/DeferredShading/MaterialSchemeHandler.h"
#include "Engine/DeferredShading/StableCSMShadowCameraSetup.h"
#include "Engine/OgreExtensions/EngineCamera.h"
#include "Engine/Scene/ProjectSettings.h"

#include <OgreCompositionPass.h>
#include <OgreCompositionTargetPass.h>
#include <OgreCompositionTechnique.h>
#include <OgreCompositorChain.h>
#include <OgreCompositorInstance.h>
#include <OgreCompositorManager.h>
#include <OgreLogManager.h>
#include <OgrePass.h>
#include <OgreSceneManager.h>
#include <OgreShadowCameraSetup.h>
#include <OgreTechnique.h>
#include <OgreViewport.h>

#include <algorithm>

// These values stay in force when the project has no Settings/Main.settings.
bool DeferredShadingSystem::shadowsEnabled = true;
int DeferredShadingSystem::directionalShadowResolution = 1024;
int DeferredShadingSystem::spotShadowResolution = 1024;
int DeferredShadingSystem::pointShadowResolution = 512;
int DeferredShadingSystem::shadowCascadesCount = 4;
int DeferredShadingSystem::shadowSamplesCount = 4;
bool DeferredShadingSystem::shadowCascadesBlending = true;

// Made by the first constructor and kept when a system is destroyed, so a later system finds and
// reuses them.
Ogre::DefaultShadowCameraSetup* DeferredShadingSystem::defaultShadowCameraSetup = nullptr;
CascadeShadowParams* DeferredShadingSystem::cascadeShadowParams = nullptr;
StableCSMShadowCameraSetup* DeferredShadingSystem::stableCsmShadowCameraSetup = nullptr;

namespace
{
// Must match the custom type of the pass in the "DeferredShading/ShowLit" compositor.
const char* const LIGHT_PASS_NAME = "DeferredLight";
const float FIRST_SPLIT_DISTANCE = 50.0f;  // world units
const float LAST_SPLIT_DISTANCE = 5000.0f; // world units
const float SPLIT_BLEND = 0.93f;           // 0 linear, 1 logarithmic spacing

// A light has four shadow texture slots, and fewer than two cascades cannot be split.
int validCascadesCount(int count, const char* source)
{
    // Requests of 0 or 1 give 2, a request of 7 gives 4, and 3 passes through without a warning.
    const int valid = std::min(std::max(count, MIN_SHADOW_CASCADES), MAX_SHADOW_CASCADES);
    if (valid != count)
        Ogre::LogManager::getSingleton().logWarning("DeferredShadingSystem: " + std::to_string(count) +
                                                    " shadow cascades " + source + " is out of range 2 to 4; using " +
                                                    std::to_string(valid));
    return valid;
}

Ogre::ColourValue clearColourOf(const Ogre::Viewport* viewport)
{
    // The cast also gives null for a viewport without a camera. The viewport's own colour is
    // returned then, so `applyClearColour` sees no difference and leaves the chain as it is.
    const auto* camera = dynamic_cast<const EngineCamera*>(viewport->getCamera());
    return camera ? camera->clearColor : viewport->getBackgroundColour();
}

// The lighting compositor's clear pass is the first pass of its output target; the G-buffer's output has none.
Ogre::CompositionPass* outputClearPass(Ogre::CompositorInstance* instance)
{
    Ogre::CompositionTechnique* technique = instance->getTechnique();
    if (!technique || !technique->getOutputTargetPass())
        return nullptr;
    // The pass is taken by position and its type is not checked, so `createLightingCompositor`
    // must keep creating the clear pass first.
    const auto& passes = technique->getOutputTargetPass()->getPasses();
    return passes.empty() ? nullptr : passes.front();
}
}

DeferredShadingSystem::DeferredShadingSystem(Ogre::SceneManager* sceneManager) : sceneManager(sceneManager)
{
    // Shadows are drawn by the light pass alone.
    sceneManager->setShadowTechnique(Ogre::SHADOWTYPE_NONE);

    // The engine's root path must be set before the system is constructed.
    const std::string settingsPath = engine.rootPath + "Settings/Main.settings";
    if (FileSystemHelpers::fileExists(settingsPath))
    {
        ProjectSettings settings;
        try
        {
            settings.load(settingsPath);
        }
        catch (const std::exception&)
        {
            // A damaged file must not throw out of the scene manager's creation: the engine has told the user
            // already and runs on its defaults, which the shadows take too.
            settings = projectSettings ? *projectSettings : ProjectSettings();
        }
        // The settings are static, so constructing a system overwrites what was set before it.
        shadowsEnabled = settings.shadowsEnabled;
        directionalShadowResolution = settings.directionalShadowResolution;
        spotShadowResolution = settings.spotShadowResolution;
        pointShadowResolution = settings.pointShadowResolution;
        shadowCascadesCount = validCascadesCount(settings.cascadesCount, "in Settings/Main.settings");
        shadowSamplesCount = settings.samplesCount;
        shadowCascadesBlending = settings.cascadesBlending;
    }

    // The cascade parameters come before the camera setup, which is built with a pointer to them
    // and so needs them to stay alive.
    if (!defaultShadowCameraSetup)
        defaultShadowCameraSetup = new Ogre::DefaultShadowCameraSetup();
    if (!cascadeShadowParams)
        cascadeShadowParams = new CascadeShadowParams();
    if (!stableCsmShadowCameraSetup)
        stableCsmShadowCameraSetup = new StableCSMShadowCameraSetup(cascadeShadowParams);
    // Needs the camera setup made above. The count from the file is already clamped, so this logs
    // no second warning.
    updateCascadeSplits();
    stableCsmShadowCameraSetup->splitOverlap = 1.0f;
}

DeferredShadingSystem::~DeferredShadingSystem()
{
    // Chains and the light pass go first, so that they are gone when the materials are released.
    shutdown();
    shadowCasterMaterial.reset();
    simpleQuadMaterial.reset();
    lightQuadShadowMaterial.reset();
    lightQuadMaterial.reset();
    lightGeometryShadowMaterial.reset();
    lightGeometryMaterial.reset();
    ambientLightMaterial.reset();
}

// OGRE calls a listener when a material has no technique for the active scheme, with one handler
// here for each scheme the compositors use. Call it once before `shutdown`, as the pointers are
// simply overwritten.
void DeferredShadingSystem::registerSchemeHandlers()
{
    defaultSchemeHandler = new MaterialSchemeHandler();
    deferredSchemeHandler = new MaterialSchemeHandler();
    Ogre::MaterialManager::getSingleton().addListener(defaultSchemeHandler, "Default");
    Ogre::MaterialManager::getSingleton().addListener(deferredSchemeHandler, "Deferred");

    // The compositor manager keeps a plain pointer; the pass stays owned here until `shutdown`
    // deletes it.
    lightPass = new DeferredLightCompositionPass();
    Ogre::CompositorManager::getSingleton().registerCustomCompositionPass(LIGHT_PASS_NAME, lightPass);
}

void DeferredShadingSystem::addViewport(Ogre::Viewport* viewport)
{
    Ogre::CompositorManager& compositors = Ogre::CompositorManager::getSingleton();
    // Position -1 appends to the chain. The G-buffer must come first, because the lighting
    // compositor reads the texture it fills.
    Ogre::CompositorInstance* gbuffer = compositors.addCompositor(viewport, "DeferredShading/GBuffer", -1);
    Ogre::CompositorInstance* lit = compositors.addCompositor(viewport, "DeferredShading/ShowLit", -1);
    // OGRE returns null when no technique of a compositor is supported. The viewport is not
    // recorded in `viewports` then.
    if (!gbuffer || !lit)
    {
        Ogre::LogManager::getSingleton().logError(
            "DeferredShadingSystem::addViewport: the deferred compositors are not supported on this render system");
        return;
    }
    // OGRE adds compositors disabled, so without these calls the viewport would go on drawing the
    // plain scene.
    gbuffer->setEnabled(true);
    lit->setEnabled(true);

    std::vector<Ogre::CompositorInstance*>& attached = viewports[viewport];
    attached.push_back(gbuffer);
    attached.push_back(lit);

    applyClearColour(viewport, lit);
}

void DeferredShadingSystem::applyClearColour(Ogre::Viewport* viewport, Ogre::CompositorInstance* instance)
{
    Ogre::CompositionPass* clear = outputClearPass(instance);
    if (!clear)
        return;
    const Ogre::ColourValue colour = clearColourOf(viewport);
    clear->setClearColour(colour);
    // Every lighting instance shares the one compositor technique, so the pass alone cannot hold a colour per
    // viewport: the clear pass takes the viewport's background colour whenever a chain compiles.
    if (viewport->getBackgroundColour() != colour)
    {
        viewport->setBackgroundColour(colour);
        // Marking the chain dirty makes it compile again at its next update and pick up the new
        // background. An unchanged colour never gets here, so repeated calls cost no
        // recompilation.
        Ogre::CompositorManager& compositors = Ogre::CompositorManager::getSingleton();
        if (compositors.hasCompositorChain(viewport))
            compositors.getCompositorChain(viewport)->_markDirty();
    }
}

void DeferredShadingSystem::updateClearColor()
{
    Ogre::CompositorManager& compositors = Ogre::CompositorManager::getSingleton();
    for (auto& entry : viewports)
    {
        Ogre::Viewport* viewport = entry.first;
        if (!compositors.hasCompositorChain(viewport))
            continue;
        // A copy of the list, so the loop does not depend on the chain's own container while it
        // changes the chain's state. The G-buffer instance drops out in `applyClearColour`, as its
        // output target has no passes.
        const Ogre::CompositorChain::Instances instances =
            compositors.getCompositorChain(viewport)->getCompositorInstances();
        for (Ogre::CompositorInstance* instance : instances)
            applyClearColour(viewport, instance);
    }
}

void DeferredShadingSystem::removeViewport(Ogre::Viewport* viewport)
{
    // Erasing nothing means that the viewport was not attached here, and its chain, if it has one,
    // is left alone.
    if (!viewports.erase(viewport))
        return;
    Ogre::CompositorManager& compositors = Ogre::CompositorManager::getSingleton();
    if (compositors.hasCompositorChain(viewport))
    {
        // Every instance goes, also those that others added, and the chain with them.
        compositors.getCompositorChain(viewport)->removeAllCompositors();
        compositors.removeCompositorChain(viewport);
    }
}

void DeferredShadingSystem::removeAllViewports()
{
    // `removeViewport` erases the entry, which would invalidate the iterator of an ordinary loop.
    // Starting again from the beginning avoids that, and the loop ends because each call removes
    // one entry.
    while (!viewports.empty())
        removeViewport(viewports.begin()->first);
}

void DeferredShadingSystem::updateCascadeSplits()
{
    // The clamped count is stored back, so the splits and the cascade count that the forward
    // shaders receive agree: a request of 8 becomes 4 in both.
    shadowCascadesCount = validCascadesCount(shadowCascadesCount, "requested");
    stableCsmShadowCameraSetup->calculateSplitPoints(static_cast<size_t>(shadowCascadesCount), FIRST_SPLIT_DISTANCE,
                                                     LAST_SPLIT_DISTANCE, SPLIT_BLEND);
    // Copied, so that the setter is not handed a reference to the member of the very object it
    // works on.
    const std::vector<float> splitPoints = stableCsmShadowCameraSetup->splitPoints;
    stableCsmShadowCameraSetup->setSplitPoints(splitPoints);
}

void DeferredShadingSystem::resetShadowTextures()
{
    // There is no light pass before `registerSchemeHandlers` or after `shutdown`; the cached
    // materials below are handled all the same.
    if (lightPass)
    {
        for (DeferredLightRenderOperation* operation : lightPass->operations)
        {
            for (auto& entry : operation->lights)
                removeFragmentProgram(entry.second->getMaterial());
        }
    }
    // Light materials whose volumes are gone keep their programs too; the generator would reuse them.
    for (auto& entry : LightTemplateMaterialCache.entries)
        removeFragmentProgram(entry.second);
    // Comes last, when the light materials no longer hold the programs that it removes.
    removeLightFragmentPrograms();
}

void DeferredShadingSystem::removeFragmentProgram(const Ogre::MaterialPtr& material)
{
    // Null materials and those without a technique or pass are skipped.
    if (!material || material->getNumTechniques() == 0)
        return;
    Ogre::Technique* technique = material->getTechnique(0);
    if (technique->getNumPasses() == 0)
        return;
    Ogre::Pass* pass = technique->getPass(0);
    // A material can be reached both through a live light and through the cache; the check makes
    // the second visit do nothing.
    if (pass->hasFragmentProgram())
        pass->setFragmentProgram("");
}

void DeferredShadingSystem::clearLightCache()
{
    if (!lightPass)
        return;
    for (DeferredLightRenderOperation* operation : lightPass->operations)
    {
        for (auto& entry : operation->lights)
            delete entry.second;
        // The map must be emptied along with the deletes, since `resetShadowTextures` follows the
        // same pointers. The operations themselves stay.
        operation->lights.clear();
    }
}

void DeferredShadingSystem::shutdown()
{
    // Once OGRE's compositor manager is gone there is nothing left to detach from.
    if (!Ogre::CompositorManager::getSingletonPtr())
        return;
    // Must come before the light pass is deleted, because the compiled chains use it.
    removeAllViewports();

    if (Ogre::MaterialManager* materials = Ogre::MaterialManager::getSingletonPtr())
    {
        // Listeners are removed before they are deleted below, or the material manager would call
        // freed objects.
        if (defaultSchemeHandler)
            materials->removeListener(defaultSchemeHandler, "Default");
        if (deferredSchemeHandler)
            materials->removeListener(deferredSchemeHandler, "Deferred");
    }
    delete defaultSchemeHandler;
    // Clearing the pointers lets `shutdown` run again, as it does when it is called by hand and
    // then by the destructor.
    defaultSchemeHandler = nullptr;
    delete deferredSchemeHandler;
    deferredSchemeHandler = nullptr;

    Ogre::CompositorManager& compositors = Ogre::CompositorManager::getSingleton();
    // Unregistered before the delete, so that the manager never holds a pointer to a freed pass.
    if (compositors.hasCustomCompositionPass(LIGHT_PASS_NAME))
        compositors.unregisterCustomCompositionPass(LIGHT_PASS_NAME);
    delete lightPass;
    lightPass = nullptr;

    viewports.clear();
}

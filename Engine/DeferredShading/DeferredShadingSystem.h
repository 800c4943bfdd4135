#pragma once

#include <OgreCommon.h>
#include <OgreMaterial.h>
#include <OgreMaterialManager.h>
#include <OgreRenderTargetListener.h>

#include <map>
#include <vector>

namespace Ogre
{
class CompositorInstance;
class DefaultShadowCameraSetup;
}

class CascadeShadowParams;
class DeferredLightCompositionPass;
class MaterialSchemeHandler;
class StableCSMShadowCameraSetup;

// Turns OGRE viewports into deferred-shaded views: a G-buffer compositor and a lighting compositor whose
// custom pass draws the lights. It also owns the process-wide shadow settings. One instance per process.
class DeferredShadingSystem : public Ogre::RenderTargetListener
{
public:
    explicit DeferredShadingSystem(Ogre::SceneManager* sceneManager);
    ~DeferredShadingSystem() override;

    // Builds the programs, materials and compositors of the renderer.
    void createResources();
    // Makes every material answer the schemes "Default" and "Deferred" and registers the light pass.
    void registerSchemeHandlers();
    // Attaches the G-buffer and lighting compositors; the viewport's camera must be set.
    void addViewport(Ogre::Viewport* viewport);
    // Detaches the viewport's compositors and frees their buffers; nothing happens for one that is not attached.
    void removeViewport(Ogre::Viewport* viewport);
    void removeAllViewports();
    // Every lighting compositor clears to its viewport camera's clear colour again, from the next frame on.
    void updateClearColor();
    // Splits the directional shadow depth range again for `shadowCascadesCount` (clamped to 2..4 first).
    void updateCascadeSplits();
    // Makes every light program be generated again with the current shadow settings; between frames only.
    void resetShadowTextures();
    // Deletes every light volume of every light pass; they are made again on the next frame.
    void clearLightCache();
    // Detaches all viewports and unregisters the scheme handlers and the light pass; run by the destructor.
    void shutdown();

    // Process-wide shadow settings, copied from the project settings at construction (the cascade count clamped).
    static bool shadowsEnabled;
    static int directionalShadowResolution; // texels along one edge of each cascade
    static int spotShadowResolution;        // texels along one edge
    static int pointShadowResolution;       // texels along one edge of each cube face
    static int shadowCascadesCount;         // 2 to 4
    static int shadowSamplesCount;          // filter samples per axis
    static bool shadowCascadesBlending;

    static Ogre::DefaultShadowCameraSetup* defaultShadowCameraSetup;
    static CascadeShadowParams* cascadeShadowParams;
    static StableCSMShadowCameraSetup* stableCsmShadowCameraSetup;

    Ogre::MaterialPtr ambientLightMaterial;
    Ogre::MaterialPtr lightGeometryMaterial;
    Ogre::MaterialPtr lightGeometryShadowMaterial;
    Ogre::MaterialPtr lightQuadMaterial;
    Ogre::MaterialPtr lightQuadShadowMaterial;
    Ogre::MaterialPtr simpleQuadMaterial;
    Ogre::MaterialPtr shadowCasterMaterial;
    std::map<Ogre::Viewport*, std::vector<Ogre::CompositorInstance*>> viewports;
    Ogre::SceneManager* sceneManager = nullptr;
    Ogre::Camera* mainCamera = nullptr;
    MaterialSchemeHandler* defaultSchemeHandler = nullptr;
    MaterialSchemeHandler* deferredSchemeHandler = nullptr;
    DeferredLightCompositionPass* lightPass = nullptr;

private:
    // Gives the lighting instance's clear pass the colour of the viewport's camera.
    void applyClearColour(Ogre::Viewport* viewport, Ogre::CompositorInstance* instance);
    // Takes the fragment program off a light material, so that the generator builds it again.
    static void removeFragmentProgram(const Ogre::MaterialPtr& material);
};

// Bounds of `DeferredShadingSystem::shadowCascadesCount`: a light has four shadow texture slots, and a split
// needs at least two cascades.
const int MIN_SHADOW_CASCADES = 2;
const int MAX_SHADOW_CASCADES = 4;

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
    void removeAllViewports();
    void updateClearColor();
    void updateCascadeSplits();
    void resetShadowTextures();
    void clearLightCache();
    void shutdown();

    // Process-wide shadow settings, copied from the project settings at construction.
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
};

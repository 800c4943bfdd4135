#pragma once

#include <OgreCompositorInstance.h>
#include <OgreLight.h>
#include <OgreMaterial.h>
#include <OgreMaterialManager.h>
#include <OgreMatrix4.h>
#include <OgreRenderTargetListener.h>

#include <map>

class AmbientLight;
class DeferredLightCompositionPass;
class DLight;
class LightMaterialGenerator;

// One per compiled "DeferredShading/ShowLit" instance: draws the ambient quad and one volume per light of the
// frustum, redrawing shadow maps where a light's mode asks for it. It also gives every material a caster
// technique for the shadow scheme, and hides the sky box while one of its shadow targets renders.
class DeferredLightRenderOperation : public Ogre::RenderTargetListener,
                                     public Ogre::CompositorInstance::RenderSystemOperation,
                                     public Ogre::MaterialManager::Listener
{
public:
    explicit DeferredLightRenderOperation(Ogre::CompositorInstance* instance);
    ~DeferredLightRenderOperation() override;
    DeferredLightRenderOperation(const DeferredLightRenderOperation&) = delete;
    DeferredLightRenderOperation& operator=(const DeferredLightRenderOperation&) = delete;

    void preRenderTargetUpdate(const Ogre::RenderTargetEvent& event) override;
    void postRenderTargetUpdate(const Ogre::RenderTargetEvent& event) override;

    void execute(Ogre::SceneManager* sceneManager, Ogre::RenderSystem* renderSystem) override;

    Ogre::Technique* handleSchemeNotFound(unsigned short schemeIndex, const Ogre::String& schemeName,
                                          Ogre::Material* material, unsigned short lodIndex,
                                          const Ogre::Renderable* renderable) override;

    // Creates the light's shadow camera and textures when missing and renders every map of the light.
    // `pass` is the light material's first pass, which receives the cascade uniforms.
    static void renderShadowMaps(DeferredLightRenderOperation* operation, DLight* volume, Ogre::Camera* camera,
                                 Ogre::Pass* pass);

    // Draws every pass of the technique with the given lights, outside OGRE's own light iteration.
    static void renderTechniquePasses(Ogre::SceneManager* sceneManager, Ogre::Technique* technique,
                                      Ogre::Renderable* renderable, const Ogre::LightList* lights);

    // Whether the lights skip the background and point lights with a falloff shade only the surfaces inside
    // their volume (both marked in the stencil buffer); off, every light shades every pixel its volume covers
    // and discards the background. Both give the same picture.
    static bool boundLightVolumes;

    DeferredLightCompositionPass* owningPass = nullptr;
    LightMaterialGenerator* lightMaterialGenerator = nullptr;
    // One volume per light this operation has drawn; owned.
    std::map<Ogre::Light*, DLight*> lights;
    AmbientLight* ambientLight = nullptr;
    Ogre::Viewport* viewport = nullptr;
    Ogre::Matrix4 clipToTextureMatrix;
    Ogre::MaterialPtr shadowCasterMaterial;

private:
    void bindShadows(DLight* volume, Ogre::Pass* pass);

    // Sky box state found when a shadow target update began, put back when it ends.
    bool skyBoxWasEnabled = false;
};

// Orientation of a point light's shadow camera for cube face 0 to 5 (OGRE's face order), from the camera's
// own turns: faces 0 to 5 look along -X, +X, +Y, -Y, +Z and -Z.
Ogre::Quaternion pointShadowFaceOrientation(int face);

// The renderer's type code (directional 0, spot 1, point 2) of the light that the light pass drew last; the
// forward uniforms of other schemes read it as "lightType".
extern int currentDeferredLightType;

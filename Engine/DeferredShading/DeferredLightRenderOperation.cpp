/*
 * Draws the ambient quad and then, one after another, the lights that affect the camera's frustum,
 * except baked ones. `execute` keeps one cached volume per light, refreshes it, renders the
 * light's shadow maps when they are due, lets `bindShadows` put them on the material's first pass
 * and draws the volume. A stencil value carried from the ambient draw through the light draws
 * limits which pixels are shaded. While the shadow scheme is active, `handleSchemeNotFound`
 * supplies a caster technique to materials that have none.
 */
#include "Engine/DeferredShading/DeferredLightRenderOperation.h"

#include "Engine/Services/Engine.h"
#include "Engine/DeferredShading/AmbientLight.h"
#include "Engine/DeferredShading/DLight.h"
#include "Engine/DeferredShading/DeferredLightCompositionPass.h"
#include "Engine/DeferredShading/DeferredShadingSystem.h"
#include "Engine/DeferredShading/LightMaterialGenerator.h"
#include "Engine/OgreExtensions/EngineLight.h"
#include "Engine/OgreExtensions/EngineSceneManager.h"

#include <OgreCamera.h>
#include <OgreCompositorChain.h>
#include <OgreGpuProgramManager.h>
#include <OgreRenderSystem.h>
#include <OgreRoot.h>
#include <OgreLogManager.h>
#include <OgrePass.h>
#include <OgreSceneManager.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>
#include <OgreViewport.h>

#include <algorithm>

// Code of the light that `execute` handled last: 0 directional, 1 spot, 2 point. It is written
// before that light's shadow maps are rendered, and an unknown type leaves it as it was.
int currentDeferredLightType = 0;
// When false, the ambient draw marks nothing either, so lights are drawn without any stencil test.
bool DeferredLightRenderOperation::boundLightVolumes = true;

namespace
{
const Ogre::String shadowScheme = "DeferredShading/Shadows";

Ogre::GpuProgramParametersSharedPtr fragmentParameters(Ogre::Pass* pass)
{
    return pass->hasFragmentProgram() ? pass->getFragmentProgramParameters() : Ogre::GpuProgramParametersSharedPtr();
}

// OGRE throws when an undeclared constant is set by name, and the light materials need not declare
// the same ones.
template <typename Value>
void setIfDeclared(const Ogre::GpuProgramParametersSharedPtr& parameters, const Ogre::String& name, const Value& value)
{
    if (parameters && parameters->_findNamedConstantDefinition(name))
        parameters->setNamedConstant(name, value);
}

int lightTypeCode(Ogre::Light::LightTypes type, int unchanged)
{
    switch (type)
    {
    case Ogre::Light::LT_DIRECTIONAL:
        return 0;
    case Ogre::Light::LT_SPOTLIGHT:
        return 1;
    case Ogre::Light::LT_POINT:
        return 2;
    default:
        return unchanged;
    }
}

void removeUnit(Ogre::Pass* pass, const Ogre::String& name)
{
    if (Ogre::TextureUnitState* unit = pass->getTextureUnitState(name))
        pass->removeTextureUnitState(pass->getTextureUnitStateIndex(unit));
}

// Looks for the unit before creating it, so repeated binds do not pile up units. New units are
// appended, and `bindShadows` asks in ascending order, which keeps the cascades in order.
Ogre::TextureUnitState* shadowUnit(Ogre::Pass* pass, const Ogre::String& name)
{
    if (Ogre::TextureUnitState* unit = pass->getTextureUnitState(name))
        return unit;
    Ogre::TextureUnitState* unit = pass->createTextureUnitState();
    unit->setName(name);
    unit->setContentType(Ogre::TextureUnitState::CONTENT_SHADOW);
    // As the first shadow unit: never the engine's anisotropic default, which costs seconds a frame in software.
    unit->setTextureFiltering(Ogre::TFO_BILINEAR);
    return unit;
}

// Marks in the stencil buffer the pixels whose surface lies in front of a light volume's back faces. The light
// pass then shades only those of them that also lie behind its front faces: the surfaces inside the volume.
Ogre::MaterialPtr volumeStencilMaterial()
{
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    const char* const name = "DeferredShading/LightVolumeStencil";
    Ogre::MaterialPtr material = materials.getByName(name, "Assets");
    if (!material)
    {
        material = materials.create(name, "Assets");
        Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
        pass->setLightingEnabled(false);
        pass->setColourWriteEnabled(false);
        pass->setDepthWriteEnabled(false);
        pass->setDepthCheckEnabled(true);
        // Together with the culling below, this passes where a back face lies at or behind the
        // surface: for a back face at depth 8, a surface at 5 is marked and one at 9 is not.
        // Colour and depth writes are off, so the draw changes the stencil buffer alone.
        pass->setDepthFunction(Ogre::CMPF_GREATER_EQUAL);
        pass->setCullingMode(Ogre::CULL_ANTICLOCKWISE);
    }
    if (!material->isLoaded())
        material->load();
    return material;
}

// Only where that changes no pixel: a point light whose falloff reaches exactly nothing at its range, seen from
// outside its volume, with the whole volume before the far clip plane (else the back faces would be clipped).
// Software GL shades every pixel a volume covers, so this spares the pixels behind the light's reach.
bool boundedByStencil(DLight* volume, Ogre::Camera* camera)
{
    if (!(volume->getPermutation() & LightIsAttenuated) || !(volume->getPermutation() & LightIsPoint) ||
        volume->cameraInVolume(camera))
        return false;
    // In OGRE a far distance of 0 means an infinite far plane, which clips nothing. Otherwise 1
    // percent is kept as margin: with a far distance of 100, a light 20 away with radius 5 reaches
    // 25 and passes, as the limit is 99.
    const float far = camera->getFarClipDistance();
    const float reach = camera->getDerivedPosition().distance(volume->getLight()->getDerivedPosition()) +
                        volume->getBoundingRadius();
    return far == 0.0f || reach < far * 0.99f;
}

// Puts the rendering of the viewport back and lets the frame callbacks run again, also when a shadow render
// throws: the frame must not stay paused.
class ShadowStep
{
public:
    ShadowStep(Ogre::SceneManager* sceneManager, int lightMode) : sceneManager(sceneManager)
    {
        engine.frameProcessingEnabled = false;
        if (EngineSceneManager* scene = asEngineSceneManager(sceneManager))
            scene->shadowLightMode = lightMode;
        context = sceneManager->_pauseRendering();
    }
    // Rendering is resumed before the frame callbacks are allowed again, the reverse of the
    // constructor's order, so no callback runs while the scene manager is still paused.
    ~ShadowStep()
    {
        sceneManager->_resumeRendering(context);
        engine.frameProcessingEnabled = true;
    }
    // A copy would resume the same paused context a second time.
    ShadowStep(const ShadowStep&) = delete;
    ShadowStep& operator=(const ShadowStep&) = delete;

private:
    Ogre::SceneManager* sceneManager;
    Ogre::SceneManager::RenderContext* context = nullptr;
};
}

DeferredLightRenderOperation::DeferredLightRenderOperation(Ogre::CompositorInstance* instance)
    : clipToTextureMatrix(0.5f, 0.0f, 0.0f, 0.5f, 0.0f, -0.5f, 0.0f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                          1.0f)
{
    viewport = instance->getChain()->getViewport();
    lightMaterialGenerator = new LightMaterialGenerator();
    ambientLight = new AmbientLight();
    Ogre::MaterialManager::getSingleton().addListener(this, shadowScheme);
    shadowCasterMaterial = Ogre::MaterialManager::getSingleton().getByName(
        "DeferredShading/Shadows/Caster", Ogre::ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME);
    if (shadowCasterMaterial && !shadowCasterMaterial->isLoaded())
        shadowCasterMaterial->load();
}

DeferredLightRenderOperation::~DeferredLightRenderOperation()
{
    if (owningPass)
    {
        auto found = std::find(owningPass->operations.begin(), owningPass->operations.end(), this);
        if (found != owningPass->operations.end())
            owningPass->operations.erase(found);
    }
    // At shutdown the material manager may already be gone, hence the pointer test. While it
    // exists, the listener must be removed under the name it was added with, or it would keep
    // calling a deleted object.
    if (Ogre::MaterialManager* materials = Ogre::MaterialManager::getSingletonPtr())
        materials->removeListener(this, shadowScheme);
    // The volumes go before the generator, because they hold a plain pointer to it.
    for (auto& entry : lights)
        delete entry.second;
    lights.clear();
    delete ambientLight;
    delete lightMaterialGenerator;
    shadowCasterMaterial.reset();
}

// The two false arguments turn off shadow pass derivation and light iteration, so each pass is
// drawn once as it is set up. `lights` replaces the light list OGRE would use; the ambient quad
// passes null.
void DeferredLightRenderOperation::renderTechniquePasses(Ogre::SceneManager* sceneManager, Ogre::Technique* technique,
                                                         Ogre::Renderable* renderable, const Ogre::LightList* lights)
{
    for (unsigned short i = 0; i < technique->getNumPasses(); ++i)
        sceneManager->_injectRenderWithPass(technique->getPass(i), renderable, false, false, lights);
}

void DeferredLightRenderOperation::execute(Ogre::SceneManager* sceneManager, Ogre::RenderSystem*)
{
    Ogre::Camera* camera = viewport->getCamera();
    Ogre::RenderSystem* renderSystem = Ogre::Root::getSingleton().getRenderSystem();

    // The ambient pass marks the pixels that hold a surface (the background it discards stays unmarked, also
    // under an early forward object), so that every light skips the background before shading. Bounded light
    // volumes mark in the lower bits, each with a value of its own.
    const Ogre::uint32 surfaceMark = 0x80;
    bool surfacesMarked = false;
    ambientLight->setupForCamera(camera);
    if (Ogre::Technique* ambient = ambientLight->getAmbientMaterial()->getBestTechnique())
    {
        if (renderSystem && boundLightVolumes)
        {
            renderSystem->clearFrameBuffer(Ogre::FBT_STENCIL);
            renderSystem->setStencilCheckEnabled(true);
            // The mark is also written where the depth test fails, so a pixel counts as a surface
            // even if something nearer hides the quad there. A discarded fragment reaches neither
            // operation.
            renderSystem->setStencilBufferParams(Ogre::CMPF_ALWAYS_PASS, surfaceMark, 0xFF, 0xFF, Ogre::SOP_KEEP,
                                                 Ogre::SOP_REPLACE, Ogre::SOP_REPLACE);
            surfacesMarked = true;
        }
        renderTechniquePasses(sceneManager, ambient, ambientLight, nullptr);
        if (surfacesMarked)
        {
            renderSystem->setStencilBufferParams();
            renderSystem->setStencilCheckEnabled(false);
        }
    }

    // Runs from 1 to 127, the values that fit below the surface bit; 128 would be that bit itself.
    Ogre::uint32 volumeMark = 1;
    // A copy: the shadow renders below find the lights of their own frusta.
    const Ogre::LightList frustumLights = sceneManager->_getLightsAffectingFrustum();
    for (Ogre::Light* light : frustumLights)
    {
        // A light that is not an `EngineLight` counts as realtime, but gets no shadows below
        // because the shadow textures are kept on `EngineLight`.
        EngineLight* engineLight = asEngineLight(light);
        const int lightMode = engineLight ? engineLight->lightMode : EngineLight::Realtime;
        if (lightMode == EngineLight::Baked)
            continue;
        Ogre::LightList oneLight;
        oneLight.push_back(light);

        DLight* volume = nullptr;
        auto cached = lights.find(light);
        if (cached == lights.end())
        {
            volume = new DLight(lightMaterialGenerator, light);
            lights.emplace(light, volume);
        }
        else
        {
            volume = cached->second;
            volume->refreshFromLight();
        }
        // Comes before the material is used below, because it also loads it. Nothing changes the
        // feature bits in between, so `getMaterial` asks for the same material that was just set
        // up.
        volume->setupForCamera(camera);

        const Ogre::MaterialPtr& material = volume->getMaterial();
        Ogre::Technique* technique = material ? material->getBestTechnique() : nullptr;
        if (!technique || technique->getNumPasses() == 0)
            continue;
        Ogre::Pass* pass = technique->getPass(0);

        currentDeferredLightType = lightTypeCode(light->getType(), currentDeferredLightType);
        Ogre::GpuProgramParametersSharedPtr parameters = fragmentParameters(pass);
        setIfDeclared(parameters, "lightMode", lightMode == 2 ? 2 : (lightMode == 1 ? 1 : 0));

        if (DeferredShadingSystem::shadowsEnabled && volume->getCastShadows() && engineLight)
        {
            {
                // The inner scope ends the step before the light is drawn: the volume has to be
                // rendered with the camera's own context restored.
                ShadowStep step(sceneManager, lightMode);
                if (lightMode == EngineLight::Mixed)
                {
                    // A mixed light redraws its maps once per `shadowRefreshInterval` passes. With
                    // an interval of 5, the redraw sets the counter to 0 and the increment to 1;
                    // four more passes bring it to 5, and the one after redraws. `bindShadows`
                    // runs after the increment, so the value it sets to force a redraw is still
                    // there at the next pass.
                    if (engineLight->shadowRefreshCounter == shadowRefreshInterval)
                    {
                        engineLight->shadowRefreshCounter = 0;
                        renderShadowMaps(this, volume, camera, pass);
                    }
                    ++engineLight->shadowRefreshCounter;
                }
                else if (lightMode == EngineLight::Realtime)
                    renderShadowMaps(this, volume, camera, pass);
            }
            // `bindShadows` uses this unit without testing it, so it must not be called for a pass
            // that lacks one.
            if (pass->getTextureUnitState("ShadowMap"))
                bindShadows(volume, pass);
        }

        // Looked up each time: a cleared resource group takes the material with it. When the values run out,
        // the remaining lights are drawn unbounded.
        Ogre::Technique* marking = nullptr;
        if (surfacesMarked && volumeMark < surfaceMark && boundedByStencil(volume, camera))
            marking = volumeStencilMaterial()->getBestTechnique();
        if (surfacesMarked)
        {
            // The light pass never writes the stencil buffer: software GL then tests it before shading and skips
            // the pixels that fail.
            renderSystem->setStencilCheckEnabled(true);
            if (marking)
            {
                // For the third bounded volume the reference is 0x83 and the write mask 0x7F:
                // where a back face passes, a surface pixel turns from 0x80 into 0x83, and an
                // unmarked pixel could become 0x03 at most. The light then draws where the value
                // is exactly 0x83. Pixels still holding 0x82 from the volume before fail, so no
                // clear is needed between lights.
                renderSystem->setStencilBufferParams(Ogre::CMPF_ALWAYS_PASS, surfaceMark | volumeMark, 0xFF,
                                                     surfaceMark - 1, Ogre::SOP_KEEP, Ogre::SOP_KEEP,
                                                     Ogre::SOP_REPLACE);
                renderTechniquePasses(sceneManager, marking, volume, &oneLight);
                renderSystem->setStencilBufferParams(Ogre::CMPF_EQUAL, surfaceMark | volumeMark, 0xFF, 0x00);
                ++volumeMark;
            }
            else
                renderSystem->setStencilBufferParams(Ogre::CMPF_EQUAL, surfaceMark, surfaceMark, 0x00);
        }
        renderTechniquePasses(sceneManager, technique, volume, &oneLight);
        if (surfacesMarked)
        {
            renderSystem->setStencilBufferParams();
            renderSystem->setStencilCheckEnabled(false);
        }
    }
}

// Needs an `EngineLight` and a pass with a "ShadowMap" unit, both checked by `execute`. It runs
// for each draw, also when a mixed light kept its old maps, because cascade and sample counts may
// have changed since.
void DeferredLightRenderOperation::bindShadows(DLight* volume, Ogre::Pass* pass)
{
    Ogre::Light* light = volume->getLight();
    EngineLight* engineLight = asEngineLight(light);
    Ogre::GpuProgramParametersSharedPtr parameters = fragmentParameters(pass);
    setIfDeclared(parameters, "shadowAASamples", static_cast<float>(DeferredShadingSystem::shadowSamplesCount));
    setIfDeclared(parameters, "shadowCascadesCount", DeferredShadingSystem::shadowCascadesCount);

    const int cascades = DeferredShadingSystem::shadowCascadesCount;
    switch (light->getType())
    {
    case Ogre::Light::LT_DIRECTIONAL:
    {
        if (!engineLight->shadowTextures[0])
            return;
        const char* const names[] = {"ShadowMap", "ShadowMap1", "ShadowMap2", "ShadowMap3"};
        // At least two and at most four cascades are bound: a count of 1 gives 2, 3 stays 3 and 6
        // gives 4.
        const int used = std::min(std::max(cascades, 2), 4);
        for (int i = 0; i < used; ++i)
        {
            Ogre::TextureUnitState* unit = i == 0 ? pass->getTextureUnitState(names[0]) : shadowUnit(pass, names[i]);
            const Ogre::TexturePtr& texture = engineLight->shadowTextures[i];
            // A mixed light whose cascade count grew since its last redraw has no map for the new cascades yet.
            // It is redrawn at the next pass, so the gap shows for one frame.
            if (!texture)
            {
                Ogre::LogManager::getSingleton().logWarning("DeferredLightRenderOperation: light '" +
                                                            light->getName() + "' has no shadow texture for cascade " +
                                                            std::to_string(i) + "; its unit is left as it was");
                engineLight->shadowRefreshCounter = shadowRefreshInterval;
                continue;
            }
            unit->setTexture(texture);
        }
        // After the count drops, say from 4 to 2, this takes away the units of cascades 2 and 3,
        // which would otherwise keep their old textures.
        for (int i = used; i < 4; ++i)
            removeUnit(pass, names[i]);
        return;
    }
    case Ogre::Light::LT_SPOTLIGHT:
    case Ogre::Light::LT_POINT:
    {
        // Built from the shadow camera at each draw. For a directional light the matrix is set
        // elsewhere, when cascade 0 is placed.
        if (engineLight->shadowCamera)
        {
            const Ogre::Camera* shadowCamera = engineLight->shadowCamera;
            setIfDeclared(parameters, "shadowViewProjMat",
                          clipToTextureMatrix * shadowCamera->getProjectionMatrix() *
                              static_cast<const Ogre::Matrix4&>(shadowCamera->getViewMatrix()));
        }
        if (engineLight->shadowTextures[0])
            pass->getTextureUnitState("ShadowMap")->setTexture(engineLight->shadowTextures[0]);
        // Without a map, a spot light leaves the extra units alone, while a point light goes on to
        // remove them.
        if (light->getType() == Ogre::Light::LT_SPOTLIGHT && !engineLight->shadowTextures[0])
            return;
        for (const char* name : {"ShadowMap1", "ShadowMap2", "ShadowMap3"})
            removeUnit(pass, name);
        return;
    }
    default:
        return;
    }
}

// There is one saved state, so each call must be followed by its `postRenderTargetUpdate`. A
// second call in between would save "off" and the sky box would stay off.
void DeferredLightRenderOperation::preRenderTargetUpdate(const Ogre::RenderTargetEvent&)
{
    skyBoxWasEnabled = engine.getSceneManager()->isSkyBoxEnabled();
    engine.getSceneManager()->setSkyBoxEnabled(false);
}

void DeferredLightRenderOperation::postRenderTargetUpdate(const Ogre::RenderTargetEvent&)
{
    // The state found, not "on": a scene without a sky box must not gain one.
    engine.getSceneManager()->setSkyBoxEnabled(skyBoxWasEnabled);
}

// OGRE calls this when a material has no technique for the active scheme. The technique built here
// is added to the material itself under the scheme's name, so the work is done once per material:
// later lookups find it, and the loop below returns it if this is called again.
Ogre::Technique* DeferredLightRenderOperation::handleSchemeNotFound(unsigned short, const Ogre::String& schemeName,
                                                                    Ogre::Material* material, unsigned short,
                                                                    const Ogre::Renderable*)
{
    if (schemeName != shadowScheme)
        return material->getTechnique(0);
    for (unsigned short i = 0; i < material->getNumTechniques(); ++i)
    {
        if (material->getTechnique(i)->getName() == shadowScheme)
            return material->getTechnique(i);
    }

    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    // Under the shadow scheme `getBestTechnique` would find nothing and call this listener again
    // without end. The default scheme is active just for this lookup and the shadow scheme is put
    // back before the new technique is made.
    materials.setActiveScheme(Ogre::MaterialManager::DEFAULT_SCHEME_NAME);
    Ogre::Technique* forward = material->getBestTechnique();
    Ogre::Technique* caster = shadowCasterMaterial ? shadowCasterMaterial->getTechnique(0) : nullptr;
    materials.setActiveScheme(shadowScheme);

    Ogre::Technique* technique = material->createTechnique();
    technique->setName(shadowScheme);
    technique->setSchemeName(shadowScheme);
    technique->removeAllPasses();
    Ogre::Pass* pass = technique->createPass();

    // Without a caster material the new pass gets no programs, and the material still receives a
    // technique.
    Ogre::Pass* casterPass = caster && caster->getNumPasses() > 0 ? caster->getPass(0) : nullptr;
    if (casterPass && casterPass->hasVertexProgram())
    {
        pass->setVertexProgram(casterPass->getVertexProgramName(), false);
        if (!pass->getVertexProgram()->isLoaded())
            pass->getVertexProgram()->load();
        // The caster's parameter object is shared and not copied, so constants set on it reach the
        // passes made here as well.
        pass->setVertexProgramParameters(casterPass->getVertexProgramParameters());
    }
    if (casterPass && casterPass->hasFragmentProgram())
    {
        pass->setFragmentProgram(casterPass->getFragmentProgramName(), false);
        if (!pass->getFragmentProgram()->isLoaded())
            pass->getFragmentProgram()->load();
        pass->setFragmentProgramParameters(casterPass->getFragmentProgramParameters());
    }

    // Cut-out materials keep their cut-outs in the shadow: the caster samples the material's first texture.
    if (forward && forward->getNumPasses() > 0 && forward->getPass(0)->getNumTextureUnitStates() > 0 &&
        pass->getNumTextureUnitStates() == 0)
    {
        // The new pass takes ownership of this copy, since a texture unit belongs to one pass. A
        // texture set on the forward unit later does not reach the copy.
        pass->addTextureUnitState(OGRE_NEW Ogre::TextureUnitState(pass, *forward->getPass(0)->getTextureUnitState(0)));
    }
    return technique;
}

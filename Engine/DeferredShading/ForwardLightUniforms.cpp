/*
 * Gives shader programs their light and shadow values at the moment an object is drawn, as a
 * listener on the scene manager. A pass of a scheme other than the default receives just the type
 * of the current deferred light. A pass of the default scheme receives the values of the first
 * light in its list and, if it runs once per light, the shadow textures too. The values are
 * written into the pass's parameters, which persist between draws, and are then sent to the render
 * system at once. Programs declare what they need, and names they lack are skipped.
 */
#include "Engine/DeferredShading/ForwardLightUniforms.h"

#include "Engine/DeferredShading/DeferredShadingSystem.h"
#include "Engine/OgreExtensions/EngineLight.h"
#include "Engine/OgreExtensions/GameObject.h"

#include <OgreAutoParamDataSource.h>
#include <OgreCamera.h>
#include <OgreGpuProgramParams.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreRenderSystem.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>

namespace
{
// Maps clip space to texture coordinates.
const Ogre::Matrix4 clipToTexture(0.5f, 0.0f, 0.0f, 0.5f, 0.0f, -0.5f, 0.0f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                  0.0f, 0.0f, 1.0f);

// The numbers are a contract with the shaders that read `lightType`. A type not listed counts as a
// point light.
int lightTypeCode(Ogre::Light::LightTypes type)
{
    switch (type)
    {
    case Ogre::Light::LT_DIRECTIONAL: return 0;
    case Ogre::Light::LT_SPOTLIGHT: return 1;
    case Ogre::Light::LT_POINT:
    default: return 2;
    }
}

// Setting an undeclared name would make OGRE throw, and a GLSL compiler may drop a uniform that
// the shader does not use. The lookup is therefore made first, with `false` so that it returns
// null instead of throwing.
template <typename T> void setIfDeclared(Ogre::GpuProgramParameters* parameters, const char* name, const T& value)
{
    if (parameters->_findNamedConstantDefinition(name, false))
        parameters->setNamedConstant(name, value);
}

void bindLightAuto(Ogre::GpuProgramParameters* parameters, const char* name,
                   Ogre::GpuProgramParameters::AutoConstantType type)
{
    // The last argument is the light index: 0 is the first light of the current list, the one
    // whose other values are set directly. This records just the binding; `hand` fetches the
    // value.
    if (parameters->_findNamedConstantDefinition(name, false))
        parameters->setNamedAutoConstant(name, type, 0);
}

// Directional lights keep their cascade matrix; spot and point lights use their shadow camera, when they have one.
bool shadowViewProj(const Ogre::Light* light, const EngineLight* engineLight, Ogre::Matrix4& matrix)
{
    if (light->getType() == Ogre::Light::LT_DIRECTIONAL)
    {
        // A directional light that is not an `EngineLight` gets the identity matrix and still
        // counts as a success.
        matrix = engineLight ? engineLight->shadowViewProjMatrix : Ogre::Matrix4::IDENTITY;
        return true;
    }
    // The matrix is left untouched here, so callers must check the result before they use it.
    if (!engineLight || !engineLight->shadowCamera)
        return false;
    // Applied from right to left: world to view, to clip space, to texture coordinates. The last
    // step maps clip x from -1..1 to 0..1 and flips y, so clip y 1 becomes 0 and -1 becomes 1;
    // depth passes unchanged.
    matrix = clipToTexture * engineLight->shadowCamera->getProjectionMatrix() *
             engineLight->shadowCamera->getViewMatrix();
    return true;
}

// Shadow units are addressed by their position among the pass's shadow units, not by their index
// in the pass: positions 0 to 3 take the maps of directional and spot lights, position 4 that of a
// point light.
void bindShadowTextures(const Ogre::Pass* pass, const Ogre::LightList& lights, Ogre::AutoParamDataSource* source)
{
    std::vector<Ogre::TextureUnitState*> shadowUnits;
    for (unsigned short i = 0; i < pass->getNumTextureUnitStates(); ++i)
        if (pass->getTextureUnitState(i)->getContentType() == Ogre::TextureUnitState::CONTENT_SHADOW)
            shadowUnits.push_back(pass->getTextureUnitState(i));
    Ogre::RenderSystem* renderSystem = Ogre::Root::getSingleton().getRenderSystem();
    size_t projector = 0;
    auto bind = [&](Ogre::TextureUnitState* unit, const Ogre::TexturePtr& texture, Ogre::Camera* camera) {
        unit->_setTexturePtr(texture);
        // Projective texturing is for passes without a vertex program; otherwise the program
        // computes the shadow coordinates itself.
        unit->setProjectiveTexturing(!pass->hasVertexProgram(), camera);
        source->setTextureProjector(camera, projector++);
        // Sends the unit's state right away under its index in the pass, since the pass's textures
        // were set before this callback.
        renderSystem->_setTextureUnitSettings(pass->getTextureUnitStateIndex(unit), *unit);
    };
    for (Ogre::Light* light : lights)
    {
        EngineLight* engineLight = asEngineLight(light);
        if (!engineLight || !engineLight->shadowCamera)
            continue;
        if (light->getType() == Ogre::Light::LT_POINT)
        {
            // Position 4 exists only if the pass has at least five shadow units; with fewer, the
            // point light's map is not bound.
            if (shadowUnits.size() > 4 && engineLight->shadowTextures[0])
                bind(shadowUnits[4], engineLight->shadowTextures[0], engineLight->shadowCamera);
            continue;
        }
        for (size_t i = 0; i < 4 && i < shadowUnits.size(); ++i)
            if (engineLight->shadowTextures[i])
                bind(shadowUnits[i], engineLight->shadowTextures[i], engineLight->shadowCamera);
    }
}

void setFragmentUniforms(Ogre::GpuProgramParameters* parameters, Ogre::Light* light, bool usable, bool shadowed)
{
    EngineLight* engineLight = asEngineLight(light);
    // Written for unshadowed lights as well, because the parameters still hold the value of the
    // previous draw.
    setIfDeclared(parameters, "castShadows", shadowed ? 1 : 0);
    if (shadowed)
    {
        setIfDeclared(parameters, "shadowBias", engineLight ? engineLight->shadowBias : 0.0005f);
        setIfDeclared(parameters, "shadowAASamples", static_cast<float>(DeferredShadingSystem::shadowSamplesCount));
    }
    if (!usable)
    {
        // Tells the shader to leave the light out. The values below are not refreshed in this case
        // and remain from earlier draws.
        setIfDeclared(parameters, "lightEnabled", 0);
        return;
    }
    setIfDeclared(parameters, "lightType", lightTypeCode(light->getType()));
    const int mode = engineLight ? engineLight->lightMode : 0;
    // Modes other than 1 and 2 fall back to 0, so a mode of 3 reaches the shader as 0.
    setIfDeclared(parameters, "lightMode", mode == 1 || mode == 2 ? mode : 0);
    Ogre::Matrix4 matrix;
    if (shadowed && shadowViewProj(light, engineLight, matrix))
        setIfDeclared(parameters, "shadowViewProj", matrix);
    if (shadowed && light->getType() == Ogre::Light::LT_DIRECTIONAL && engineLight)
    {
        // All three are sent whatever the number of cascades; the count sent below goes with them.
        setIfDeclared(parameters, "texMatrixScaleBias1", engineLight->texMatrixScaleBias[0]);
        setIfDeclared(parameters, "texMatrixScaleBias2", engineLight->texMatrixScaleBias[1]);
        setIfDeclared(parameters, "texMatrixScaleBias3", engineLight->texMatrixScaleBias[2]);
        setIfDeclared(parameters, "shadowCascadesBlending", DeferredShadingSystem::shadowCascadesBlending ? 1 : 0);
        setIfDeclared(parameters, "shadowCascadesCount", DeferredShadingSystem::shadowCascadesCount);
    }
    setIfDeclared(parameters, "lightEnabled", 1);
    using Auto = Ogre::GpuProgramParameters;
    bindLightAuto(parameters, "lightDiffuse", Auto::ACT_LIGHT_DIFFUSE_COLOUR);
    bindLightAuto(parameters, "lightSpecular", Auto::ACT_LIGHT_SPECULAR_COLOUR);
    bindLightAuto(parameters, "lightPosition", Auto::ACT_LIGHT_POSITION);
    bindLightAuto(parameters, "lightDirection", Auto::ACT_LIGHT_DIRECTION);
    bindLightAuto(parameters, "lightPower", Auto::ACT_LIGHT_POWER_SCALE);
    bindLightAuto(parameters, "lightAttenuation", Auto::ACT_LIGHT_ATTENUATION);
    bindLightAuto(parameters, "spotlightParams", Auto::ACT_SPOTLIGHT_PARAMS);
}

// The values reach the program now: OGRE has already handed this draw's parameters to the render system.
void hand(Ogre::GpuProgramType type, const Ogre::GpuProgramParametersSharedPtr& parameters,
          const Ogre::AutoParamDataSource* source)
{
    // Resolves the automatic constants, such as those from `bindLightAuto`, which must happen
    // before the upload. `GPV_ALL` covers every kind of constant, so none is passed over as
    // unchanged since the last object.
    parameters->_updateAutoParams(source, Ogre::GPV_ALL);
    Ogre::Root::getSingleton().getRenderSystem()->bindGpuProgramParameters(type, parameters, Ogre::GPV_ALL);
}
}

ForwardLightUniforms::ForwardLightUniforms(Ogre::SceneManager* sceneManager) : sceneManager(sceneManager)
{
    // The scene manager keeps a plain pointer to this object, which the destructor takes back; the
    // scene manager must therefore outlive it.
    sceneManager->addRenderObjectListener(this);
}

ForwardLightUniforms::~ForwardLightUniforms()
{
    sceneManager->removeRenderObjectListener(this);
}

void ForwardLightUniforms::notifyRenderSingleObject(Ogre::Renderable*, const Ogre::Pass* pass,
                                                    const Ogre::AutoParamDataSource* source,
                                                    const Ogre::LightList* lights, bool)
{
    if (!pass || !pass->getParent())
        return;
    const bool defaultScheme = pass->getParent()->getSchemeName() == Ogre::MaterialManager::DEFAULT_SCHEME_NAME;
    if (!defaultScheme)
    {
        if (!pass->hasFragmentProgram())
            return;
        // Declaring `lightType` is what marks a program as wanting this value; others are left as
        // OGRE set them.
        const Ogre::GpuProgramParametersSharedPtr& parameters = pass->getFragmentProgramParameters();
        if (!parameters->_findNamedConstantDefinition("lightType", false))
            return;
        // The value is read when the object is drawn, so `currentDeferredLightType` must be set
        // before the draw of each light.
        parameters->setNamedConstant("lightType", currentDeferredLightType);
        hand(Ogre::GPT_FRAGMENT_PROGRAM, parameters, source);
        return;
    }
    if (!lights || lights->empty())
        return;
    // When OGRE runs texture shadows itself it binds these units, so this steps in just for the
    // other techniques, such as the `SHADOWTYPE_NONE` that `DeferredShadingSystem` sets. The cast
    // is needed because setting a texture projector changes the source.
    if (pass->getIteratePerLight() && !sceneManager->isShadowTechniqueTextureBased())
        bindShadowTextures(pass, *lights, const_cast<Ogre::AutoParamDataSource*>(source));

    Ogre::Light* light = lights->front();
    const Ogre::SceneNode* node = light->getParentSceneNode();
    const GameObject* gameObject = node ? asGameObject(node) : nullptr;
    // A light needs a scene node to be used. If the node is a game object it must also be active;
    // a plain node is enough by itself.
    const bool usable = node && (!gameObject || gameObject->active);
    const bool shadowed = DeferredShadingSystem::shadowsEnabled && light->getCastShadows() && usable;
    if (pass->hasFragmentProgram())
    {
        const Ogre::GpuProgramParametersSharedPtr& parameters = pass->getFragmentProgramParameters();
        setFragmentUniforms(parameters.get(), light, usable, shadowed);
        hand(Ogre::GPT_FRAGMENT_PROGRAM, parameters, source);
    }
    // For an unusable light the vertex values are left as they are, and the fragment program is
    // told through `lightEnabled`.
    if (pass->hasVertexProgram() && usable)
    {
        const Ogre::GpuProgramParametersSharedPtr& parameters = pass->getVertexProgramParameters();
        Ogre::Matrix4 matrix;
        // Set here as well as for the fragment program, because each program has its own
        // parameters and may declare the matrix.
        if (shadowed && shadowViewProj(light, asEngineLight(light), matrix))
            setIfDeclared(parameters.get(), "shadowViewProj", matrix);
        bindLightAuto(parameters.get(), "lightPosition", Ogre::GpuProgramParameters::ACT_LIGHT_POSITION);
        hand(Ogre::GPT_VERTEX_PROGRAM, parameters, source);
    }
}

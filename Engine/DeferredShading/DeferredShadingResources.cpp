/*
 * Builds in code the GPU programs, materials and compositors that the deferred renderer draws
 * with. The parts refer to each other by resource name, so `createResources` makes programs first,
 * then the materials that name them, then the compositors that produce the G-buffer those
 * materials read. The materials are kept in the system's members, while programs and compositors
 * are left to OGRE's managers and are looked up there by name. A name changed in one helper
 * therefore has to change in every string that repeats it.
 */
#include "Engine/DeferredShading/DeferredShadingPrograms.h"
#include "Engine/DeferredShading/DeferredShadingSystem.h"

#include <OgreCompositionPass.h>
#include <OgreCompositionTargetPass.h>
#include <OgreCompositionTechnique.h>
#include <OgreCompositor.h>
#include <OgreCompositorManager.h>
#include <OgreHighLevelGpuProgramManager.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>

namespace
{
const char* const ASSETS_GROUP = "Assets";
const char* const GBUFFER_COMPOSITOR = "DeferredShading/GBuffer";
// Ties three places together: the texture definition, the target pass that writes it and the
// texture units that read it.
const char* const GBUFFER_TEXTURE = "mrt_output";
// Sets both the number of formats in the G-buffer texture and the number of units per material, so
// unit index and target index stay equal, 0 to 7.
const size_t GBUFFER_TARGETS = 8;

// Returns the program's default parameters. A pass copies them when it is given the program, so
// constants must be set on them before a material names the program.
Ogre::GpuProgramParametersSharedPtr createProgram(const char* name, Ogre::GpuProgramType type, const char* source)
{
    Ogre::HighLevelGpuProgramPtr program =
        Ogre::HighLevelGpuProgramManager::getSingleton().createProgram(name, ASSETS_GROUP, "glsl", type);
    program->setParameter("profiles", "glsl120");
    program->setSource(source);
    // Asked for last, because the named constants that callers set are found from the source.
    return program->getDefaultParameters();
}

void createPrograms()
{
    using Auto = Ogre::GpuProgramParameters;

    auto ambientVertex =
        createProgram("DeferredShading/post/Ambient_vs", Ogre::GPT_VERTEX_PROGRAM, DeferredAmbientVertexSource);
    // Supplies -1 or 1 depending on whether the render target needs its image flipped vertically,
    // so one shader serves both cases.
    ambientVertex->setNamedAutoConstant("flip", Auto::ACT_RENDER_TARGET_FLIPPING);
    // The ambient renderable replaces it per camera.
    ambientVertex->setNamedConstant("farCorner", Ogre::Vector3(1.0f, 1.0f, 1.0f));

    auto ambientFragment =
        createProgram("DeferredShading/post/Ambient_ps", Ogre::GPT_FRAGMENT_PROGRAM, DeferredAmbientFragmentSource);
    ambientFragment->setNamedAutoConstant("ambientColor", Auto::ACT_AMBIENT_LIGHT_COLOUR);
    ambientFragment->setNamedAutoConstant("proj", Auto::ACT_PROJECTION_MATRIX);
    ambientFragment->setNamedAutoConstant("farClipDistance", Auto::ACT_FAR_CLIP_DISTANCE);
    // Units 7, 5 and 6 of the ambient material are the lightmap, emissive and position targets.
    ambientFragment->setNamedConstant("Tex0", 0);
    ambientFragment->setNamedConstant("Tex1", 1);
    // A sampler's value is a texture unit index. `createAmbientMaterial` adds the units in target
    // order from 0, so Tex2 reads G-buffer target 7; units 2, 3 and 4 get no sampler here.
    ambientFragment->setNamedConstant("Tex2", 7);
    ambientFragment->setNamedConstant("Tex3", 5);
    ambientFragment->setNamedConstant("Tex4", 6);

    auto lightVertex =
        createProgram("DeferredShading/post/Standard_vs", Ogre::GPT_VERTEX_PROGRAM, DeferredLightVertexSource);
    lightVertex->setNamedAutoConstant("worldViewProj", Auto::ACT_WORLDVIEWPROJ_MATRIX);

    createProgram("DeferredShading/post/Standard_ps", Ogre::GPT_FRAGMENT_PROGRAM, DeferredLightFragmentSource);

    auto casterVertex =
        createProgram("DeferredShading/Shadows/CasterVP", Ogre::GPT_VERTEX_PROGRAM, ShadowCasterVertexSource);
    casterVertex->setNamedAutoConstant("texelOffsets", Auto::ACT_TEXEL_OFFSETS);
    casterVertex->setNamedAutoConstant("cWorldViewProj", Auto::ACT_WORLDVIEWPROJ_MATRIX);
    casterVertex->setNamedAutoConstant("cWorldView", Auto::ACT_WORLDVIEW_MATRIX);

    auto casterFragment =
        createProgram("DeferredShading/Shadows/CasterFP", Ogre::GPT_FRAGMENT_PROGRAM, ShadowCasterFragmentSource);
    casterFragment->setNamedAutoConstant("cFarDistance", Auto::ACT_FAR_CLIP_DISTANCE);
    casterFragment->setNamedConstant("diffuseTexture", 0);
}

// A unit that reads one target of the G-buffer texel for texel.
void addGBufferUnit(Ogre::Pass* pass, size_t target, const std::string& name)
{
    Ogre::TextureUnitState* unit = pass->createTextureUnitState();
    // The ambient material passes no name, as its samplers go by index; the light materials name
    // their units.
    if (!name.empty())
        unit->setName(name);
    // The texture belongs to a viewport's compositor chain and does not exist yet at this point,
    // so the unit stores just the compositor, the texture name and the target index.
    unit->setContentType(Ogre::TextureUnitState::CONTENT_COMPOSITOR);
    unit->setCompositorReference(GBUFFER_COMPOSITOR, GBUFFER_TEXTURE, target);
    unit->setTextureAddressingMode(Ogre::TextureUnitState::TAM_CLAMP);
    // Filtering would blend neighbouring texels, which at an object's edge belong to different
    // surfaces and would give values that match neither.
    unit->setTextureFiltering(Ogre::TFO_NONE);
}

Ogre::Pass* newTechniqueAndPass(const Ogre::MaterialPtr& material)
{
    // A new material starts as a copy of OGRE's default settings, technique included. Without this
    // the new technique would come second, and code that asks for technique 0 would get the
    // default one.
    material->removeAllTechniques();
    return material->createTechnique()->createPass();
}

Ogre::MaterialPtr createMaterial(const char* name)
{
    return Ogre::MaterialManager::getSingleton().create(name, ASSETS_GROUP);
}

Ogre::MaterialPtr createAmbientMaterial()
{
    Ogre::MaterialPtr material = createMaterial("DeferredShading/AmbientLight");
    Ogre::Pass* pass = newTechniqueAndPass(material);
    pass->setLightingEnabled(false);
    // The ambient draw writes depth, whereas the light materials at most test it.
    pass->setDepthWriteEnabled(true);
    pass->setDepthCheckEnabled(true);
    pass->setVertexProgram("DeferredShading/post/Ambient_vs", false);
    pass->setFragmentProgram("DeferredShading/post/Ambient_ps", false);
    for (size_t target = 0; target < GBUFFER_TARGETS; ++target)
        addGBufferUnit(pass, target, "");
    return material;
}

// The light materials get their programs per light from the light material generator.
Ogre::MaterialPtr createLightGeometryMaterial()
{
    Ogre::MaterialPtr material = createMaterial("DeferredShading/LightMaterial/Geometry");
    // Leaves the technique below at index 0, which `firstPass` and the system's
    // `removeFragmentProgram` rely on.
    material->removeAllTechniques();
    Ogre::Technique* technique = material->createTechnique();
    technique->setName("DeferredTechnique");
    Ogre::Pass* pass = technique->createPass();
    pass->setName("DeferredPass");
    // Adds each light to what is already in the target: 0.2 there and 0.3 from this light give
    // 0.5. The result does not depend on the order of the lights.
    pass->setSceneBlending(Ogre::SBF_ONE, Ogre::SBF_ONE);
    pass->setLightingEnabled(false);
    // Light volumes may overlap, so one must not write depth that would hide the next.
    pass->setDepthWriteEnabled(false);
    pass->setDepthCheckEnabled(true);
    // Unit names count from 1 and targets from 0: target 0 is read by "GBuffer1", target 7 by
    // "GBuffer8".
    for (size_t target = 0; target < GBUFFER_TARGETS; ++target)
        addGBufferUnit(pass, target, "GBuffer" + std::to_string(target + 1));
    return material;
}

// Needs a material with at least one technique and pass, which the create functions here ensure.
Ogre::Pass* firstPass(const Ogre::MaterialPtr& material)
{
    return material->getTechnique(0)->getPass(0);
}

Ogre::MaterialPtr cloneWithShadowMap(const Ogre::MaterialPtr& source, const char* name)
{
    Ogre::MaterialPtr material = source->clone(name);
    // Appended after the eight G-buffer units, so it gets index 8 and the indices of the others do
    // not move.
    Ogre::TextureUnitState* shadowMap = firstPass(material)->createTextureUnitState();
    shadowMap->setName("ShadowMap");
    shadowMap->setContentType(Ogre::TextureUnitState::CONTENT_SHADOW);
    // Not the engine's anisotropic default: a map without mipmaps gains nothing from it, and Mesa's software
    // sampler then takes many taps per lookup, a point light's filter 64 lookups a pixel (seconds a frame).
    shadowMap->setTextureFiltering(Ogre::TFO_BILINEAR);
    return material;
}

Ogre::MaterialPtr cloneWithoutDepthCheck(const Ogre::MaterialPtr& source, const char* name)
{
    // The clone has its own pass, so turning its depth check off leaves the source material's
    // check on.
    Ogre::MaterialPtr material = source->clone(name);
    firstPass(material)->setDepthCheckEnabled(false);
    return material;
}

Ogre::MaterialPtr createSimpleQuadMaterial()
{
    Ogre::MaterialPtr material = createMaterial("DeferredShading/Post/SimpleQuad");
    Ogre::Pass* pass = newTechniqueAndPass(material);
    pass->setLightingEnabled(false);
    pass->setDepthWriteEnabled(false);
    pass->setDepthCheckEnabled(false);
    pass->createTextureUnitState("white.bmp")->setTextureFiltering(Ogre::TFO_NONE);
    return material;
}

Ogre::MaterialPtr createShadowCasterMaterial()
{
    Ogre::MaterialPtr material = createMaterial("DeferredShading/Shadows/Caster");
    Ogre::Pass* pass = newTechniqueAndPass(material);
    pass->setLightingEnabled(false);
    pass->setVertexProgram("DeferredShading/Shadows/CasterVP", false);
    pass->setFragmentProgram("DeferredShading/Shadows/CasterFP", false);
    return material;
}

Ogre::CompositionTechnique* createCompositor(const char* name)
{
    // The manager keeps the compositor alive, which is why the bare technique pointer stays valid
    // after the shared pointer here is gone.
    Ogre::CompositorPtr compositor = Ogre::CompositorManager::getSingleton().create(name, ASSETS_GROUP);
    return compositor->createTechnique();
}

void createGBufferCompositor()
{
    Ogre::CompositionTechnique* technique = createCompositor(GBUFFER_COMPOSITOR);
    Ogre::CompositionTechnique::TextureDefinition* gbuffer = technique->createTextureDefinition(GBUFFER_TEXTURE);
    // Zero means the size of the viewport, multiplied by the factors below; at 1.0 an 800 x 600
    // viewport gets an 800 x 600 G-buffer.
    gbuffer->width = 0;
    gbuffer->height = 0;
    gbuffer->widthFactor = 1.0f;
    gbuffer->heightFactor = 1.0f;
    // More than one format makes this a multiple render target. Each texel takes 8 bytes per
    // target, so 64 in all, or about 133 million bytes for a 1920 x 1080 viewport.
    gbuffer->formatList.assign(GBUFFER_TARGETS, Ogre::PF_FLOAT16_RGBA);
    // The lighting compositor after it in the same chain reads it.
    gbuffer->scope = Ogre::CompositionTechnique::TS_CHAIN;

    Ogre::CompositionTargetPass* target = technique->createTargetPass();
    target->setOutputName(GBUFFER_TEXTURE);
    target->setInputMode(Ogre::CompositionTargetPass::IM_NONE);
    target->setShadowsEnabled(false);
    // Selects each material's "Deferred" technique; for a material without one OGRE asks the
    // listener that `registerSchemeHandlers` adds for this scheme.
    target->setMaterialScheme("Deferred");
    // Without the clear, pixels that no object covers would keep values of an earlier frame and be
    // lit as surfaces.
    target->createPass(Ogre::CompositionPass::PT_CLEAR);
    Ogre::CompositionPass* scene = target->createPass(Ogre::CompositionPass::PT_RENDERSCENE);
    // Both bounds are inclusive. Queues 10 to 79 are drawn here and again in the lighting
    // compositor's forward pass, while 80 to 90 appear in the forward pass alone.
    scene->setFirstRenderQueue(10);
    scene->setLastRenderQueue(79);
}

Ogre::CompositionPass* addForwardScenePass(Ogre::CompositionTargetPass* target, Ogre::uint8 first, Ogre::uint8 last)
{
    Ogre::CompositionPass* scene = target->createPass(Ogre::CompositionPass::PT_RENDERSCENE);
    // Set on the pass, so the scene is drawn with the "Default" techniques whatever scheme the
    // viewport has.
    scene->setMaterialScheme("Default");
    scene->setFirstRenderQueue(first);
    scene->setLastRenderQueue(last);
    return scene;
}

void createLightingCompositor()
{
    Ogre::CompositionTechnique* technique = createCompositor("DeferredShading/ShowLit");
    Ogre::CompositionTargetPass* output = technique->getOutputTargetPass();
    output->setInputMode(Ogre::CompositionTargetPass::IM_NONE);
    output->setShadowsEnabled(false);
    // Replaced by the camera's clear colour when a viewport is attached. Every viewport's instance shares this
    // pass, so the colour that a chain compiles in is its viewport's background, which follows the camera.
    Ogre::CompositionPass* clear = output->createPass(Ogre::CompositionPass::PT_CLEAR);
    clear->setClearColour(Ogre::ColourValue(0.4f, 0.4f, 0.4f, 1.0f));
    clear->setAutomaticColour(true);
    // These queues come before the light pass and queues 10 to 90 after it, so the passes must be
    // created in this order.
    addForwardScenePass(output, 1, 9);
    // The type must equal the name under which `registerSchemeHandlers` registers the light pass,
    // and that must have happened before a chain with this compositor compiles.
    output->createPass(Ogre::CompositionPass::PT_RENDERCUSTOM)->setCustomType("DeferredLight");
    addForwardScenePass(output, 10, 90);
}
}

// Run it once, before `addViewport`: OGRE refuses a second resource with the same name, and the
// compositors are looked up by name.
void DeferredShadingSystem::createResources()
{
    createPrograms();

    ambientLightMaterial = createAmbientMaterial();
    lightGeometryMaterial = createLightGeometryMaterial();
    lightGeometryShadowMaterial =
        cloneWithShadowMap(lightGeometryMaterial, "DeferredShading/LightMaterial/GeometryShadow");
    // A clone copies its source as it is at that moment, so the sources must be complete here. The
    // shadowed quad comes from the shadowed geometry material and thus has the shadow map unit as
    // well.
    lightQuadMaterial = cloneWithoutDepthCheck(lightGeometryMaterial, "DeferredShading/LightMaterial/Quad");
    lightQuadShadowMaterial =
        cloneWithoutDepthCheck(lightGeometryShadowMaterial, "DeferredShading/LightMaterial/QuadShadow");
    simpleQuadMaterial = createSimpleQuadMaterial();
    shadowCasterMaterial = createShadowCasterMaterial();

    createGBufferCompositor();
    createLightingCompositor();
}

/*
 * Supplies the programs and template copies from which the deferred light materials are put
 * together, and keeps them in three process-wide caches. The base class masks a light's feature
 * bits and asks the GLSL implementation for a template copy, a vertex program and a fragment
 * program in turn. Vertex programs and templates are looked up among existing resources, whereas
 * fragment programs are created from one shared source with defines that follow from the bits.
 * Cascade blending also shapes the fragment programs but is no feature bit, so a change of it
 * takes effect only after the cached fragment programs are removed.
 */
#include "Engine/DeferredShading/LightMaterialGenerator.h"

#include "Engine/DeferredShading/DeferredShadingPrograms.h"
#include "Engine/DeferredShading/DeferredShadingSystem.h"

#include <OgreException.h>
#include <OgreGpuProgramParams.h>
#include <OgreHighLevelGpuProgramManager.h>
#include <OgreMaterialManager.h>
#include <OgreRoot.h>

#include <utility>
#include <vector>

namespace
{
const char* const ASSETS_GROUP = "Assets";
const char* const LIGHT_MATERIAL_BASE_NAME = "DeferredShading/LightMaterial/";

// Setting a constant that the program does not have raises an exception by default. GLSL compilers
// drop unused uniforms, so which names exist differs between permutations.
void setIntWhenDeclared(const Ogre::GpuProgramParametersSharedPtr& parameters, const char* name, int value)
{
    if (parameters->_findNamedConstantDefinition(name))
        parameters->setNamedConstant(name, value);
}

void setFloatsWhenDeclared(const Ogre::GpuProgramParametersSharedPtr& parameters, const char* name, const float* values,
                           size_t count)
{
    // One group of `count` floats is written; without the last argument OGRE would count in groups
    // of four.
    if (parameters->_findNamedConstantDefinition(name))
        parameters->setNamedConstant(name, values, 1, count);
}

typedef std::vector<std::pair<const char*, Ogre::GpuProgramParameters::AutoConstantType>> AutoConstantTable;

// Maps uniform names to OGRE's auto constant types. The lookup by name runs once, on the first
// call, and later programs reuse the table. Each second name has to be one of OGRE's own auto
// constant names.
const AutoConstantTable& lightAutoConstants()
{
    static const AutoConstantTable table = []
    {
        const std::pair<const char*, const char*> names[] = {
            {"vpWidth", "viewport_width"},
            {"vpHeight", "viewport_height"},
            {"worldView", "worldview_matrix"},
            {"world", "world_matrix"},
            {"invProj", "inverse_projection_matrix"},
            {"invView", "inverse_view_matrix"},
            {"flip", "render_target_flipping"},
            {"lightDiffuseColor", "light_diffuse_colour"},
            {"lightSpecularColor", "light_specular_colour"},
            {"lightFalloff", "light_attenuation"},
            {"lightPos", "light_position_view_space"},
            {"lightPosWorld", "light_position"},
            {"lightDir", "light_direction_view_space"},
            {"spotParams", "spotlight_params"},
            {"farClipDistance", "far_clip_distance"},
            {"nearClipDistance", "near_clip_distance"},
            {"lightPower", "light_power"},
        };
        AutoConstantTable built;
        for (const auto& entry : names)
            built.emplace_back(entry.first,
                               Ogre::GpuProgramParameters::getAutoConstantDefinition(entry.second)->acType);
        return built;
    }();
    return table;
}
}

template <typename Key, typename Value> LightResourceCache<Key, Value>::~LightResourceCache()
{
    // The entries move to a heap map that is never freed, so the member destroyed after this body
    // has no resources left to release. While OGRE still runs, the entries are released normally.
    if (!Ogre::Root::getSingletonPtr())
        new std::map<Key, Value>(std::move(entries));
}

// The destructor is defined here and not in the header, so each key and value pair that is used
// needs its instantiation here.
template struct LightResourceCache<MaterialGenerator::Perm, Ogre::GpuProgramPtr>;
template struct LightResourceCache<std::string, Ogre::MaterialPtr>;

LightResourceCache<MaterialGenerator::Perm, Ogre::GpuProgramPtr> LightVertexProgramCache;
LightResourceCache<MaterialGenerator::Perm, Ogre::GpuProgramPtr> LightFragmentProgramCache;
LightResourceCache<std::string, Ogre::MaterialPtr> LightTemplateMaterialCache;

// Both steps are needed: removal from the manager frees the program names for createProgram, and
// the emptied cache makes the next request miss and build anew. Passes that hold an old program
// change over when materialFor is called for their material, because it compares the programs
// themselves.
void removeLightFragmentPrograms()
{
    if (Ogre::HighLevelGpuProgramManager* programs = Ogre::HighLevelGpuProgramManager::getSingletonPtr())
    {
        for (const auto& entry : LightFragmentProgramCache.entries)
            programs->remove(entry.second->getHandle());
    }
    LightFragmentProgramCache.entries.clear();
}

void clearLightMaterialCaches()
{
    removeLightFragmentPrograms();
    // Removing the copies from the manager frees their names too, so that the same templates can
    // be cloned again later.
    if (Ogre::MaterialManager* materials = Ogre::MaterialManager::getSingletonPtr())
    {
        for (const auto& entry : LightTemplateMaterialCache.entries)
            materials->remove(entry.second->getHandle());
    }
    LightTemplateMaterialCache.entries.clear();
    // The vertex programs belong to the renderer's resources; only the references go.
    LightVertexProgramCache.entries.clear();
}

// The masks decide how far lights share parts. An attenuated, shadow-casting spot light is 0x02 |
// 0x08 | 0x20 = 0x2A: the vertex mask leaves 0, the fragment mask all of it (42) and the template
// mask 0x20. That gives "Standard_vs", "DeferredShading/LightMaterial/42_ps" and a copy of
// "DeferredShading/LightMaterial/GeometryShadow". The base class deletes `impl`.
LightMaterialGenerator::LightMaterialGenerator()
{
    vertexProgramMask = LightIsDirectional;
    fragmentProgramMask = 0x3F;
    templateMaterialMask = LightIsDirectional | LightIsShadowCaster;
    materialBaseName = LIGHT_MATERIAL_BASE_NAME;
    impl = new LightMaterialGeneratorGLSL(materialBaseName);
}

LightMaterialGenerator::~LightMaterialGenerator() = default;

LightMaterialGeneratorGLSL::LightMaterialGeneratorGLSL(const std::string& baseName) : baseName(baseName) {}

LightMaterialGeneratorGLSL::~LightMaterialGeneratorGLSL() = default;

Ogre::GpuProgramPtr LightMaterialGeneratorGLSL::generateVertexShader(MaterialGenerator::Perm permutation)
{
    auto cached = LightVertexProgramCache.entries.find(permutation);
    if (cached != LightVertexProgramCache.entries.end())
        return cached->second;

    // Directional lights draw a full-screen quad, the others a volume in world space.
    const std::string name =
        std::string("DeferredShading/post/") + ((permutation & LightIsDirectional) ? "Ambient_vs" : "Standard_vs");
    // The program must already exist in the group. A failed lookup throws before anything is
    // cached, so a later request searches again.
    Ogre::GpuProgramPtr program = Ogre::HighLevelGpuProgramManager::getSingleton().getByName(name, ASSETS_GROUP);
    if (!program)
        OGRE_EXCEPT(Ogre::Exception::ERR_INTERNAL_ERROR, "vertex shader is NULL",
                    "LightMaterialGeneratorGLSL::generateVertexShader");
    LightVertexProgramCache.entries[permutation] = program;
    return program;
}

// The cache key is the permutation alone, without the base name, so one program serves the
// generators of all light passes. A hit also avoids creating a second program of the same name,
// which OGRE refuses.
Ogre::GpuProgramPtr LightMaterialGeneratorGLSL::generateFragmentShader(MaterialGenerator::Perm permutation)
{
    auto cached = LightFragmentProgramCache.entries.find(permutation);
    if (cached != LightFragmentProgramCache.entries.end())
        return cached->second;

    const std::string name = baseName + std::to_string(permutation) + "_ps";
    if (masterSource.empty())
        masterSource = DeferredLightFragmentSource;
    if (masterSource.empty())
        OGRE_EXCEPT(Ogre::Exception::ERR_INTERNAL_ERROR, "no source code",
                    "LightMaterialGeneratorGLSL::generateFragmentShader");

    Ogre::HighLevelGpuProgramPtr program = Ogre::HighLevelGpuProgramManager::getSingleton().createProgram(
        name, ASSETS_GROUP, "glsl", Ogre::GPT_FRAGMENT_PROGRAM);
    program->setParameter("profiles", "glsl120");
    program->setSource(masterSource);
    // Before the default parameters are read: reading them compiles the program.
    program->setParameter("preprocessor_defines", getPPDefines(permutation));

    // These are the program's defaults: a pass that takes the program with its parameters reset,
    // as materialFor does, starts from the values set here.
    Ogre::GpuProgramParametersSharedPtr parameters = program->getDefaultParameters();
    setUpBaseParameters(parameters);

    // Units 0 to 7 are the G-buffer targets of the light materials, the shadow maps follow.
    const char* const gbufferSamplers[] = {"Tex0",
                                           "Tex1",
                                           "u_MetallicRoughnessSampler",
                                           "u_OcclusionSampler",
                                           "u_DiffuseEnvSampler",
                                           "u_EmissiveSampler",
                                           "u_ViewPos",
                                           "u_LightMap"};
    // The position in the array is the texture unit, so the order has to match the texture units
    // of the template materials.
    for (int unit = 0; unit < 8; ++unit)
        setIntWhenDeclared(parameters, gbufferSamplers[unit], unit);
    if (permutation & LightIsShadowCaster)
    {
        // Directional lights read four cascades from units 8 to 11, for example "ShadowTex2" from
        // unit 10; other lights have a single map in unit 8.
        if (permutation & LightIsDirectional)
        {
            const char* const cascadeSamplers[] = {"ShadowTex0", "ShadowTex1", "ShadowTex2", "ShadowTex3"};
            for (int cascade = 0; cascade < 4; ++cascade)
                setIntWhenDeclared(parameters, cascadeSamplers[cascade], 8 + cascade);
        }
        else
            setIntWhenDeclared(parameters, "ShadowTex", 8);
    }

    LightFragmentProgramCache.entries[permutation] = program;
    return program;
}

// Lights that pass the same suffix and need the same template share one copy, so a light that
// needs its own settings needs its own suffix. The template itself must already be loaded and is
// never altered here.
Ogre::MaterialPtr LightMaterialGeneratorGLSL::generateTemplateMaterial(MaterialGenerator::Perm permutation,
                                                                       std::string suffix)
{
    std::string templateName = baseName + ((permutation & LightIsDirectional) ? "Quad" : "Geometry");
    if (permutation & LightIsShadowCaster)
        templateName += "Shadow";
    // The underscore is added even for an empty suffix, so a copy never takes the name of its
    // template.
    const std::string key = templateName + "_" + suffix;

    auto cached = LightTemplateMaterialCache.entries.find(key);
    if (cached != LightTemplateMaterialCache.entries.end())
        return cached->second;

    Ogre::MaterialPtr templateMaterial = Ogre::MaterialManager::getSingleton().getByName(templateName, ASSETS_GROUP);
    Ogre::MaterialPtr copy = templateMaterial->clone(key);
    LightTemplateMaterialCache.entries[key] = copy;
    return copy;
}

// The numbers of LIGHT_TYPE are neither the permutation bits nor the codes of
// currentDeferredLightType. If several type bits are set, point wins over spot and spot over
// directional. Permutation 0x2A starts with "LIGHT_TYPE=2,IS_ATTENUATED=1,IS_SHADOW_CASTER=1".
std::string LightMaterialGeneratorGLSL::getPPDefines(MaterialGenerator::Perm permutation)
{
    std::string defines = "LIGHT_TYPE=";
    if (permutation & LightIsPoint)
        defines += "1";
    else if (permutation & LightIsSpot)
        defines += "2";
    else if (permutation & LightIsDirectional)
        defines += "3";
    else
        defines += "0";
    if (permutation & LightIsSpecular)
        defines += ",IS_SPECULAR=1";
    if (permutation & LightIsAttenuated)
        defines += ",IS_ATTENUATED=1";
    if (permutation & LightIsShadowCaster)
        defines += ",IS_SHADOW_CASTER=1";
    // Read when the program is built and not part of the cache key: a cached program keeps the
    // setting it was compiled with until removeLightFragmentPrograms is called.
    if (DeferredShadingSystem::shadowCascadesBlending)
        defines += ",CASCADE_BLENDING=1";
    // The same for every permutation, so these need no feature bit.
    defines += ",MANUAL_SRGB,SRGB_FAST_APPROXIMATION,HAS_METALROUGHNESSMAP,HAS_OCCLUSIONMAP,HAS_EMISSIVEMAP,USE_IBL";
    return defines;
}

void LightMaterialGeneratorGLSL::setUpBaseParameters(const Ogre::GpuProgramParametersSharedPtr& parameters)
{
    for (const auto& entry : lightAutoConstants())
    {
        // The 0 is the index into the lights of the current draw: the light constants follow the
        // first light of each iteration.
        if (parameters->_findNamedConstantDefinition(entry.first))
            parameters->setNamedAutoConstant(entry.first, entry.second, 0);
    }
    // Constant for all lights, so they are set once in the defaults and not for each draw. The
    // values are copied, so the local arrays may go out of scope.
    const float baseColorFactor[] = {1.0f, 1.0f, 1.0f, 1.0f};
    setFloatsWhenDeclared(parameters, "u_BaseColorFactor", baseColorFactor, 4);
    const float metallicRoughness[] = {1.0f, 1.0f};
    setFloatsWhenDeclared(parameters, "u_MetallicRoughnessValues", metallicRoughness, 2);
}

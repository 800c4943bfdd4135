/*
 * Builds the materials of OGRE terrains so that they fill the deferred renderer's G-buffer instead
 * of lighting the ground. For each technique, addTechnique has the ShaderHelper write GLSL 1.20
 * source from the terrain's layers, alignment, compression and fog mode, then binds the textures
 * that source samples. Source, texture units and sampler constants are produced in separate places
 * and agree only because they all take their numbers from counts() and colourMapOn() and go
 * through the maps in the same order. Values that may change later, such as the layers' UV
 * multipliers, are written afterwards by updateParams, which finds techniques by index.
 */
#include "Engine/DeferredShading/TerrainMaterialGeneratorD.h"

#include <OgreGpuProgramManager.h>
#include <OgreHighLevelGpuProgramManager.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreSceneManager.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>
#include <Terrain/OgreTerrain.h>

#include <algorithm>

namespace Ogre
{
// The sampler budget of one fragment program: getMaxLayers derives the layer limit from it and
// generateFpHeader throws when the source would exceed it.
uint8 maxTextureSamplers = 16;

namespace
{
// Resource group of both materials and programs. Lookups and creation must name the same group, or
// an existing resource would not be found again.
const char* const GROUP = "Assets";
// Component names for whatever is packed four to a vec4 here: UV multipliers and blend weights.
const char CHANNELS[4] = {'r', 'g', 'b', 'a'};

// Decides about fog for the vertex and the fragment source alike, so that fogVal is declared in
// both or in neither. The composite map is drawn without fog because the LOW_LOD technique that
// shows it applies fog itself; otherwise it would be fogged twice. The mode is baked into the
// source, so a change of fog mode takes effect when the material is generated again.
bool fogOn(const Terrain* terrain, TerrainMaterialGeneratorD::SM2Profile::TechniqueType tt)
{
    return tt != TerrainMaterialGeneratorD::SM2Profile::RENDER_COMPOSITE_MAP &&
           terrain->_getRootSceneNode()->getCreator()->getFogMode() != FOG_NONE;
}

// Both the profile and the terrain have to want the map. The texture units, the sampler numbers
// and the source ask here, since a differing answer would shift each later sampler by one unit.
bool colourMapOn(const TerrainMaterialGeneratorD::SM2Profile* profile, const Terrain* terrain)
{
    return profile->isGlobalColourMapEnabled() && terrain->getGlobalColourMapEnabled();
}
}

TerrainMaterialGeneratorD::TerrainMaterialGeneratorD()
{
    // The stock layer layout: albedo with specular in alpha, normal with height in alpha.
    mLayerDecl.samplers.push_back(TerrainLayerSampler("albedo_specular", PF_BYTE_RGBA));
    mLayerDecl.samplers.push_back(TerrainLayerSampler("normal_height", PF_BYTE_RGBA));
    // The numbers are the sampler, the first component and the component count: specular is 1
    // component starting at 3, the alpha of sampler 0. The sampler order matches the texture
    // indices 0 and 1 that addTechnique asks the terrain for.
    mLayerDecl.elements.push_back(TerrainLayerSamplerElement(0, TLSS_ALBEDO, 0, 3));
    mLayerDecl.elements.push_back(TerrainLayerSamplerElement(0, TLSS_SPECULAR, 3, 1));
    mLayerDecl.elements.push_back(TerrainLayerSamplerElement(1, TLSS_NORMAL, 0, 3));
    mLayerDecl.elements.push_back(TerrainLayerSamplerElement(1, TLSS_HEIGHT, 3, 1));
    // The profile has to be in the list before setActiveProfile can find it by name. The base
    // class frees the profiles.
    mProfiles.push_back(OGRE_NEW SM2Profile(this, "SM2", "Profile for rendering on Shader Model 2 capable cards"));
    setActiveProfile("SM2");
}

TerrainMaterialGeneratorD::~TerrainMaterialGeneratorD() = default;

TerrainMaterialGeneratorD::SM2Profile::SM2Profile(TerrainMaterialGenerator* parent, const String& name,
                                                  const String& description)
    : Profile(parent, name, description)
{
}

TerrainMaterialGeneratorD::SM2Profile::~SM2Profile()
{
    // Still null if no technique was ever built, since addTechnique creates the helper on first
    // use.
    delete shaderGenerator;
}

// Tells the terrain which data the generated shaders rely on: the morph delta read as uv1, the
// normal map sampled as globalNormal, and the composite map that the LOW_LOD technique shows.
void TerrainMaterialGeneratorD::SM2Profile::requestOptions(Terrain* terrain)
{
    terrain->_setMorphRequired(true);
    terrain->_setNormalMapRequired(true);
    terrain->_setLightMapRequired(lightmapEnabled, true);
    terrain->_setCompositeMapRequired(compositeMapEnabled);
}

void TerrainMaterialGeneratorD::SM2Profile::setLightmapEnabled(bool enabled)
{
    // An unchanged value must not mark the generator as changed, because that makes the terrains
    // rebuild their materials. The two setters below keep to the same rule.
    if (enabled == lightmapEnabled)
        return;
    lightmapEnabled = enabled;
    mParent->_markChanged();
}

void TerrainMaterialGeneratorD::SM2Profile::setGlobalColourMapEnabled(bool enabled)
{
    if (enabled == globalColourMapEnabled)
        return;
    globalColourMapEnabled = enabled;
    mParent->_markChanged();
}

void TerrainMaterialGeneratorD::SM2Profile::setCompositeMapEnabled(bool enabled)
{
    if (enabled == compositeMapEnabled)
        return;
    compositeMapEnabled = enabled;
    mParent->_markChanged();
}

uint8 TerrainMaterialGeneratorD::SM2Profile::getMaxLayers(const Terrain* terrain) const
{
    // Two samplers per layer plus the blend textures (a quarter per layer) beside the normal map.
    const auto free = static_cast<uint8>(maxTextureSamplers - 2 - (colourMapOn(this, terrain) ? 1 : 0));
    // With 16 samplers and no colour map 14 are free, and 14 / 2.25 = 6.2 gives 6 layers. These
    // use 12 layer samplers, 2 blend textures for the five weighted layers and the normal map, 15
    // in all. With a colour map 13 / 2.25 = 5.8 gives 5.
    return static_cast<uint8>(free / 2.25f);
}

// The one source of the sizes that shape the shaders and texture units. Layers beyond the limit
// are not drawn. A UV set is a vec4 holding the coordinates of two layers, and a multiplier vec4
// serves four: 5 layers need 3 sets and 2 multipliers, while no layers need none of either.
TerrainMaterialGeneratorD::SM2Profile::Counts TerrainMaterialGeneratorD::SM2Profile::counts(const Terrain* terrain) const
{
    Counts result;
    const uint8 maxLayers = getMaxLayers(terrain);
    result.numLayers = std::min<uint>(terrain->getLayerCount(), maxLayers);
    result.numBlendTextures = std::min<uint>(Terrain::getBlendTextureCount(maxLayers),
                                             static_cast<uint>(terrain->getBlendTextures().size()));
    result.numUVSets = (result.numLayers + 1) / 2;
    result.numUVMultipliers = (result.numLayers + 3) / 4;
    return result;
}

// Reuses the terrain's material, or one of the same name left in the manager, because creating a
// second resource under a taken name throws. The techniques are rebuilt from scratch, as layer
// count and options are baked into them.
MaterialPtr TerrainMaterialGeneratorD::SM2Profile::generate(const Terrain* terrain)
{
    MaterialPtr material = terrain->_getMaterial();
    if (!material)
    {
        MaterialManager& materials = MaterialManager::getSingleton();
        material = materials.getByName(terrain->getMaterialName(), GROUP);
        if (!material)
            material = materials.create(terrain->getMaterialName(), GROUP);
    }
    material->removeAllTechniques();
    // HIGH_LOD must become technique 0 and LOW_LOD technique 1: the LOD index below and the
    // parameter updates address them by position.
    addTechnique(material, terrain, HIGH_LOD);
    if (compositeMapEnabled)
    {
        addTechnique(material, terrain, LOW_LOD);
        Material::LodValueList distances;
        // One distance makes two levels: level 0 up close, and level 1 from the composite map
        // distance on, which is assigned to technique 1.
        distances.push_back(TerrainGlobalOptions::getSingleton().getCompositeMapDistance());
        material->setLodLevels(distances);
        material->getTechnique(1)->setLodIndex(1);
    }
    // The UV multipliers are not among the programs' defaults, so a new technique needs them
    // written before it is drawn.
    updateParams(material, terrain);
    return material;
}

// Builds the material that renders the composite map itself. It has a single technique, and the
// "/comp" suffix keeps it apart from the terrain's visible material in the same group.
MaterialPtr TerrainMaterialGeneratorD::SM2Profile::generateForCompositeMap(const Terrain* terrain)
{
    MaterialPtr material = terrain->_getCompositeMapMaterial();
    if (!material)
    {
        MaterialManager& materials = MaterialManager::getSingleton();
        const String name = terrain->getMaterialName() + "/comp";
        material = materials.getByName(name, GROUP);
        if (!material)
            material = materials.create(name, GROUP);
    }
    material->removeAllTechniques();
    addTechnique(material, terrain, RENDER_COMPOSITE_MAP);
    updateParamsForCompositeMap(material, terrain);
    return material;
}

// Adds one technique with one pass: programs first, then the texture units. The order in which
// units are created is their index, and it has to match the numbering in generateFpHeader and
// defaultFpParams.
void TerrainMaterialGeneratorD::SM2Profile::addTechnique(const MaterialPtr& material, const Terrain* terrain,
                                                         TechniqueType tt)
{
    Technique* technique = material->createTechnique();
    // The G-buffer pass of the deferred renderer draws this scheme.
    technique->setSchemeName("Deferred");
    Pass* pass = technique->createPass();
    if (!shaderGenerator)
        shaderGenerator = new ShaderHelper();
    const HighLevelGpuProgramPtr vertex = shaderGenerator->generateVertexProgram(this, terrain, tt);
    const HighLevelGpuProgramPtr fragment = shaderGenerator->generateFragmentProgram(this, terrain, tt);
    // The true resets the pass's parameters to the program's defaults, which is why the generate
    // methods have filled in those defaults before they return.
    pass->setVertexProgram(vertex->getName(), true);
    pass->setFragmentProgram(fragment->getName(), true);

    // The composite map already holds the blended layers, so the distant technique gets by with
    // this single unit.
    if (tt == LOW_LOD)
    {
        TextureUnitState* unit = pass->createTextureUnitState();
        // The terrain makes its composite map once it has been asked for one.
        if (terrain->getCompositeMap())
            unit->setTexture(terrain->getCompositeMap());
        unit->setTextureAddressingMode(TextureUnitState::TAM_CLAMP);
        return;
    }
    // A map the terrain has not made (or has lost) leaves its unit empty: OGRE throws for an empty texture, out of
    // the frame that asked for the material.
    const auto setMap = [](TextureUnitState* unit, const TexturePtr& map)
    {
        if (map)
            unit->setTexture(map);
        unit->setTextureAddressingMode(TextureUnitState::TAM_CLAMP);
    };
    // With no colour map, 1 blend texture and 5 layers, unit 0 is the normal map, unit 1 the blend
    // texture, units 2 and 3 the two textures of layer 0, and units 10 and 11 those of layer 4. A
    // missing map still takes up its unit, so the later ones keep their numbers.
    setMap(pass->createTextureUnitState(), terrain->getTerrainNormalMap());
    if (colourMapOn(this, terrain))
        setMap(pass->createTextureUnitState(), terrain->getGlobalColourMap());
    const Counts count = counts(terrain);
    for (uint i = 0; i < count.numBlendTextures; ++i)
        setMap(pass->createTextureUnitState(),
               i < terrain->getBlendTextures().size() ? terrain->getBlendTextures()[i] : TexturePtr());
    for (uint i = 0; i < count.numLayers; ++i)
    {
        // Albedo with specular comes first, then normal with height, the same order as difftex and
        // normtex in the source.
        pass->createTextureUnitState(terrain->getLayerTextureName(static_cast<uint8>(i), 0));
        pass->createTextureUnitState(terrain->getLayerTextureName(static_cast<uint8>(i), 1));
    }
}

void TerrainMaterialGeneratorD::SM2Profile::updateParams(const MaterialPtr& material, const Terrain* terrain)
{
    // Without a helper no technique has been built yet, so there are no parameters to write.
    if (shaderGenerator)
        shaderGenerator->updateParams(this, material, terrain, false);
}

void TerrainMaterialGeneratorD::SM2Profile::updateParamsForCompositeMap(const MaterialPtr& material,
                                                                        const Terrain* terrain)
{
    if (shaderGenerator)
        shaderGenerator->updateParams(this, material, terrain, true);
}

// The programs.

String TerrainMaterialGeneratorD::SM2Profile::ShaderHelper::getVertexProgramName(const SM2Profile*,
                                                                                   const Terrain* terrain,
                                                                                   TechniqueType tt)
{
    // Indexed by the technique type, so the order must follow the enum. The material name in front
    // gives each terrain its own programs, needed because the source depends on that terrain's
    // layers and alignment.
    static const char* const SUFFIX[3] = {"/hlod", "/llod", "/comp"};
    return terrain->getMaterialName() + "/sm2/vp" + SUFFIX[tt];
}

String TerrainMaterialGeneratorD::SM2Profile::ShaderHelper::getFragmentProgramName(const SM2Profile*,
                                                                                     const Terrain* terrain,
                                                                                     TechniqueType tt)
{
    static const char* const SUFFIX[3] = {"/hlod", "/llod", "/comp"};
    return terrain->getMaterialName() + "/sm2/fp" + SUFFIX[tt];
}

namespace
{
// Returns the program of this name, made on first use. An existing one is unloaded so that the
// caller's load() compiles the new source instead of keeping the old program.
HighLevelGpuProgramPtr createProgram(const String& name, GpuProgramType type)
{
    HighLevelGpuProgramManager& programs = HighLevelGpuProgramManager::getSingleton();
    HighLevelGpuProgramPtr program = programs.getByName(name, GROUP);
    if (program)
        program->unload();
    else
        program = programs.createProgram(name, GROUP, "glsl", type);
    return program;
}
}

HighLevelGpuProgramPtr TerrainMaterialGeneratorD::SM2Profile::ShaderHelper::createVertexProgram(
    const SM2Profile* profile, const Terrain* terrain, TechniqueType tt)
{
    return createProgram(getVertexProgramName(profile, terrain, tt), GPT_VERTEX_PROGRAM);
}

HighLevelGpuProgramPtr TerrainMaterialGeneratorD::SM2Profile::ShaderHelper::createFragmentProgram(
    const SM2Profile* profile, const Terrain* terrain, TechniqueType tt)
{
    return createProgram(getFragmentProgramName(profile, terrain, tt), GPT_FRAGMENT_PROGRAM);
}

HighLevelGpuProgramPtr TerrainMaterialGeneratorD::SM2Profile::ShaderHelper::generateVertexProgram(
    const SM2Profile* profile, const Terrain* terrain, TechniqueType tt)
{
    HighLevelGpuProgramPtr program = createVertexProgram(profile, terrain, tt);
    StringStream source;
    generateVertexProgramSource(profile, terrain, tt, source);
    // The source has to be set before the load that compiles it, and the defaults come last
    // because they are looked up by the uniform names of the compiled program.
    program->setSource(source.str());
    program->load();
    defaultVpParams(profile, terrain, tt, program);
    return program;
}

HighLevelGpuProgramPtr TerrainMaterialGeneratorD::SM2Profile::ShaderHelper::generateFragmentProgram(
    const SM2Profile* profile, const Terrain* terrain, TechniqueType tt)
{
    HighLevelGpuProgramPtr program = createFragmentProgram(profile, terrain, tt);
    StringStream source;
    generateFragmentProgramSource(profile, terrain, tt, source);
    program->setSource(source.str());
    program->load();
    defaultFpParams(profile, terrain, tt, program);
    return program;
}

void TerrainMaterialGeneratorD::SM2Profile::ShaderHelper::generateVertexProgramSource(const SM2Profile* profile,
                                                                                        const Terrain* terrain,
                                                                                        TechniqueType tt,
                                                                                        StringStream& out)
{
    // The header leaves main() open and the footer closes it, so the two must run in this order on
    // the same stream.
    generateVpHeader(profile, terrain, tt, out);
    generateVpFooter(profile, terrain, tt, out);
}

void TerrainMaterialGeneratorD::SM2Profile::ShaderHelper::generateFragmentProgramSource(const SM2Profile* profile,
                                                                                          const Terrain* terrain,
                                                                                          TechniqueType tt,
                                                                                          StringStream& out)
{
    generateFpHeader(profile, terrain, tt, out);
    // The layers are written in ascending order because each one is mixed over the result so far.
    // LOW_LOD skips them, since its albedo comes ready from the composite map.
    if (tt != LOW_LOD)
    {
        const uint layers = profile->counts(terrain).numLayers;
        for (uint i = 0; i < layers; ++i)
            generateFpLayer(profile, terrain, tt, i, out);
    }
    generateFpFooter(profile, terrain, tt, out);
}

void TerrainMaterialGeneratorD::SM2Profile::ShaderHelper::generateVpHeader(const SM2Profile* profile,
                                                                             const Terrain* terrain, TechniqueType tt,
                                                                             StringStream& out)
{
    const Counts count = profile->counts(terrain);
    // Compressed vertices carry a grid position and a height instead of full coordinates. The
    // composite map pass reads the plain layout even if the terrain is compressed. defaultVpParams
    // and updateVpParams repeat this condition for the uniforms it brings in.
    const bool compressed = terrain->_getUseVertexCompression() && tt != RENDER_COMPOSITE_MAP;
    out << "#version 120\n";
    if (compressed)
        out << "attribute vec2 vertex;\nattribute float uv0;\n";
    else
        out << "attribute vec4 vertex;\nattribute vec2 uv0;\n";
    if (tt != RENDER_COMPOSITE_MAP || compressed)
        out << "attribute vec2 uv1;\n"; // the morph delta
    // Some of these uniforms may go unused in a given variant; the parameter code ignores names
    // the program does not have.
    out << "uniform mat4 worldMatrix;\nuniform mat4 worldViewMatrix;\nuniform mat4 worldViewProjMatrix;\n"
           "uniform mat4 viewProjMatrix;\nuniform vec2 lodMorph;\n";
    if (compressed)
        out << "uniform mat4 posIndexToObjectSpace;\nuniform float baseUVScale;\n";
    for (uint i = 0; i < count.numUVMultipliers; ++i)
        out << "uniform vec4 uvMul_" << i << ";\n";
    out << "varying vec4 oViewPos;\nvarying vec4 oUVMisc; // xy = uv\n";
    if (tt != LOW_LOD)
    {
        for (uint i = 0; i < count.numUVSets; ++i)
            out << "varying vec4 oUV" << i << ";\n";
    }
    if (fogOn(terrain, tt))
        out << "uniform vec4 fogParams;\nvarying float fogVal;\n";
    out << "void main()\n{\n";
    // The grid position and the height in uv0 form the vector that posIndexToObjectSpace turns
    // into a position. On a terrain of 513 vertices per side baseUVScale is 1/512, so grid point
    // (256, 128) gets uv (0.5, 0.75), with v running the other way.
    if (compressed)
        out << "\tvec4 pos = posIndexToObjectSpace * vec4(vertex, uv0, 1.0);\n"
               "\tvec2 uv = vec2(vertex.x * baseUVScale, 1.0 - (vertex.y * baseUVScale));\n";
    else
        out << "\tvec4 pos = vertex;\n\tvec2 uv = uv0;\n";
    out << "\tvec4 worldPos = worldMatrix * pos;\n\toViewPos = worldViewMatrix * pos;\n";
    if (tt != RENDER_COMPOSITE_MAP)
    {
        // toMorph is 1 for vertices whose level in uv1.y lies below lodMorph.y and 0 for the rest.
        // With uv1 = (4, 2) and lodMorph = (0.25, 3) the sign is -1, toMorph is 1, and the vertex
        // moves by 4 * 0.25 = 1 unit.
        out << "\tfloat toMorph = -min(0.0, sign(uv1.y - lodMorph.y));\n";
        // The morph moves a vertex along the terrain's height axis, the one its alignment leaves
        // out. It is added after the world transform, so it counts in world units along world
        // axes.
        switch (terrain->getAlignment())
        {
        case Terrain::ALIGN_X_Y: out << "\tworldPos.z += uv1.x * toMorph * lodMorph.x;\n"; break;
        case Terrain::ALIGN_Y_Z: out << "\tworldPos.x += uv1.x * toMorph * lodMorph.x;\n"; break;
        default: out << "\tworldPos.y += uv1.x * toMorph * lodMorph.x;\n"; break;
        }
    }
    if (tt == LOW_LOD)
        return;
    for (uint i = 0; i < count.numUVSets; ++i)
    {
        // Set i carries layers 2i and 2i + 1. For i = 2 layer 4 goes to oUV2.xy with uvMul_1.r and
        // layer 5 to oUV2.zw with uvMul_1.g. An odd layer count leaves the last .zw to a layer
        // that does not exist, but its multiplier is still declared, as j is even and j + 1 falls
        // into the same group of four.
        const uint j = i * 2;
        out << "\toUV" << i << ".xy = uv.xy * uvMul_" << j / 4 << "." << CHANNELS[j % 4] << ";\n";
        out << "\toUV" << i << ".zw = uv.xy * uvMul_" << (j + 1) / 4 << "." << CHANNELS[(j + 1) % 4] << ";\n";
    }
}

void TerrainMaterialGeneratorD::SM2Profile::ShaderHelper::generateVpFooter(const SM2Profile*, const Terrain* terrain,
                                                                             TechniqueType tt, StringStream& out)
{
    // Projects worldPos rather than the raw vertex, because the morph has been added to worldPos
    // only.
    out << "\tgl_Position = viewProjMatrix * worldPos;\n\toUVMisc = vec4(uv.xy, 0.0, 0.0);\n";
    if (fogOn(terrain, tt))
    {
        // fogParams holds density, start, end and 1 / (end - start). With linear fog from 100 to
        // 300, a depth of 150 gives 50 * 0.005 = 0.25. Other modes use 1 - exp(-depth * density).
        // In both cases 0 means no fog and 1 full fog.
        if (terrain->_getRootSceneNode()->getCreator()->getFogMode() == FOG_LINEAR)
            out << "\tfogVal = clamp((gl_Position.z - fogParams.y) * fogParams.w, 0.0, 1.0);\n";
        else
            out << "\tfogVal = 1.0 - clamp(1.0 / (exp(gl_Position.z * fogParams.x)), 0.0, 1.0);\n";
    }
    out << "}\n";
}

void TerrainMaterialGeneratorD::SM2Profile::ShaderHelper::generateFpHeader(const SM2Profile* profile,
                                                                             const Terrain* terrain, TechniqueType tt,
                                                                             StringStream& out)
{
    const Counts count = profile->counts(terrain);
    // expand() maps texture values from the range 0 to 1 onto -1 to 1, as stored normals need.
    out << "#version 120\n"
           "vec4 expand(vec4 v)\n{\n\treturn v * 2.0 - 1.0;\n}\n\n"
           "varying vec4 oViewPos;\nvarying vec4 oUVMisc;\n"
           "uniform float cFarDistance;\nuniform mat4 worldViewMatrix;\n";
    if (tt != LOW_LOD)
    {
        for (uint i = 0; i < count.numUVSets; ++i)
            out << "varying vec4 oUV" << i << ";\n";
    }
    if (fogOn(terrain, tt))
        out << "uniform vec3 fogColour;\nvarying float fogVal;\n";
    // Counts the samplers as they are declared. The s numbers in the output are mere GLSL
    // comments; the actual binding is made in defaultFpParams, which has to count in the same
    // order.
    uint sampler = 0;
    if (tt == LOW_LOD)
    {
        out << "uniform sampler2D compositeMap; // s" << sampler++ << "\n";
    }
    else
    {
        out << "uniform sampler2D globalNormal; // s" << sampler++ << "\n";
        if (colourMapOn(profile, terrain))
            out << "uniform sampler2D globalColourMap; // s" << sampler++ << "\n";
        for (uint j = 0; j < count.numBlendTextures; ++j)
            out << "uniform sampler2D blendTex" << j << "; // s" << sampler++ << "\n";
        for (uint j = 0; j < count.numLayers; ++j)
        {
            out << "uniform sampler2D difftex" << j << "; // s" << sampler++ << "\n";
            out << "uniform sampler2D normtex" << j << "; // s" << sampler++ << "\n";
        }
    }
    // After the loops sampler is the total, so exactly 16 still passes and 17 throws.
    if (maxTextureSamplers < sampler)
        OGRE_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Requested options require too many texture samplers! Try reducing the number of layers.",
                    "Ogre::TerrainMaterialGeneratorD::SM2Profile::ShaderHelper::generateFpHeader");
    out << "void main()\n{\n\tvec2 uv = oUVMisc.xy;\n\tvec3 diffuse = vec3(0.0);\n\tfloat specular = 0.0;\n";
    if (tt == LOW_LOD)
    {
        // The distant technique samples no normal map and takes the up direction as its normal.
        // blendedNormal = (0, 0, 1) picks the third column of TBN, which is that normal, so the
        // footer can treat both variants alike.
        out << "\tdiffuse = texture2D(compositeMap, uv).rgb;\n"
               "\tvec3 normal = normalize((worldViewMatrix * vec4(0.0, 1.0, 0.0, 0.0)).xyz);\n"
               "\tvec3 blendedNormal = vec3(0.0, 0.0, 1.0);\n"
               "\tvec3 tangent = normalize((worldViewMatrix * vec4(1.0, 0.0, 0.0, 0.0)).xyz);\n"
               "\tmat3 TBN = mat3(tangent, cross(normal, tangent), normal);\n";
        return;
    }
    out << "\tvec3 normal = expand(texture2D(globalNormal, uv)).rgb;\n";
    for (uint j = 0; j < count.numBlendTextures; ++j)
        out << "\tvec4 blendTexVal" << j << " = texture2D(blendTex" << j << ", uv);\n";
    // The tangent must not be parallel to the normal. On a terrain in the YZ plane the x axis is
    // the height direction, so another axis stands in.
    out << (terrain->getAlignment() == Terrain::ALIGN_Y_Z ? "\tvec3 tangent = vec3(0.0, 0.0, -1.0);\n"
                                                          : "\tvec3 tangent = vec3(1.0, 0.0, 0.0);\n");
    // A w of 0 keeps the translation out of the directions. TBN then leads from tangent space to
    // view space. The start value of blendedNormal matters when there are no layers: the terrain's
    // own normal comes through unchanged.
    out << "\tnormal = (worldViewMatrix * vec4(normal, 0.0)).xyz;\n"
           "\ttangent = (worldViewMatrix * vec4(tangent, 0.0)).xyz;\n"
           "\tvec3 binormal = cross(normal, tangent);\n"
           "\tmat3 TBN = mat3(tangent, binormal, normal);\n"
           "\tvec3 TSnormal;\n\tvec3 blendedNormal = vec3(0.0, 0.0, 1.0);\n";
}

// Appends the sampling and mixing of one layer. Layer 0 is the opaque base and has no weight; each
// later one is laid over the result so far, so at a weight of 0.25 three quarters of what lies
// below remain.
void TerrainMaterialGeneratorD::SM2Profile::ShaderHelper::generateFpLayer(const SM2Profile*, const Terrain*,
                                                                            TechniqueType, uint layer,
                                                                            StringStream& out)
{
    const std::string channels = layer % 2 == 0 ? ".xy" : ".zw";
    std::string weight;
    // Weights start at layer 1, hence the - 1: layer 4 reads blendTexVal0.a and layer 5
    // blendTexVal1.r.
    if (layer > 0)
        weight = "blendTexVal" + std::to_string((layer - 1) / 4) + "." + CHANNELS[(layer - 1) % 4];
    // Mirrors the packing in generateVpHeader: layer 4 reads oUV2.xy and layer 5 oUV2.zw.
    out << "\tvec2 uv" << layer << " = oUV" << layer / 2 << channels << ";\n";
    out << "\tTSnormal = expand(texture2D(normtex" << layer << ", uv" << layer << ")).rgb;\n";
    if (layer == 0)
        out << "\tblendedNormal = TSnormal;\n";
    else
        out << "\tblendedNormal = mix(blendedNormal, TSnormal, " << weight << ");\n";
    out << "\tvec4 diffuseSpecTex" << layer << " = texture2D(difftex" << layer << ", uv" << layer << ");\n";
    if (layer == 0)
        out << "\tdiffuse = diffuseSpecTex0.rgb;\n\tspecular = diffuseSpecTex0.a;\n";
    else
        out << "\tdiffuse = mix(diffuse, diffuseSpecTex" << layer << ".rgb, " << weight << ");\n"
            << "\tspecular = mix(specular, diffuseSpecTex" << layer << ".a, " << weight << ");\n";
}

void TerrainMaterialGeneratorD::SM2Profile::ShaderHelper::generateFpFooter(const SM2Profile* profile,
                                                                             const Terrain* terrain, TechniqueType tt,
                                                                             StringStream& out)
{
    // A new terrain has no layers until the user adds a texture; a black albedo would read as a broken terrain.
    if (tt != LOW_LOD && profile->counts(terrain).numLayers == 0)
        out << "\tdiffuse = vec3(0.75);\n";
    // LOW_LOD leaves this out because the composite map pass has already multiplied the colour map
    // in.
    if (tt != LOW_LOD && colourMapOn(profile, terrain))
        out << "\tdiffuse *= texture2D(globalColourMap, uv).rgb;\n";
    // Fog comes after the tint so that the colour map does not discolour it. It touches albedo
    // only; specular and normals stay as they are.
    if (fogOn(terrain, tt))
        out << "\tdiffuse = mix(diffuse, fogColour, fogVal);\n";
    // The engine's G-buffer: 0 albedo (sRGB) and specular, 1 view-space normal and distance / far clip,
    // 2 metal and roughness, 3 occlusion, 4 environment light, 5 emission, 6 view-space position, 7 lightmap.
    out << "\tgl_FragData[0] = vec4(diffuse, specular);\n"
           "\tgl_FragData[1] = vec4(normalize(TBN * blendedNormal), length(oViewPos.xyz) / cFarDistance);\n"
           "\tgl_FragData[2] = vec4(0.0, 0.8, 0.0, 1.0);\n"
           "\tgl_FragData[3] = vec4(1.0, 0.0, 0.0, 0.0);\n"
           "\tgl_FragData[4] = vec4(0.0);\n"
           "\tgl_FragData[5] = vec4(0.0);\n"
           "\tgl_FragData[6] = vec4(oViewPos.xyz, 1.0);\n"
           "\tgl_FragData[7] = vec4(0.0);\n"
           "}\n";
}

void TerrainMaterialGeneratorD::SM2Profile::ShaderHelper::defaultVpParams(const SM2Profile*, const Terrain* terrain,
                                                                            TechniqueType tt,
                                                                            const HighLevelGpuProgramPtr& program)
{
    GpuProgramParametersSharedPtr params = program->getDefaultParameters();
    // Which uniforms exist depends on the variant, and GLSL compilers drop unused ones. Without
    // this OGRE would throw for a name it cannot find.
    params->setIgnoreMissingParams(true);
    // OGRE refreshes auto constants itself while rendering. lodMorph is a custom parameter, read
    // from the renderable being drawn, so parts of the terrain can morph independently.
    params->setNamedAutoConstant("worldMatrix", GpuProgramParameters::ACT_WORLD_MATRIX);
    params->setNamedAutoConstant("worldViewMatrix", GpuProgramParameters::ACT_WORLDVIEW_MATRIX);
    params->setNamedAutoConstant("worldViewProjMatrix", GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX);
    params->setNamedAutoConstant("viewProjMatrix", GpuProgramParameters::ACT_VIEWPROJ_MATRIX);
    params->setNamedAutoConstant("lodMorph", GpuProgramParameters::ACT_CUSTOM, Terrain::LOD_MORPH_CUSTOM_PARAM);
    params->setNamedAutoConstant("fogParams", GpuProgramParameters::ACT_FOG_PARAMS);
    // A plain value fixed when the program is generated, and present only in the compressed
    // layout.
    if (terrain->_getUseVertexCompression() && tt != RENDER_COMPOSITE_MAP)
        params->setNamedConstant("posIndexToObjectSpace", Matrix4(terrain->getPointTransform()));
}

void TerrainMaterialGeneratorD::SM2Profile::ShaderHelper::defaultFpParams(const SM2Profile* profile,
                                                                            const Terrain* terrain, TechniqueType tt,
                                                                            const HighLevelGpuProgramPtr& program)
{
    GpuProgramParametersSharedPtr params = program->getDefaultParameters();
    params->setIgnoreMissingParams(true);
    params->setNamedAutoConstant("fogColour", GpuProgramParameters::ACT_FOG_COLOUR);
    params->setNamedAutoConstant("cFarDistance", GpuProgramParameters::ACT_FAR_CLIP_DISTANCE);
    params->setNamedAutoConstant("worldViewMatrix", GpuProgramParameters::ACT_WORLDVIEW_MATRIX);
    // GLSL 1.20 has no sampler bindings in the source: each sampler names its texture unit here.
    int sampler = 0;
    if (tt == LOW_LOD)
    {
        params->setNamedConstant("compositeMap", sampler++);
        return;
    }
    // Same order as the declarations in generateFpHeader and the units in addTechnique: normal
    // map, colour map, blend textures, then two per layer. A new map has to be added at the same
    // place in all three.
    params->setNamedConstant("globalNormal", sampler++);
    if (colourMapOn(profile, terrain))
        params->setNamedConstant("globalColourMap", sampler++);
    const Counts count = profile->counts(terrain);
    for (uint j = 0; j < count.numBlendTextures; ++j)
        params->setNamedConstant("blendTex" + std::to_string(j), sampler++);
    for (uint j = 0; j < count.numLayers; ++j)
    {
        params->setNamedConstant("difftex" + std::to_string(j), sampler++);
        params->setNamedConstant("normtex" + std::to_string(j), sampler++);
    }
}

// Writes what can change without new source. Layers are handled in groups of four, one vec4 each,
// and slots past the last layer get 1: with 5 layers uvMul_1 holds the multiplier of layer 4
// followed by three ones.
void TerrainMaterialGeneratorD::SM2Profile::ShaderHelper::updateVpParams(const SM2Profile* profile,
                                                                           const Terrain* terrain, TechniqueType tt,
                                                                           const GpuProgramParametersSharedPtr& params)
{
    params->setIgnoreMissingParams(true);
    const uint multipliers = profile->counts(terrain).numUVMultipliers;
    for (uint i = 0; i < multipliers; ++i)
    {
        Vector4 values;
        for (uint k = 0; k < 4; ++k)
        {
            const uint layer = i * 4 + k;
            values[k] = layer < terrain->getLayerCount() ? terrain->getLayerUVMultiplier(static_cast<uint8>(layer))
                                                          : 1.0f;
        }
        params->setNamedConstant("uvMul_" + std::to_string(i), values);
    }
    // Vertices number one more than the cells between them, so size - 1 lets the last grid index
    // reach exactly 1.
    if (terrain->_getUseVertexCompression() && tt != RENDER_COMPOSITE_MAP)
        params->setNamedConstant("baseUVScale", 1.0f / (terrain->getSize() - 1));
}

// Writes no values: the samplers and auto constants set in defaultFpParams hold until the program
// is generated again.
void TerrainMaterialGeneratorD::SM2Profile::ShaderHelper::updateFpParams(const SM2Profile*, const Terrain*,
                                                                           TechniqueType,
                                                                           const GpuProgramParametersSharedPtr& params)
{
    params->setIgnoreMissingParams(true);
}

void TerrainMaterialGeneratorD::SM2Profile::ShaderHelper::updateParams(const SM2Profile* profile,
                                                                         const MaterialPtr& material,
                                                                         const Terrain* terrain, bool compositeMap)
{
    const auto update = [&](uint techniqueIndex, TechniqueType tt)
    {
        // The technique may not exist yet, for example when the composite map was switched on
        // after the material was last generated. It is skipped until generate() has built it.
        if (techniqueIndex >= material->getNumTechniques())
            return;
        Pass* pass = material->getTechnique(static_cast<unsigned short>(techniqueIndex))->getPass(0);
        if (pass->hasVertexProgram())
            updateVpParams(profile, terrain, tt, pass->getVertexProgramParameters());
        if (pass->hasFragmentProgram())
            updateFpParams(profile, terrain, tt, pass->getFragmentProgramParameters());
    };
    // The composite map's own material has just one technique, at index 0, whereas the visible
    // material follows the order set in generate().
    if (compositeMap)
    {
        update(0, RENDER_COMPOSITE_MAP);
        return;
    }
    update(0, HIGH_LOD);
    if (profile->isCompositeMapEnabled())
        update(1, LOW_LOD);
}
}

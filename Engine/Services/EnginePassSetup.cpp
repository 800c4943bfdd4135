// The Engine's preparation of passes before they render: automatic uniforms, define variants of their GLSL
// programs and the shadow-map units of forward passes.
#include "Engine/Services/Engine.h"

#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/OgreExtensions/MaterialExtensions.h"

#include <OgreGpuProgramParams.h>
#include <OgreHighLevelGpuProgramManager.h>
#include <OgreLogManager.h>
#include <OgreMaterial.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreResourceGroupManager.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>

namespace
{
// Variants are looked up and created in this group, and script sources are opened from it, so a
// variant made once is found again by name alone.
const char* const variantGroup = "Assets";

// The uniform names that the engine binds itself, in the order they are tried, with OGRE's script names.
const char* const autoParameters[][2] = {
    {"worldViewProj", "worldviewproj_matrix"}, {"worldView", "worldview_matrix"},
    {"world", "world_matrix"},                 {"view", "view_matrix"},
    {"projection", "projection_matrix"},       {"cameraPosition", "camera_position"},
    {"nearClipDistance", "near_clip_distance"}, {"farClipDistance", "far_clip_distance"},
    {"ambientColor", "ambient_light_colour"}};

// Each name serves both as the texture unit's name and as the sampler uniform's name. The order
// matters, as OGRE hands its shadow textures to the shadow units of a pass in turn.
const char* const shadowMapUnits[] = {"shadowMap0", "shadowMap1", "shadowMap2", "shadowMap3", "shadowMapPoint"};

bool declares(const Ogre::GpuProgramParametersSharedPtr& parameters, const Ogre::String& name)
{
    // The false argument makes OGRE return null for an unknown name instead of throwing. Null
    // parameters count as declaring nothing.
    return parameters && parameters->_findNamedConstantDefinition(name, false) != nullptr;
}

void bindAutoParametersOf(const Ogre::GpuProgramParametersSharedPtr& parameters)
{
    for (const auto& entry : autoParameters)
    {
        // A shader declares only the uniforms it uses, and binding one that it lacks could make
        // OGRE throw.
        if (!declares(parameters, entry[0]))
            continue;
        const Ogre::GpuProgramParameters::AutoConstantDefinition* definition =
            Ogre::GpuProgramParameters::getAutoConstantDefinition(entry[1]);
        parameters->setNamedAutoConstant(entry[0], definition->acType, 0);
    }
}

// Tries the program's source file first, then a file under the assets folder named like the
// program, and last the source held in memory. A source file that cannot be opened gives an empty
// string and does not fall through to the other two.
Ogre::String variantSource(const Ogre::GpuProgramPtr& base, const std::string& assetsPath)
{
    if (!base->getSourceFile().empty())
    {
        try
        {
            return Ogre::ResourceGroupManager::getSingleton()
                .openResource(base->getSourceFile(), variantGroup)
                ->getAsString();
        }
        catch (const Ogre::Exception&)
        {
            return Ogre::String();
        }
    }
    const std::string path = assetsPath + base->getName();
    if (FileSystemHelpers::fileExists(path))
        return FileSystemHelpers::readTextFile(path);
    return base->getSource();
}

// The shared variant of one program for the given define names; created on first use.
Ogre::GpuProgramPtr definesVariant(const Ogre::GpuProgramPtr& base, const Ogre::String& underscoreNames,
                                   const Ogre::String& commaNames, const std::string& assetsPath)
{
    Ogre::HighLevelGpuProgramManager& programs = Ogre::HighLevelGpuProgramManager::getSingleton();
    // The names follow the order of the defines: base "P" with A and B gives "P_A_B", while B
    // before A would give a separate program "P_B_A".
    const Ogre::String name = base->getName() + "_" + underscoreNames;
    Ogre::GpuProgramPtr variant = programs.getByName(name, variantGroup);
    if (!variant)
    {
        Ogre::HighLevelGpuProgramPtr created = programs.createProgram(name, variantGroup, "glsl", base->getType());
        created->setParameter("profiles", "glsl120");
        created->setSource(variantSource(base, assetsPath));
        // The defines are set before the load below, because the GLSL compiler sees them only when
        // the program is compiled.
        created->setParameter("preprocessor_defines", commaNames);
        // The mark keeps applyPassDefines from taking this variant as a base later, which would
        // turn "P_A" into "P_A_A".
        MaterialExtensions::setDefinesVariant(name, true);
        variant = created;
    }
    // This also covers a variant found by name but not loaded yet. A failed load is only logged;
    // the variant is still returned and assigned, and the next call for it tries again.
    if (!variant->isLoaded())
    {
        try
        {
            variant->load();
        }
        catch (const Ogre::Exception& failure)
        {
            Ogre::LogManager::getSingleton().logError("Engine::applyPassDefines: " + failure.getDescription());
        }
    }
    return variant;
}
}

void Engine::bindAutoParameters(Ogre::Pass* pass)
{
    if (pass->hasVertexProgram())
        bindAutoParametersOf(pass->getVertexProgramParameters());
    if (pass->hasFragmentProgram())
        bindAutoParametersOf(pass->getFragmentProgramParameters());
}

void Engine::applyMaterialDefines(const Ogre::MaterialPtr& material)
{
    for (unsigned short t = 0; t < material->getNumTechniques(); ++t)
    {
        Ogre::Technique* technique = material->getTechnique(t);
        for (unsigned short p = 0; p < technique->getNumPasses(); ++p)
            applyPassDefines(technique->getPass(p));
        if (!material->isLoaded())
            material->load();
    }
}

void Engine::applyPassDefines(Ogre::Pass* pass)
{
    // The same enabled defines are joined twice: A and B become "A_B" for the program's name and
    // "A,B" for OGRE's preprocessor_defines parameter.
    Ogre::String underscoreNames, commaNames;
    for (const PreprocessorDefine& define : MaterialExtensions::getPreprocessorDefines(pass))
    {
        if (!define.enabled)
            continue;
        underscoreNames += (underscoreNames.empty() ? "" : "_") + define.name;
        commaNames += (commaNames.empty() ? "" : ",") + define.name;
    }
    // With no define enabled there is no variant to choose, and the pass keeps the programs it
    // has.
    if (underscoreNames.empty())
        return;
    if (pass->hasVertexProgram() && !MaterialExtensions::isDefinesVariant(pass->getVertexProgramName()))
    {
        Ogre::GpuProgramPtr variant =
            definesVariant(pass->getVertexProgram(), underscoreNames, commaNames, assetsPath);
        // False keeps the parameter values already set on the pass; a reset would replace them
        // with the variant's defaults.
        pass->setVertexProgram(variant->getName(), false);
    }
    if (pass->hasFragmentProgram() && !MaterialExtensions::isDefinesVariant(pass->getFragmentProgramName()))
    {
        Ogre::GpuProgramPtr variant =
            definesVariant(pass->getFragmentProgram(), underscoreNames, commaNames, assetsPath);
        pass->setFragmentProgram(variant->getName(), false);
    }
}

// Only passes of the default scheme with a fragment program get shadow units. Units are found by
// name, so calling this again reuses them instead of adding five more.
void Engine::bindShadowMaps(Ogre::Pass* pass)
{
    if (pass->getParent()->getSchemeName() != Ogre::MaterialManager::DEFAULT_SCHEME_NAME ||
        !pass->hasFragmentProgram())
        return;
    Ogre::GpuProgramParametersSharedPtr parameters = pass->getFragmentProgramParameters();
    for (const char* name : shadowMapUnits)
    {
        Ogre::TextureUnitState* unit = pass->getTextureUnitState(name);
        if (!unit)
        {
            // The unit is made even if the shader does not declare the name, so that each later
            // shadow unit keeps its place among the shadow textures.
            unit = pass->createTextureUnitState();
            unit->setName(name);
            // This content type tells OGRE to supply the texture itself while rendering, so no
            // texture name is set.
            unit->setContentType(Ogre::TextureUnitState::CONTENT_SHADOW);
            // Shadow maps have no mipmaps; the engine's anisotropic default only multiplies the sampler's taps.
            unit->setTextureFiltering(Ogre::TFO_BILINEAR);
        }
        // The sampler receives the unit's index within the pass. With two material textures at 0
        // and 1 and no shadow units yet, shadowMap0 gets 2 and shadowMapPoint gets 6.
        if (declares(parameters, name))
            parameters->setNamedConstant(name, static_cast<int>(pass->getTextureUnitStateIndex(unit)));
    }
}

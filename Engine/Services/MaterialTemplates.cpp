/*
 * Fills materials with one of four starting set-ups and saves them as ".material" files.
 * createMaterial registers the material and picks a builder from a table; the builder replaces the
 * techniques, adds passes, defines, shared parameters and texture units, and ends in finish, which
 * calls writeMaterialFile when there is a name. Texture units are numbered in the order they are
 * added, and the sampler parameters hold those numbers, so the two must be changed together.
 */
#include "Engine/Services/MaterialTemplates.h"

#include "Engine/OgreExtensions/MaterialExtensions.h"
#include "Engine/OgreExtensions/MaterialScriptWriter.h"
#include "Engine/Services/Engine.h"

#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>

#include <functional>
#include <iterator>

namespace MaterialTemplates
{
namespace
{
const char* const ASSETS_GROUP = "Assets";

// The parameter is stored on the material, not on a pass, so the passes of a technique share one
// value. The fill function must set the value member that belongs to the given type, since nothing
// here checks that they agree.
void share(const Ogre::MaterialPtr& material, const char* name, ProgramSharedParameterType type,
           const std::function<void(ProgramSharedParameter&)>& fill)
{
    ProgramSharedParameter parameter;
    parameter.name = name;
    parameter.type = type;
    fill(parameter);
    MaterialExtensions::setProgramSharedParameter(material.get(), parameter);
}

// Serves both plain integers and samplers, whose value is a texture unit index; that is why the
// type is passed in.
void shareInt(const Ogre::MaterialPtr& material, const char* name, ProgramSharedParameterType type, int value)
{
    share(material, name, type, [value](ProgramSharedParameter& p) { p.intValue = value; });
}

void shareFloat(const Ogre::MaterialPtr& material, const char* name, float value)
{
    share(material, name, ProgramSharedParameterType::Float, [value](ProgramSharedParameter& p) { p.floatValue = value; });
}

// OGRE appends the new unit, so the order of the calls decides its index: the first unit of a pass
// is 0, the next 1.
void addUnit(Ogre::Pass* pass, const char* name)
{
    pass->createTextureUnitState()->setName(name);
}

// Removing the old techniques first lets a builder run on a material that already has some without
// piling up a second set. The scheme name decides for which viewports OGRE picks the technique.
Ogre::Technique* freshTechnique(const Ogre::MaterialPtr& material, const char* name, const Ogre::String& scheme)
{
    material->removeAllTechniques();
    Ogre::Technique* technique = material->createTechnique();
    technique->setName(name);
    technique->setSchemeName(scheme);
    return technique;
}

// A missing built-in program (a broken installation, reported at start) leaves the pass without programs rather
// than failing the whole creation.
void setPrograms(Ogre::Pass* pass, const char* vertex, const char* fragment)
{
    try
    {
        pass->setVertexProgram(vertex, true);
        pass->setFragmentProgram(fragment, true);
    }
    catch (const Ogre::Exception& error)
    {
        Ogre::LogManager::getSingleton().logError("MaterialTemplates: " + error.getDescription());
    }
}

// An empty name means a material that lives in memory alone. The outcome of the write is not
// passed on: the material is returned either way, and a failure shows in the log and in the unset
// origin.
Ogre::MaterialPtr finish(const Ogre::MaterialPtr& material, const std::string& name, const std::string& folder)
{
    if (!name.empty())
        writeMaterialFile(material, name, folder);
    return material;
}
}

// The parts are joined without a separator, so a folder that is not empty must end with a slash:
// "Props/" and "Wood" give "Props/Wood.material". The assets path is put in front in the same way.
bool writeMaterialFile(const Ogre::MaterialPtr& material, const std::string& name, const std::string& folder)
{
    const std::string relative = folder + name + ".material";
    MaterialScriptWriter writer;
    std::string error;
    // The writer refuses names that would not read back; a name the file system refuses fails the save.
    if (!writer.queue(material) || !writer.save(engine.assetsPath + relative, error))
    {
        // When queue refuses the material, save does not run and error stays empty, so the message
        // then ends without a reason.
        Ogre::LogManager::getSingleton().logError("MaterialTemplates: the material " + relative +
                                                  " is not written" + (error.empty() ? "" : ": " + error));
        return false;
    }
    // Set after a successful save, so that the origin does not point to a file that was not
    // written.
    material->_notifyOrigin(relative);
    return true;
}

Ogre::MaterialPtr createMaterial(const std::string& name, const std::string& folder, int kind)
{
    using Builder = Ogre::MaterialPtr (*)(const Ogre::MaterialPtr&, const std::string&, const std::string&);
    // The position in the table is the value of Kind: 0 forward standard, 1 deferred standard, 2
    // forward empty, 3 deferred empty. A new kind needs its entry at the same position; a kind of
    // 4 fails the range check below and gives an empty pointer.
    static const Builder builders[] = {&addForwardStandardTechnique, &addDeferredStandardTechnique,
                                       &addForwardEmptyTechnique, &addDeferredEmptyTechnique};
    // Checked first: an unknown kind must not leave an empty material registered under the file's name.
    if (kind < 0 || kind >= int(std::size(builders)))
        return Ogre::MaterialPtr();
    const std::string materialName = folder + name + ".material";
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    // OGRE throws when a name is created twice in a group; asking first turns that into an empty
    // result and leaves the existing material alone.
    if (materials.resourceExists(materialName, ASSETS_GROUP))
        return Ogre::MaterialPtr();
    Ogre::MaterialPtr material = materials.create(materialName, ASSETS_GROUP);
    return builders[kind](material, name, folder);
}

Ogre::MaterialPtr addDeferredStandardTechnique(const Ogre::MaterialPtr& material, const std::string& name,
                                               const std::string& folder)
{
    Ogre::Technique* technique = freshTechnique(material, "Deferred", "Deferred");
    Ogre::Pass* pass = technique->createPass();
    pass->setName("main");
    // Just the diffuse map is switched on. The other five features start off, although their units
    // and samplers are set up below, so turning one on later needs no new unit.
    MaterialExtensions::setPreprocessorDefine(pass, "HAS_DIFFUSE", true);
    for (const char* define : {"HAS_NORMAL", "HAS_METALLIC", "HAS_OCCLUSION", "HAS_EMISSION", "USE_IBL"})
        MaterialExtensions::setPreprocessorDefine(pass, define, false);
    pass->setLightingEnabled(false);
    setPrograms(pass, "Shaders/DeferredPBR.glslv", "Shaders/DeferredPBR.glslf");

    share(material, "cDiffuseColor", ProgramSharedParameterType::Vec3,
          [](ProgramSharedParameter& p) { p.vec3Value = Ogre::Vector3(1, 1, 1); });
    shareFloat(material, "cSpecularity", 1.0f);
    shareFloat(material, "cOcclusionFactor", 1.0f);
    shareFloat(material, "cIBLFactor", 1.0f);
    shareFloat(material, "cEmissionFactor", 0.0f);
    shareFloat(material, "cMetalness", 0.5f);
    shareFloat(material, "cReflectance", 0.25f);
    // The samplers carry their unit's index, typed int as the deferred programs read them.
    const char* const samplers[] = {"sDiffuseMap", "sNormalMap", "sMetallicMap",
                                    "sOcclusionMap", "sEnvMap", "sEmissionMap"};
    // The index in the array is the value: sDiffuseMap gets 0, sNormalMap 1, and so on up to
    // sEnvMap with 4 and sEmissionMap with 5.
    for (int unit = 0; unit < int(std::size(samplers)); ++unit)
        shareInt(material, samplers[unit], ProgramSharedParameterType::Int, unit);

    // Same order as the samplers above. Swapping envMap and emissionMap here alone would make
    // sEnvMap, which holds 4, read the emission map.
    for (const char* unit : {"diffuseMap", "normalMap", "metallicMap", "occlusionMap", "envMap", "emissionMap"})
        addUnit(pass, unit);
    return finish(material, name, folder);
}

Ogre::MaterialPtr addDeferredEmptyTechnique(const Ogre::MaterialPtr& material, const std::string& name,
                                            const std::string& folder)
{
    Ogre::Pass* pass = freshTechnique(material, "Deferred", "Deferred")->createPass();
    pass->setName("main");
    pass->setLightingEnabled(false);
    return finish(material, name, folder);
}

Ogre::MaterialPtr addForwardStandardTechnique(const Ogre::MaterialPtr& material, const std::string& name,
                                              const std::string& folder)
{
    Ogre::Technique* technique =
        freshTechnique(material, "Forward", Ogre::MaterialManager::DEFAULT_SCHEME_NAME);

    Ogre::Pass* diffuse = technique->createPass();
    diffuse->setName("diffuse");
    diffuse->setLightingEnabled(false);
    setPrograms(diffuse, "Shaders/Diffuse.glslv", "Shaders/Diffuse.glslf");
    MaterialExtensions::setPreprocessorDefine(diffuse, "CUTOUT", false);
    MaterialExtensions::setPreprocessorDefine(diffuse, "HAS_DIFFUSE", true);
    addUnit(diffuse, "diffuseMap");

    // Must stay the second pass, because it adds light to what the diffuse pass has drawn.
    Ogre::Pass* lighting = technique->createPass();
    lighting->setName("lighting");
    lighting->setLightingEnabled(false);
    // The pass is drawn once for each light that reaches the object, whatever the light's type.
    // With the additive blending below, three lights mean one diffuse draw and three lighting
    // draws whose colours are summed.
    lighting->setIteratePerLight(true, false);
    lighting->setSceneBlending(Ogre::SBF_ONE, Ogre::SBF_ONE);
    MaterialExtensions::setPreprocessorDefine(lighting, "CUTOUT", false);
    MaterialExtensions::setPreprocessorDefine(lighting, "RECEIVE_SHADOWS", true);
    MaterialExtensions::setPreprocessorDefine(lighting, "HAS_DIFFUSE", true);
    MaterialExtensions::setPreprocessorDefine(lighting, "HAS_NORMAL", false);
    setPrograms(lighting, "Shaders/BumpedSpecular.glslv", "Shaders/BumpedSpecular.glslf");
    // diffuseMap becomes unit 0 and normalMap unit 1, matching the sampler values shared below.
    // The diffuse pass has its diffuseMap at 0 too, so one shared value fits both passes.
    addUnit(lighting, "diffuseMap");
    addUnit(lighting, "normalMap");

    share(material, "diffuseColor", ProgramSharedParameterType::Vec4,
          [](ProgramSharedParameter& p) { p.vec4Value = Ogre::Vector4(1, 1, 1, 1); });
    shareInt(material, "diffuseMap", ProgramSharedParameterType::Sampler2D, 0);
    shareInt(material, "normalMap", ProgramSharedParameterType::Sampler2D, 1);
    shareFloat(material, "shininess", 20.0f);
    shareFloat(material, "cutoutValue", 0.35f);
    return finish(material, name, folder);
}

// The pass keeps OGRE's defaults, lighting included, whereas the empty deferred one switches
// lighting off.
Ogre::MaterialPtr addForwardEmptyTechnique(const Ogre::MaterialPtr& material, const std::string& name,
                                           const std::string& folder)
{
    freshTechnique(material, "Forward", Ogre::MaterialManager::DEFAULT_SCHEME_NAME)->createPass()->setName("main");
    return finish(material, name, folder);
}
}

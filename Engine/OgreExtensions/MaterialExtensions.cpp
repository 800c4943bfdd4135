/*
 * Stores shader defines, shared program parameters and cubemap names next to OGRE's materials and
 * carries them through loading, compiling and cloning. Defines live in the pass itself, while the
 * rest sits in file-wide tables keyed by resource name alone, without the group. A shared
 * parameter is first recorded for its material and then written to the programs that declare it,
 * either at once or when the material is next loaded or compiled. Between install and uninstall, a
 * listener drops the entries of resources that OGRE removes. The tables have no lock of their own.
 */
#include "Engine/OgreExtensions/MaterialExtensions.h"

#include <OgreGpuProgramParams.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreResourceGroupManager.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>

#include <map>
#include <set>

namespace
{
const char* const definesKey = "PreprocessorDefines";

struct MaterialRecord
{
    // Kept in the order of first setting; setProgramSharedParameter replaces by name, so it adds
    // no second entry of the same name.
    ProgramSharedParameterList parameters;
    // Keyed by the unit's address. cloneMaterial follows these pointers, so the entry of a
    // destroyed unit has to be dropped through forgetTextureUnit before its material is cloned.
    std::map<const Ogre::TextureUnitState*, Ogre::String> cubemapNames;
};

std::map<Ogre::String, MaterialRecord> materialRecords;
std::set<Ogre::String> definesVariants;

// Climbs from unit to pass to technique to material and gives null as soon as one step is missing.
const Ogre::Material* materialOf(const Ogre::TextureUnitState* unit)
{
    const Ogre::Pass* pass = unit ? unit->getParent() : nullptr;
    const Ogre::Technique* technique = pass ? pass->getParent() : nullptr;
    return technique ? technique->getParent() : nullptr;
}

// Re-applies the shared parameters after every load, since loading compiles the material anew.
class MaterialLoadListener : public Ogre::Resource::Listener
{
public:
    void loadingComplete(Ogre::Resource* resource) override
    {
        // The cast holds because this listener is only ever added to materials.
        MaterialExtensions::applyProgramSharedParameters(static_cast<Ogre::Material*>(resource));
    }
};

// Empties the side tables of resources that OGRE removes.
class ResourceRemovalListener : public Ogre::ResourceGroupListener
{
public:
    void resourceRemove(const Ogre::ResourcePtr& resource) override
    {
        if (!resource)
            return;
        // Materials and programs have separate tables, so the creator decides which one to clean.
        // Other resources, such as textures, also take the second branch, where erasing a name
        // that is not flagged does nothing.
        if (resource->getCreator() == Ogre::MaterialManager::getSingletonPtr())
            materialRecords.erase(resource->getName());
        else
            definesVariants.erase(resource->getName());
    }
};

// OGRE keeps the addresses of both listeners, so they live as long as the program.
MaterialLoadListener materialLoadListener;
ResourceRemovalListener removalListener;
bool installed = false;
// The two empty lists let the getters return a reference even when nothing is stored.
const PreprocessorDefineList noDefines;
const ProgramSharedParameterList noParameters;

bool declares(const Ogre::GpuProgramParametersSharedPtr& parameters, const Ogre::String& name)
{
    // The false asks OGRE to return null for an unknown name instead of throwing.
    return parameters && parameters->_findNamedConstantDefinition(name, false) != nullptr;
}

// Expects parameters that are not null and declare the name; applyProgramSharedParameter checks
// both through declares.
void setOnProgram(const Ogre::GpuProgramParametersSharedPtr& parameters, const ProgramSharedParameter& parameter)
{
    const Ogre::String& name = parameter.name;
    // An automatic binding left in place would let OGRE overwrite the value set below at its next
    // update.
    if (parameter.type != ProgramSharedParameterType::Auto)
        parameters->clearNamedAutoConstant(name);
    switch (parameter.type)
    {
    case ProgramSharedParameterType::Float: parameters->setNamedConstant(name, parameter.floatValue); break;
    case ProgramSharedParameterType::Bool: parameters->setNamedConstant(name, parameter.boolValue ? 1 : 0); break;
    case ProgramSharedParameterType::Vec2: parameters->setNamedConstant(name, parameter.vec2Value); break;
    case ProgramSharedParameterType::Vec3: parameters->setNamedConstant(name, parameter.vec3Value); break;
    case ProgramSharedParameterType::Vec4: parameters->setNamedConstant(name, parameter.vec4Value); break;
    case ProgramSharedParameterType::Mat4: parameters->setNamedConstant(name, parameter.mat4Value); break;
    case ProgramSharedParameterType::Mat3:
    {
        // Flattened row by row, so the element at row 1, column 2 lands at index 5. The call then
        // passes one element of nine floats, not padded to groups of four.
        float values[9];
        for (size_t row = 0; row < 3; ++row)
            for (size_t column = 0; column < 3; ++column)
                values[row * 3 + column] = parameter.mat3Value[row][column];
        parameters->setNamedConstant(name, values, 1, 9);
        break;
    }
    case ProgramSharedParameterType::Auto:
    {
        const size_t count = Ogre::GpuProgramParameters::getNumAutoConstantDefinitions();
        // The integer is an index into OGRE's table of automatic constants. A negative index, or
        // one equal to or above the count, falls back to entry 0, so the lookup gets a valid
        // index.
        const size_t index = parameter.intValue >= 0 ? static_cast<size_t>(parameter.intValue) : 0;
        const Ogre::GpuProgramParameters::AutoConstantDefinition* definition =
            Ogre::GpuProgramParameters::getAutoConstantDefinition(index < count ? index : 0);
        // The extra data is fixed at 0, so a constant that takes a light index refers to the first
        // light.
        parameters->setNamedAutoConstant(name, definition->acType, 0);
        break;
    }
    // Samplers are set like plain integers; in GLSL that number is the texture unit to read from.
    case ProgramSharedParameterType::Int:
    case ProgramSharedParameterType::Sampler2D:
    case ProgramSharedParameterType::SamplerCube:
    case ProgramSharedParameterType::None:
    default: parameters->setNamedConstant(name, static_cast<int>(parameter.intValue)); break;
    }
}
}

void MaterialExtensions::setPreprocessorDefine(Ogre::Pass* pass, const Ogre::String& name, bool enabled)
{
    // Works on a copy, since the getter may have returned the shared empty list; the whole list is
    // then stored back. This changes only the record and does not rebuild the pass's programs.
    PreprocessorDefineList defines = getPreprocessorDefines(pass);
    bool found = false;
    for (PreprocessorDefine& define : defines)
    {
        if (define.name == name)
        {
            define.enabled = enabled;
            found = true;
            break;
        }
    }
    if (!found)
        defines.push_back(PreprocessorDefine{name, enabled});
    pass->getUserObjectBindings().setUserAny(definesKey, Ogre::Any(defines));
}

void MaterialExtensions::removePreprocessorDefine(Ogre::Pass* pass, const Ogre::String& name)
{
    PreprocessorDefineList defines = getPreprocessorDefines(pass);
    for (auto it = defines.begin(); it != defines.end(); ++it)
    {
        if (it->name == name)
        {
            defines.erase(it);
            // The erase has made the iterator invalid, so the loop must end here. A name that is
            // not found leaves the bindings untouched.
            pass->getUserObjectBindings().setUserAny(definesKey, Ogre::Any(defines));
            return;
        }
    }
}

const PreprocessorDefineList& MaterialExtensions::getPreprocessorDefines(const Ogre::Pass* pass)
{
    const Ogre::Any& value = pass->getUserObjectBindings().getUserAny(definesKey);
    // The pointer form of any_cast gives null when the pass has no list, where the reference form
    // would throw. The returned reference lasts only until the pass's list is next set.
    const PreprocessorDefineList* defines = Ogre::any_cast<PreprocessorDefineList>(&value);
    return defines ? *defines : noDefines;
}

void MaterialExtensions::setProgramSharedParameter(Ogre::Material* material, const ProgramSharedParameter& parameter,
                                                   bool apply)
{
    ProgramSharedParameterList& parameters = materialRecords[material->getName()].parameters;
    bool found = false;
    for (ProgramSharedParameter& existing : parameters)
    {
        if (existing.name == parameter.name)
        {
            existing = parameter;
            found = true;
            break;
        }
    }
    if (!found)
        parameters.push_back(parameter);
    // Registered even when nothing is applied now, as with parameters read from a material script:
    // the listener brings them to the programs once the material has loaded.
    material->addListener(&materialLoadListener);
    if (!apply)
        return;
    for (unsigned short t = 0; t < material->getNumTechniques(); ++t)
    {
        Ogre::Technique* technique = material->getTechnique(t);
        // Only the new parameter is written, and passes whose programs do not declare it are left
        // as they are.
        for (unsigned short p = 0; p < technique->getNumPasses(); ++p)
            applyProgramSharedParameter(technique->getPass(p), parameter);
    }
}

ProgramSharedParameter MaterialExtensions::getProgramSharedParameter(const Ogre::Material* material,
                                                                     const Ogre::String& name)
{
    for (const ProgramSharedParameter& parameter : getProgramSharedParameters(material))
        if (parameter.name == name)
            return parameter;
    // A stored record may itself have the type None, so hasProgramSharedParameter is the way to
    // tell a missing name from a present one.
    return ProgramSharedParameter();
}

bool MaterialExtensions::hasProgramSharedParameter(const Ogre::Material* material, const Ogre::String& name)
{
    for (const ProgramSharedParameter& parameter : getProgramSharedParameters(material))
        if (parameter.name == name)
            return true;
    return false;
}

// A null material counts as one without parameters. The reference points into the record and dies
// with it, on removal, forgetMaterial or uninstall; adding records for other materials does not
// disturb it.
const ProgramSharedParameterList& MaterialExtensions::getProgramSharedParameters(const Ogre::Material* material)
{
    auto it = material ? materialRecords.find(material->getName()) : materialRecords.end();
    return it != materialRecords.end() ? it->second.parameters : noParameters;
}

bool MaterialExtensions::applyProgramSharedParameter(Ogre::Pass* pass, const ProgramSharedParameter& parameter)
{
    // A missing program leaves its pointer null, which declares treats as not declaring the name.
    // Other program stages are not looked at.
    Ogre::GpuProgramParametersSharedPtr vertex, fragment;
    if (pass->hasVertexProgram())
        vertex = pass->getVertexProgramParameters();
    if (pass->hasFragmentProgram())
        fragment = pass->getFragmentProgramParameters();
    bool declared = false;
    for (const Ogre::GpuProgramParametersSharedPtr& parameters : {vertex, fragment})
    {
        if (!declares(parameters, parameter.name))
            continue;
        // No break follows, because both programs may declare the name and each holds its own
        // value.
        setOnProgram(parameters, parameter);
        declared = true;
    }
    return declared;
}

void MaterialExtensions::applyProgramSharedParameters(Ogre::Material* material)
{
    const ProgramSharedParameterList& parameters = getProgramSharedParameters(material);
    if (parameters.empty())
        return;
    // OGRE fills this list when it compiles the material, so before that the loop has nothing to
    // visit.
    for (Ogre::Technique* technique : material->getSupportedTechniques())
    {
        for (unsigned short p = 0; p < technique->getNumPasses(); ++p)
            for (const ProgramSharedParameter& parameter : parameters)
                applyProgramSharedParameter(technique->getPass(p), parameter);
    }
}

void MaterialExtensions::compileMaterial(Ogre::Material* material)
{
    // Compiling has to come first, as it decides which techniques the parameters are then applied
    // to.
    material->compile();
    applyProgramSharedParameters(material);
}

Ogre::MaterialPtr MaterialExtensions::cloneMaterial(const Ogre::MaterialPtr& material, const Ogre::String& newName)
{
    Ogre::MaterialPtr copy = material->clone(newName);
    // OGRE's copying of passes leaves their user bindings behind.
    for (unsigned short t = 0; t < material->getNumTechniques() && t < copy->getNumTechniques(); ++t)
    {
        Ogre::Technique* from = material->getTechnique(t);
        Ogre::Technique* to = copy->getTechnique(t);
        for (unsigned short p = 0; p < from->getNumPasses() && p < to->getNumPasses(); ++p)
            for (const PreprocessorDefine& define : getPreprocessorDefines(from->getPass(p)))
                setPreprocessorDefine(to->getPass(p), define.name, define.enabled);
    }
    // Without a record the copy needs neither parameters nor a listener.
    auto source = materialRecords.find(material->getName());
    if (source == materialRecords.end())
        return copy;
    // Inserting into the map leaves the source iterator valid, so both records can be used side by
    // side.
    MaterialRecord& target = materialRecords[copy->getName()];
    for (const ProgramSharedParameter& parameter : source->second.parameters)
        target.parameters.push_back(parameter);
    // The copy needs its own registration, or its parameters would not be applied again after it
    // is reloaded.
    if (!target.parameters.empty())
        copy->addListener(&materialLoadListener);
    // The copy's units sit at the same technique, pass and unit indexes as the source's.
    for (const auto& entry : source->second.cubemapNames)
    {
        // The pointer is followed here, so the source's unit must still exist.
        const Ogre::TextureUnitState* unit = entry.first;
        const Ogre::Pass* pass = unit->getParent();
        const Ogre::Technique* technique = pass->getParent();
        for (unsigned short t = 0; t < material->getNumTechniques(); ++t)
        {
            // The technique's index is found by comparing addresses. Example: unit 1 of pass 0 in
            // technique 2 gives its cubemap name to unit 1 of pass 0 in the copy's technique 2; a
            // place the copy lacks is skipped.
            if (material->getTechnique(t) != technique || t >= copy->getNumTechniques())
                continue;
            Ogre::Technique* copyTechnique = copy->getTechnique(t);
            const unsigned short p = pass->getIndex();
            const unsigned short u = pass->getTextureUnitStateIndex(unit);
            if (p < copyTechnique->getNumPasses() && u < copyTechnique->getPass(p)->getNumTextureUnitStates())
                target.cubemapNames[copyTechnique->getPass(p)->getTextureUnitState(u)] = entry.second;
        }
    }
    return copy;
}

// Records the name only and leaves the unit's texture alone. A unit that belongs to no material is
// ignored.
void MaterialExtensions::setTextureUnitCubemapName(const Ogre::TextureUnitState* unit, const Ogre::String& cubemapName)
{
    const Ogre::Material* material = materialOf(unit);
    if (!material)
        return;
    if (cubemapName.empty())
    {
        // Looked up with find, so clearing a name does not create an empty record.
        auto it = materialRecords.find(material->getName());
        if (it != materialRecords.end())
            it->second.cubemapNames.erase(unit);
        return;
    }
    materialRecords[material->getName()].cubemapNames[unit] = cubemapName;
}

Ogre::String MaterialExtensions::getTextureUnitCubemapName(const Ogre::TextureUnitState* unit)
{
    const Ogre::Material* material = materialOf(unit);
    auto record = material ? materialRecords.find(material->getName()) : materialRecords.end();
    if (record == materialRecords.end())
        return Ogre::String();
    auto it = record->second.cubemapNames.find(unit);
    return it != record->second.cubemapNames.end() ? it->second : Ogre::String();
}

// The material is passed in because the unit may already be destroyed, so its parents cannot be
// asked; its address serves only as a key.
void MaterialExtensions::forgetTextureUnit(const Ogre::Material* material, const Ogre::TextureUnitState* unit)
{
    auto record = material ? materialRecords.find(material->getName()) : materialRecords.end();
    if (record != materialRecords.end())
        record->second.cubemapNames.erase(unit);
}

void MaterialExtensions::setDefinesVariant(const Ogre::String& programName, bool isVariant)
{
    if (isVariant)
        definesVariants.insert(programName);
    else
        definesVariants.erase(programName);
}

bool MaterialExtensions::isDefinesVariant(const Ogre::String& programName)
{
    return definesVariants.count(programName) != 0;
}

// The load listener stays on the material but finds no parameters to apply until new ones are set.
// Define lists are not affected, as they belong to the passes.
void MaterialExtensions::forgetMaterial(const Ogre::String& materialName)
{
    materialRecords.erase(materialName);
}

void MaterialExtensions::install()
{
    // Keeps a repeated call from registering the listener twice.
    if (installed)
        return;
    Ogre::ResourceGroupManager::getSingleton().addResourceGroupListener(&removalListener);
    installed = true;
}

void MaterialExtensions::uninstall()
{
    if (!installed)
        return;
    // OGRE may already be shut down here, so the manager is asked for by pointer; the tables are
    // emptied either way.
    if (Ogre::ResourceGroupManager* groups = Ogre::ResourceGroupManager::getSingletonPtr())
        groups->removeResourceGroupListener(&removalListener);
    materialRecords.clear();
    definesVariants.clear();
    installed = false;
}

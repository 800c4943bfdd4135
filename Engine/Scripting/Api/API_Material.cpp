/*
 * Lets scripts find materials, switch them between forward and deferred, edit their passes and
 * read or write named shader parameters. A call first resolves the managed wrapper to its
 * Ogre::Material; pass calls then go on to the first technique. Parameter calls go through
 * readParameter, readParameterInto or writeParameter, which do the guarding and null checks, while
 * a small lambda picks the one member of the ProgramSharedParameter record that fits the type. The
 * records themselves live in MaterialExtensions, keyed by material and name.
 */
#include "Engine/Scripting/Api/API_Material.h"

#include "Engine/OgreExtensions/MaterialExtensions.h"
#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"

#include <OgreGpuProgramParams.h>
#include <OgreMaterialManager.h>
#include <OgreTechnique.h>

namespace
{
// The static_cast makes no check at run time, so self has to be the wrapper of a material and not
// of some other asset.
Ogre::Material* materialOf(MonoObject* self, const char* callName)
{
    return static_cast<Ogre::Material*>(API::assetOf(self, callName));
}

// Null means either no material or a material without techniques; callers treat both the same way.
Ogre::Technique* firstTechnique(MonoObject* self, const char* callName)
{
    Ogre::Material* material = materialOf(self, callName);
    return material && material->getNumTechniques() > 0 ? material->getTechnique(0) : nullptr;
}

// The wrapper's own link, which the passes it hands out keep.
intptr_t linkOf(MonoObject* self)
{
    // The link is passed on as the number stored in the wrapper's field, not resolved to a
    // material; it is 0 without a runtime or a wrapper.
    ScriptRuntime* runtime = engine.scriptRuntime;
    return runtime && self ? intptr_t(ManagedTwin::getAddress(self, runtime->assetPtrField)) : 0;
}

// A null technique fails too, so a caller may use the technique once this returns true. With two
// passes, 0 and 1 are accepted while 2 and -1 are refused.
bool isPassIndex(const Ogre::Technique* technique, int index)
{
    return technique && index >= 0 && size_t(index) < technique->getNumPasses();
}

// The material's record of that name; a name it does not hold reads as all zeros (the store's placeholder keeps
// identity matrices, which a script never set).
ProgramSharedParameter parameterOf(Ogre::Material& material, MonoString* name)
{
    const std::string key = API::toEngineText(name);
    // Asked first so that a missing name gets the zero record below and not the store's
    // placeholder.
    if (MaterialExtensions::hasProgramSharedParameter(&material, key))
        return MaterialExtensions::getProgramSharedParameter(&material, key);
    ProgramSharedParameter zero;
    zero.name = key;
    zero.mat3Value = Ogre::Matrix3::ZERO;
    zero.mat4Value = Ogre::Matrix4::ZERO;
    return zero;
}

// The neutral value serves both as the guard's fallback and as the answer without a material. It
// also fixes the result type: 0 makes an int read and 0.0f a float read. The record's type is not
// compared with the getter's, so a getter simply returns its own member of whatever record has
// that name.
template <class Result, class Read>
Result readParameter(const char* callName, MonoObject* self, MonoString* name, Result neutral, Read&& read)
{
    return API::guarded(callName, neutral, [&] {
        Ogre::Material* material = materialOf(self, callName);
        return material ? read(parameterOf(*material, name)) : neutral;
    });
}

// For values that go back through a pointer. Here out is only tested for null; the lambda does the
// writing through its own typed pointer. Without a material nothing is written, but with a
// material that lacks the name the zeros of parameterOf are.
template <class Read> void readParameterInto(const char* callName, MonoObject* self, MonoString* name,
                                             const void* out, Read&& read)
{
    API::guarded(callName, [&] {
        if (Ogre::Material* material = materialOf(self, callName); material && out)
            read(parameterOf(*material, name));
    });
}

// Every other member keeps the record's defaults: zeros, and identity matrices.
template <class Fill>
void writeParameter(const char* callName, MonoObject* self, MonoString* name, ProgramSharedParameterType type,
                    const void* in, Fill&& fill)
{
    API::guarded(callName, [&] {
        Ogre::Material* material = materialOf(self, callName);
        // The pointer in is only tested, never read, here. The test has to come before fill,
        // because the fill lambdas of the vector and matrix setters dereference the script's
        // pointer without a check of their own.
        if (!material || !in)
            return;
        // A fresh record is built instead of editing the stored one, so no member of an earlier
        // value under this name is carried into it.
        ProgramSharedParameter parameter;
        parameter.name = API::toEngineText(name);
        parameter.type = type;
        fill(parameter);
        MaterialExtensions::setProgramSharedParameter(material, parameter);
    });
}

// The position of the type's entry in OGRE's auto-constant dictionary; 0 when it lists no such type.
int32_t autoConstantPosition(int autoConstantType)
{
    // The first matching entry wins. If the type is found at index 5, the result is 5; a result of
    // 0 can mean the first entry as well as no match.
    for (size_t i = 0; i < Ogre::GpuProgramParameters::getNumAutoConstantDefinitions(); ++i)
    {
        const auto* definition = Ogre::GpuProgramParameters::getAutoConstantDefinition(i);
        if (definition && int(definition->acType) == autoConstantType)
            return int32_t(i);
    }
    return 0;
}
}

std::vector<InternalCall> API_Material::calls()
{
    return {
        {".ctor", &InternalCalls::ignoreConstructor},
        {"INTERNAL_find", &INTERNAL_find},
        {"get_name", &get_name},
        {"INTERNAL_getRenderingType", &INTERNAL_getRenderingType},
        {"INTERNAL_setRenderingType", &INTERNAL_setRenderingType},
        {"get_passCount", &get_passCount},
        {"INTERNAL_getPass", &INTERNAL_getPass},
        {"INTERNAL_addPass", &INTERNAL_addPass},
        {"INTERNAL_removePass", &INTERNAL_removePass},
        {"INTERNAL_getParameterInt", &INTERNAL_getParameterInt},
        {"INTERNAL_getParameterFloat", &INTERNAL_getParameterFloat},
        {"INTERNAL_getParameterVec2", &INTERNAL_getParameterVec2},
        {"INTERNAL_getParameterVec3", &INTERNAL_getParameterVec3},
        {"INTERNAL_getParameterVec4", &INTERNAL_getParameterVec4},
        {"INTERNAL_getParameterMat3", &INTERNAL_getParameterMat3},
        {"INTERNAL_getParameterMat4", &INTERNAL_getParameterMat4},
        {"INTERNAL_getParameterAuto", &INTERNAL_getParameterAuto},
        {"INTERNAL_setParameterInt", &INTERNAL_setParameterInt},
        {"INTERNAL_setParameterFloat", &INTERNAL_setParameterFloat},
        {"INTERNAL_setParameterVec2", &INTERNAL_setParameterVec2},
        {"INTERNAL_setParameterVec3", &INTERNAL_setParameterVec3},
        {"INTERNAL_setParameterVec4", &INTERNAL_setParameterVec4},
        {"INTERNAL_setParameterMat3", &INTERNAL_setParameterMat3},
        {"INTERNAL_setParameterMat4", &INTERNAL_setParameterMat4},
        {"INTERNAL_setParameterAuto", &INTERNAL_setParameterAuto},
    };
}

MonoObject* API_Material::INTERNAL_find(MonoString* name)
{
    return API::guarded("Material::INTERNAL_find", static_cast<MonoObject*>(nullptr), [&]() -> MonoObject* {
        const std::string materialName = API::toEngineText(name);
        // The runtime is checked here because the wrapper's class is taken from it below.
        if (materialName.empty() || !engine.scriptRuntime)
            return nullptr;
        // The lookup names the resource group "Assets"; when it finds nothing, the script gets
        // null.
        const Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().getByName(materialName, "Assets");
        return material ? API::newAsset(engine.scriptRuntime->materialClass, material) : nullptr;
    });
}

MonoString* API_Material::get_name(MonoObject* self)
{
    // The same name goes to the guard and to the wrapper lookup. Being static, it can be used in
    // the lambda whatever the capture list says.
    static const char* const callName = "Material::get_name";
    return API::guarded(callName, static_cast<MonoString*>(nullptr), [&]() -> MonoString* {
        Ogre::Material* material = materialOf(self, callName);
        return material ? API::toManagedText(material->getName()) : nullptr;
    });
}

int API_Material::INTERNAL_getRenderingType(MonoObject* self)
{
    static const char* const callName = "Material::INTERNAL_getRenderingType";
    return API::guarded(callName, 0, [&] {
        Ogre::Technique* technique = firstTechnique(self, callName);
        // The comparison is exact, so a technique with an empty or custom name gives 1; only a
        // missing technique or the name "Forward" gives 0.
        return technique && technique->getName() != "Forward" ? 1 : 0;
    });
}

void API_Material::INTERNAL_setRenderingType(MonoObject* self, int type)
{
    static const char* const callName = "Material::INTERNAL_setRenderingType";
    API::guarded(callName, [&] {
        Ogre::Material* material = materialOf(self, callName);
        if (!material)
            return;
        // Every technique is changed, although the getter looks at the first one only. Any
        // non-zero type means deferred, so setting 2 reads back as 1.
        for (Ogre::Technique* technique : material->getTechniques())
        {
            technique->setName(type != 0 ? "Deferred" : "Forward");
            // OGRE chooses techniques by scheme, while INTERNAL_getRenderingType goes by the
            // technique's name, so both must be set together. The forward scheme is OGRE's default
            // one and is not called "Forward".
            technique->setSchemeName(type != 0 ? "Deferred" : Ogre::MaterialManager::DEFAULT_SCHEME_NAME);
        }
    });
}

int API_Material::get_passCount(MonoObject* self)
{
    static const char* const callName = "Material::get_passCount";
    return API::guarded(callName, 0, [&] {
        Ogre::Technique* technique = firstTechnique(self, callName);
        return technique ? int(technique->getNumPasses()) : 0;
    });
}

MonoObject* API_Material::INTERNAL_getPass(MonoObject* self, int index)
{
    static const char* const callName = "Material::INTERNAL_getPass";
    return API::guarded(callName, static_cast<MonoObject*>(nullptr), [&]() -> MonoObject* {
        Ogre::Technique* technique = firstTechnique(self, callName);
        // isPassIndex has already ruled out a null technique and a negative index, so the
        // dereference and the unsigned conversion hold. The pass wrapper also receives the
        // material's link.
        return isPassIndex(technique, index) ? API::newPass(linkOf(self), technique->getPass(unsigned(index)))
                                             : nullptr;
    });
}

MonoObject* API_Material::INTERNAL_addPass(MonoObject* self)
{
    static const char* const callName = "Material::INTERNAL_addPass";
    return API::guarded(callName, static_cast<MonoObject*>(nullptr), [&]() -> MonoObject* {
        Ogre::Technique* technique = firstTechnique(self, callName);
        // OGRE appends the new pass, so its index is the former pass count: with two passes it
        // becomes index 2.
        return technique ? API::newPass(linkOf(self), technique->createPass()) : nullptr;
    });
}

void API_Material::INTERNAL_removePass(MonoObject* self, int index)
{
    static const char* const callName = "Material::INTERNAL_removePass";
    API::guarded(callName, [&] {
        Ogre::Technique* technique = firstTechnique(self, callName);
        // Later passes move down by one: after removing 1 out of 0, 1 and 2, the former pass 2 is
        // found at 1. An index out of range is ignored.
        if (isPassIndex(technique, index))
            technique->removePass(unsigned(index));
    });
}

int API_Material::INTERNAL_getParameterInt(MonoObject* self, MonoString* name)
{
    // The cast to int makes the lambda's type match the neutral 0.
    return readParameter("Material::INTERNAL_getParameterInt", self, name, 0,
                         [](const ProgramSharedParameter& p) { return int(p.intValue); });
}

float API_Material::INTERNAL_getParameterFloat(MonoObject* self, MonoString* name)
{
    return readParameter("Material::INTERNAL_getParameterFloat", self, name, 0.0f,
                         [](const ProgramSharedParameter& p) { return p.floatValue; });
}

void API_Material::INTERNAL_getParameterVec2(MonoObject* self, MonoString* name, API::Vector2* value)
{
    readParameterInto("Material::INTERNAL_getParameterVec2", self, name, value, [&](const ProgramSharedParameter& p) {
        *value = API::Vector2{p.vec2Value.x, p.vec2Value.y};
    });
}

void API_Material::INTERNAL_getParameterVec3(MonoObject* self, MonoString* name, API::Vector3* value)
{
    readParameterInto("Material::INTERNAL_getParameterVec3", self, name, value,
                      [&](const ProgramSharedParameter& p) { *value = API::fromOgre(p.vec3Value); });
}

// The caller's buffer must have room for four floats, written in the order x, y, z, w.
void API_Material::INTERNAL_getParameterVec4(MonoObject* self, MonoString* name, float* value)
{
    readParameterInto("Material::INTERNAL_getParameterVec4", self, name, value, [&](const ProgramSharedParameter& p) {
        for (int i = 0; i < 4; ++i)
            value[i] = p.vec4Value[size_t(i)];
    });
}

// Needs room for nine floats. Column by column means that row 0, column 1 is at value[3] and row
// 1, column 0 at value[1].
void API_Material::INTERNAL_getParameterMat3(MonoObject* self, MonoString* name, float* value)
{
    readParameterInto("Material::INTERNAL_getParameterMat3", self, name, value,
                      [&](const ProgramSharedParameter& p) { API::toColumns<Ogre::Matrix3, 3>(p.mat3Value, value); });
}

// Needs room for sixteen floats; row 0, column 3, where OGRE keeps the x translation, is at
// value[12].
void API_Material::INTERNAL_getParameterMat4(MonoObject* self, MonoString* name, float* value)
{
    readParameterInto("Material::INTERNAL_getParameterMat4", self, name, value,
                      [&](const ProgramSharedParameter& p) { API::toColumns<Ogre::Matrix4, 4>(p.mat4Value, value); });
}

int API_Material::INTERNAL_getParameterAuto(MonoObject* self, MonoString* name)
{
    return readParameter("Material::INTERNAL_getParameterAuto", self, name, 0, [](const ProgramSharedParameter& p) {
        // The auto constant shares intValue with plain int parameters, so the number found may be
        // no dictionary position at all. A stored -1, for example, reads as 0.
        const bool listed = p.intValue >= 0 && size_t(p.intValue) < Ogre::GpuProgramParameters::getNumAutoConstantDefinitions();
        return listed ? int(p.intValue) : 0;
    });
}

// The address of the by-value argument cannot be null, so for this setter only a missing material
// stops the write.
void API_Material::INTERNAL_setParameterInt(MonoObject* self, MonoString* name, int value)
{
    writeParameter("Material::INTERNAL_setParameterInt", self, name, ProgramSharedParameterType::Int, &value,
                   [&](ProgramSharedParameter& p) { p.intValue = value; });
}

void API_Material::INTERNAL_setParameterFloat(MonoObject* self, MonoString* name, float value)
{
    writeParameter("Material::INTERNAL_setParameterFloat", self, name, ProgramSharedParameterType::Float, &value,
                   [&](ProgramSharedParameter& p) { p.floatValue = value; });
}

void API_Material::INTERNAL_setParameterVec2(MonoObject* self, MonoString* name, API::Vector2* value)
{
    writeParameter("Material::INTERNAL_setParameterVec2", self, name, ProgramSharedParameterType::Vec2, value,
                   [&](ProgramSharedParameter& p) { p.vec2Value = Ogre::Vector2(value->x, value->y); });
}

void API_Material::INTERNAL_setParameterVec3(MonoObject* self, MonoString* name, API::Vector3* value)
{
    writeParameter("Material::INTERNAL_setParameterVec3", self, name, ProgramSharedParameterType::Vec3, value,
                   [&](ProgramSharedParameter& p) { p.vec3Value = API::toOgre(*value); });
}

// Reads four floats from the caller's buffer, in the same order as the getter writes them.
void API_Material::INTERNAL_setParameterVec4(MonoObject* self, MonoString* name, float* value)
{
    writeParameter("Material::INTERNAL_setParameterVec4", self, name, ProgramSharedParameterType::Vec4, value,
                   [&](ProgramSharedParameter& p) { p.vec4Value = Ogre::Vector4(value[0], value[1], value[2], value[3]); });
}

// Takes the same column order that INTERNAL_getParameterMat3 gives, so a matrix read from one
// material can be set on another unchanged.
void API_Material::INTERNAL_setParameterMat3(MonoObject* self, MonoString* name, float* value)
{
    writeParameter("Material::INTERNAL_setParameterMat3", self, name, ProgramSharedParameterType::Mat3, value,
                   [&](ProgramSharedParameter& p) { API::fromColumns<Ogre::Matrix3, 3>(value, p.mat3Value); });
}

void API_Material::INTERNAL_setParameterMat4(MonoObject* self, MonoString* name, float* value)
{
    writeParameter("Material::INTERNAL_setParameterMat4", self, name, ProgramSharedParameterType::Mat4, value,
                   [&](ProgramSharedParameter& p) { API::fromColumns<Ogre::Matrix4, 4>(value, p.mat4Value); });
}

// Takes a type but stores a position, so set and get do not mirror each other: if type 7 is listed
// at position 4, setting 7 reads back as 4.
void API_Material::INTERNAL_setParameterAuto(MonoObject* self, MonoString* name, int autoConstantType)
{
    writeParameter("Material::INTERNAL_setParameterAuto", self, name, ProgramSharedParameterType::Auto,
                   &autoConstantType,
                   [&](ProgramSharedParameter& p) { p.intValue = autoConstantPosition(autoConstantType); });
}

/*
 * Implements the helpers that the scripting tests share: copying compiled assemblies into place,
 * finding test classes and reading values from them. The lookups go through the host's main image,
 * so they answer for the game assembly loaded at that moment. The integer readers return -1 when
 * the class or member is not found.
 */
#include "ScriptingTestSupport.h"

#include "Support/TempFolder.h"

#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>

#include <fstream>
#include <iterator>

std::string readBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::string placeCompiledAssemblies(const TempFolder& folder, const std::string& relativeFolder,
                                    const std::string& gameAssemblyFile)
{
    folder.writeFile(relativeFolder + "OrvikEngine.dll", readBytes(engineAssemblyFile()));
    return folder.writeFile(relativeFolder + "MainAssembly.dll", readBytes(gameAssemblyFile));
}

MonoClass* testScriptClass(const ScriptRuntime& runtime, const char* name)
{
    if (!runtime.mainImage)
        return nullptr;
    const std::string fullName = name;
    // Splits at the last dot, as namespaces may contain dots themselves: "Game.Levels.Door"
    // becomes "Game.Levels" and "Door".
    const size_t dot = fullName.rfind('.');
    if (dot == std::string::npos)
        return mono_class_from_name(runtime.mainImage, "", name);
    return mono_class_from_name(runtime.mainImage, fullName.substr(0, dot).c_str(), fullName.substr(dot + 1).c_str());
}

int staticIntField(const ScriptRuntime& runtime, const char* className, const char* fieldName)
{
    MonoClass* owner = testScriptClass(runtime, className);
    if (!owner)
        return -1;
    MonoClassField* field = mono_class_get_field_from_name(owner, fieldName);
    if (!field)
        return -1;
    int value = -1;
    // Static fields exist once per domain, so the vtable is fetched for the host's current domain;
    // after a reload the counters are different ones.
    mono_field_static_get_value(mono_class_vtable(runtime.domain, owner), field, &value);
    return value;
}

void collectGarbage()
{
    mono_gc_collect(mono_gc_max_generation());
}

int staticIntMethod(const ScriptRuntime& runtime, const char* className, const char* methodName)
{
    MonoClass* owner = testScriptClass(runtime, className);
    MonoMethod* method = owner ? mono_class_get_method_from_name(owner, methodName, 0) : nullptr;
    if (!method)
        return -1;
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, nullptr, &exception);
    // The int comes back boxed. Unboxing yields a pointer into the managed object, so the value is
    // copied out at once.
    return exception || !result ? -1 : *static_cast<int*>(mono_object_unbox(result));
}

/*
 * Starts an engine on a temporary project and gives the tests their ways into the managed test
 * scripts. The text helpers probe, probeComponent and callStatic go through invoke and turn its
 * outcome into a string, so a missing method or an exception shows up as a readable mismatch in
 * the comparison. Scripts placed with addScript are driven by update() instead. Everything relies
 * on SetUp having loaded the scripts and set runtime.
 */
#include "ApiIoCallsSupport.h"

#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scripting/ManagedCalls.h"

#include <OgreSceneManager.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

void ScriptApiEngine::SetUp()
{
    // The assembly has to be in the project before loadScripts looks for it.
    project.writeFile("Project/bin/Debug/MainAssembly.dll", readBytes(ORVIK_IO_SCRIPTS_ASSEMBLY));
    ASSERT_TRUE(host.start()) << host.error;
    // Connected before the scripts load, so lines logged while loading land in the console too;
    // the clear at the end drops them, and each test starts with none.
    engine.scriptRuntime->logSink = [this](int type, const std::string& text) { console.emplace_back(type, text); };
    host.loadScripts();
    runtime = engine.scriptRuntime;
    ASSERT_TRUE(runtime->isLoaded());
    ASSERT_NE(runtime->findScriptClass("InputReader"), nullptr) << "the test scripts lack IoScripts.cs";
    console.clear();
}

void ScriptApiEngine::TearDown()
{
    engine.currentScenePath.clear();
    engine.runMode = Engine::EditorMode;
}

MonoObject* ScriptApiEngine::invoke(const char* className, const char* method, MonoObject* first,
                                    std::initializer_list<std::string> arguments, std::string& failure)
{
    MonoClass* owner = testScriptClass(*runtime, className);
    // Mono finds the method by name and parameter count, so the object counts as one: a twin and
    // one text look for a method with two parameters. Overloads with equal counts are not told
    // apart.
    const int count = int(arguments.size()) + (first ? 1 : 0);
    MonoMethod* target = owner ? mono_class_get_method_from_name(owner, method, count) : nullptr;
    if (!target)
    {
        failure = std::string("<no ") + className + "." + method + ">";
        return nullptr;
    }
    std::vector<void*> values;
    if (first)
        values.push_back(first);
    for (const std::string& argument : arguments)
        values.push_back(mono_string_new(runtime->domain, argument.c_str()));
    // With a place to put it, Mono hands a thrown exception back here instead of leaving it
    // unhandled.
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(target, nullptr, values.empty() ? nullptr : values.data(), &exception);
    if (exception)
        failure = "<exception: " + ManagedCalls::exceptionSummary(exception) + ">";
    return exception ? nullptr : result;
}

namespace
{
std::string textOf(MonoObject* result, const std::string& failure)
{
    // An empty failure means success, so callers pass invoke a fresh string. The cast is
    // unchecked: the method called has to return a string.
    return failure.empty() ? ManagedCalls::toUtf8(reinterpret_cast<MonoString*>(result)) : failure;
}
}

std::string ScriptApiEngine::probe(const char* method, std::initializer_list<std::string> arguments)
{
    std::string failure;
    MonoObject* result = invoke("Io.Probes", method, nullptr, arguments, failure);
    return textOf(result, failure);
}

std::string ScriptApiEngine::probeComponent(const char* method, MonoObject* twin,
                                            std::initializer_list<std::string> arguments)
{
    // A null twin would not be counted by invoke, which would then look for a method with one
    // parameter fewer and report a misleading name.
    if (!twin)
        return "<no twin>";
    std::string failure;
    MonoObject* result = invoke("Io.ComponentProbes", method, twin, arguments, failure);
    return textOf(result, failure);
}

std::string ScriptApiEngine::callStatic(const char* className, const char* method)
{
    std::string failure;
    MonoObject* result = invoke(className, method, nullptr, {}, failure);
    return textOf(result, failure);
}

void ScriptApiEngine::shareTwin(const std::string& name, MonoObject* twin)
{
    MonoClass* twins = testScriptClass(*runtime, "Io.Twins");
    MonoMethod* put = twins ? mono_class_get_method_from_name(twins, "Put", 2) : nullptr;
    // A failed assertion leaves only this helper; the calling test carries on.
    ASSERT_NE(put, nullptr);
    ASSERT_NE(twin, nullptr) << name << " has no twin";
    void* values[] = {mono_string_new(runtime->domain, name.c_str()), twin};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(put, nullptr, values, &exception);
    ASSERT_EQ(exception, nullptr);
}

ScriptInstance* ScriptApiEngine::addScript(Ogre::SceneNode* owner, const std::string& className,
                                           const std::vector<std::pair<std::string, std::string>>& fields)
{
    auto* instance = new ScriptInstance(owner);
    instance->className = className;
    instance->scriptClass = runtime->findScriptClass(className);
    // The constructor runs before any field value is applied, so a script cannot see its fields
    // there. The values need an existing object and follow in applyScriptFields.
    instance->createInstance();
    for (const auto& [name, value] : fields)
    {
        ScriptFieldInfo& field = instance->savedFields[name];
        field.name = name;
        field.typeName = "System.String";
        field.value.stringValue = value;
    }
    runtime->applyScriptFields(instance);
    // The node's list now holds the instance, so callers must not delete the pointer they get
    // back.
    asGameObject(owner)->scriptInstances.push_back(instance);
    return instance;
}

Ogre::SceneNode* ScriptApiEngine::addNode(const std::string& name)
{
    return engine.sceneManager->getRootSceneNode()->createChildSceneNode(name);
}

std::string ScriptApiEngine::takeConsole(int type)
{
    // An empty message still adds its line end: "a" followed by "" reads as "a\n\n".
    std::string text;
    for (const auto& [lineType, line] : console)
        if (lineType == type)
            text += line + "\n";
    console.clear();
    return text;
}

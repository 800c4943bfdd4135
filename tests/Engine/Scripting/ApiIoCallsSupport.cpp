#include "ApiIoCallsSupport.h"

#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scripting/ManagedCalls.h"

#include <OgreSceneManager.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

void ScriptApiEngine::SetUp()
{
    project.writeFile("Project/bin/Debug/MainAssembly.dll", readBytes(ORVIK_IO_SCRIPTS_ASSEMBLY));
    ASSERT_TRUE(host.start()) << host.error;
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

std::string ScriptApiEngine::probe(const char* method, std::initializer_list<std::string> arguments)
{
    MonoClass* probes = testScriptClass(*runtime, "Io.Probes");
    if (!probes)
        return "<no Io.Probes>";
    MonoMethod* target = mono_class_get_method_from_name(probes, method, int(arguments.size()));
    if (!target)
        return std::string("<no Io.Probes.") + method + ">";
    std::vector<void*> values;
    for (const std::string& argument : arguments)
        values.push_back(mono_string_new(runtime->domain, argument.c_str()));
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(target, nullptr, values.empty() ? nullptr : values.data(), &exception);
    if (exception)
        return "<exception: " + ManagedCalls::exceptionSummary(exception) + ">";
    return ManagedCalls::toUtf8(reinterpret_cast<MonoString*>(result));
}

std::string ScriptApiEngine::callStatic(const char* className, const char* method)
{
    MonoClass* owner = testScriptClass(*runtime, className);
    MonoMethod* target = owner ? mono_class_get_method_from_name(owner, method, 0) : nullptr;
    if (!target)
        return std::string("<no ") + className + "." + method + ">";
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(target, nullptr, nullptr, &exception);
    if (exception)
        return "<exception: " + ManagedCalls::exceptionSummary(exception) + ">";
    return ManagedCalls::toUtf8(reinterpret_cast<MonoString*>(result));
}

ScriptInstance* ScriptApiEngine::addScript(Ogre::SceneNode* owner, const std::string& className,
                                           const std::vector<std::pair<std::string, std::string>>& fields)
{
    auto* instance = new ScriptInstance(owner);
    instance->className = className;
    instance->scriptClass = runtime->findScriptClass(className);
    instance->createInstance();
    for (const auto& [name, value] : fields)
    {
        ScriptFieldInfo& field = instance->savedFields[name];
        field.name = name;
        field.typeName = "System.String";
        field.value.stringValue = value;
    }
    runtime->applyScriptFields(instance);
    asGameObject(owner)->scriptInstances.push_back(instance);
    return instance;
}

Ogre::SceneNode* ScriptApiEngine::addNode(const std::string& name)
{
    return engine.sceneManager->getRootSceneNode()->createChildSceneNode(name);
}

std::string ScriptApiEngine::takeConsole(int type)
{
    std::string text;
    for (const auto& [lineType, line] : console)
        if (lineType == type)
            text += line + "\n";
    console.clear();
    return text;
}

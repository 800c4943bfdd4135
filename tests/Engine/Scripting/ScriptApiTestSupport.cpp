/*
 * Sets up the project, engine and script runtime that the script API tests share, and carries
 * their calls into managed code. SetUp puts the test assembly in place, starts the host and loads
 * the scripts; node() and script() then build the scene. callStatic() and callOn() look a method
 * up with findMethod() and invoke it through Mono, turning a missing method or a managed exception
 * into a test failure. Their boxed results go through text() and the as... helpers, which accept
 * null.
 */
#include "ScriptApiTestSupport.h"

#include "Engine/Scripting/ManagedCalls.h"

#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>

void ScriptApiTest::SetUp()
{
    // The assembly has to be in the project folder before loadScripts() runs.
    project.writeFile("Project/bin/Debug/MainAssembly.dll", readBytes(testScriptsFile()));
    ASSERT_TRUE(host.start()) << host.error;
    host.loadScripts();
    runtime = engine.scriptRuntime;
    ASSERT_TRUE(runtime->isLoaded());
    // The recorder is attached after loading, so a test's log starts without lines from the load.
    runtime->logSink = log.sink();
    root = engine.sceneManager->getRootSceneNode();
    engine.currentScenePath = project.path() + "Assets/Open.scene";
}

void ScriptApiTest::TearDown()
{
    engine.currentScenePath.clear();
    engine.runMode = Engine::EditorMode;
}

GameObject* ScriptApiTest::node(const std::string& name, Ogre::SceneNode* parent)
{
    return asGameObject((parent ? parent : root)->createChildSceneNode(name));
}

ScriptInstance* ScriptApiTest::script(Ogre::SceneNode* owner, const std::string& className)
{
    auto* instance = new ScriptInstance(owner);
    instance->className = className;
    instance->scriptClass = runtime->findScriptClass(className);
    EXPECT_NE(instance->scriptClass, nullptr) << className;
    instance->createInstance();
    asGameObject(owner)->scriptInstances.push_back(instance);
    return instance;
}

namespace
{
MonoMethod* findMethod(MonoClass* owner, const char* name, int count)
{
    // Mono's lookup covers one class only, so the loop climbs the bases. The most derived match
    // wins, and overloads with the same argument count are not told apart.
    for (MonoClass* at = owner; at; at = mono_class_get_parent(at))
        if (MonoMethod* method = mono_class_get_method_from_name(at, name, count))
            return method;
    return nullptr;
}
}

MonoObject* ScriptApiTest::callStatic(const char* className, const char* method, std::vector<void*> arguments)
{
    MonoClass* owner = testScriptClass(*runtime, className);
    if (!owner)
    {
        ADD_FAILURE() << "no test script class " << className;
        return nullptr;
    }
    MonoMethod* found = findMethod(owner, method, int(arguments.size()));
    if (!found)
    {
        ADD_FAILURE() << "no method " << className << "." << method;
        return nullptr;
    }
    MonoObject* exception = nullptr;
    // Mono expects a pointer to the data for a value type and the object itself for a reference
    // type. Given somewhere to store the exception, it returns normally after a throw.
    MonoObject* result = mono_runtime_invoke(found, nullptr, arguments.empty() ? nullptr : arguments.data(), &exception);
    if (exception)
        ADD_FAILURE() << className << "." << method << ": " << ManagedCalls::describeException(exception);
    return result;
}

MonoObject* ScriptApiTest::callOn(MonoObject* object, const char* method, std::vector<void*> arguments)
{
    // A null object is reported as a missing method and never reaches mono_object_get_class.
    MonoMethod* found = object ? findMethod(mono_object_get_class(object), method, int(arguments.size())) : nullptr;
    if (!found)
    {
        ADD_FAILURE() << "no method " << method;
        return nullptr;
    }
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(found, object, arguments.empty() ? nullptr : arguments.data(), &exception);
    if (exception)
        ADD_FAILURE() << method << ": " << ManagedCalls::describeException(exception);
    return result;
}

std::string ScriptApiTest::text(MonoObject* string)
{
    return string ? ManagedCalls::toUtf8(reinterpret_cast<MonoString*>(string)) : std::string("<null>");
}

float ScriptApiTest::asFloat(MonoObject* boxed)
{
    // An unlikely number stands for null, so a failed call does not pass for a real 0.
    return boxed ? *static_cast<float*>(mono_object_unbox(boxed)) : -12345.0f;
}

int ScriptApiTest::asInt(MonoObject* boxed)
{
    return boxed ? *static_cast<int*>(mono_object_unbox(boxed)) : -12345;
}

bool ScriptApiTest::asBool(MonoObject* boxed)
{
    // A managed bool is one byte; null reads as false.
    return boxed && *static_cast<unsigned char*>(mono_object_unbox(boxed)) != 0;
}

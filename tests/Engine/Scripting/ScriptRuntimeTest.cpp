#include "ScriptingTestSupport.h"

#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Scripting/ScriptRuntime.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstddef>

namespace
{
MonoObject* newTestObject(ScriptRuntime& runtime, const char* className)
{
    MonoClass* managedClass = testScriptClass(runtime, className);
    if (!managedClass)
        return nullptr;
    MonoObject* object = mono_object_new(runtime.domain, managedClass);
    mono_runtime_object_init(object);
    return object;
}

int intField(MonoObject* object, const char* name)
{
    int value = -1;
    mono_field_get_value(object, mono_class_get_field_from_name(mono_object_get_class(object), name), &value);
    return value;
}
}

TEST(ScriptRuntime, StartsTheJitWithDebiansMonoFolders)
{
    LogRecorder log;
    auto runtime = makeRuntime(log);
    ASSERT_TRUE(runtime->isStarted()) << log.all();
    EXPECT_FALSE(runtime->isLoaded());
    EXPECT_NE(runtime->domain, nullptr);
    EXPECT_EQ(runtime->domain, mono_get_root_domain());
    EXPECT_EQ(runtime->monoPath, "/usr/");
    EXPECT_EQ(runtime->assemblyFolder(), "/usr/lib");
    EXPECT_EQ(runtime->configFolder(), "/etc");
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST(ScriptRuntime, TheEngineAssemblyDefaultsToTheProgramFolder)
{
    LogRecorder log;
    ScriptRuntime runtime("/usr/", testScriptsFile(), log.sink());
    const std::string suffix = "/OrvikEngine.dll";
    ASSERT_GE(runtime.engineAssemblyPath.size(), suffix.size());
    EXPECT_EQ(runtime.engineAssemblyPath.substr(runtime.engineAssemblyPath.size() - suffix.size()), suffix);
    EXPECT_EQ(runtime.engineAssemblyPath.front(), '/');
}

TEST(ScriptRuntime, AnInvalidMonoPrefixFallsBackToUsrWithAWarning)
{
    LogRecorder log;
    auto runtime = makeRuntime(log, testScriptsFile(), "/no/such/mono/");
    EXPECT_TRUE(runtime->isStarted());
    EXPECT_EQ(runtime->monoPath, "/usr/");
    EXPECT_EQ(runtime->assemblyFolder(), "/usr/lib");
    EXPECT_TRUE(log.contains("/no/such/mono/ holds no Mono installation", ScriptRuntime::LogWarning)) << log.all();
}

TEST(ScriptRuntime, AnEmptyMonoPrefixMeansUsrWithoutAWarning)
{
    LogRecorder log;
    auto runtime = makeRuntime(log, testScriptsFile(), "");
    EXPECT_TRUE(runtime->isStarted());
    EXPECT_EQ(runtime->monoPath, "/usr/");
    EXPECT_EQ(runtime->configFolder(), "/etc");
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST(ScriptRuntime, LoadResolvesEveryClassAndFieldAndPublishesThem)
{
    LogRecorder log;
    auto runtime = makeRuntime(log);
    ASSERT_TRUE(runtime->loadAssemblies()) << log.all();
    EXPECT_TRUE(log.lines.empty()) << log.all(); // the entry point ran without a complaint
    ASSERT_TRUE(runtime->isLoaded());
    EXPECT_NE(runtime->domain, mono_get_root_domain());
    EXPECT_EQ(mono_domain_get(), runtime->domain);
    EXPECT_STREQ(mono_domain_get_friendly_name(runtime->domain), "Orvik_engine");
    ASSERT_NE(runtime->mainImage, nullptr);
    ASSERT_NE(runtime->engineImage, nullptr);

    struct NamedClass
    {
        MonoClass* managedClass;
        const char* name;
    };
    for (const NamedClass& entry :
         {NamedClass{runtime->monoBehaviourClass, "MonoBehaviour"}, NamedClass{runtime->transformClass, "Transform"},
          NamedClass{runtime->vector2Class, "Vector2"}, NamedClass{runtime->vector3Class, "Vector3"},
          NamedClass{runtime->vector4Class, "Vector4"}, NamedClass{runtime->gameObjectClass, "GameObject"},
          NamedClass{runtime->componentClass, "Component"}, NamedClass{runtime->attachedObjectClass, "AttachedObject"},
          NamedClass{runtime->cameraClass, "Camera"}, NamedClass{runtime->entityClass, "Entity"},
          NamedClass{runtime->subEntityClass, "SubEntity"}})
    {
        ASSERT_NE(entry.managedClass, nullptr) << entry.name;
        EXPECT_STREQ(mono_class_get_name(entry.managedClass), entry.name);
        EXPECT_STREQ(mono_class_get_namespace(entry.managedClass), "OrvikEngine");
    }

    struct NamedField
    {
        MonoClassField* field;
        const char* name;
    };
    for (const NamedField& entry : {NamedField{runtime->monoBehaviourNativePtrField, "native_ptr"},
                                    NamedField{runtime->monoBehaviourScriptPtrField, "script_ptr"},
                                    NamedField{runtime->transformNativePtrField, "native_ptr"},
                                    NamedField{runtime->gameObjectNativePtrField, "native_ptr"},
                                    NamedField{runtime->componentThisPtrField, "this_ptr"},
                                    NamedField{runtime->componentNativePtrField, "native_ptr"},
                                    NamedField{runtime->attachedObjectObjectPtrField, "object_ptr"},
                                    NamedField{runtime->subEntitySubentityPtrField, "subentity_ptr"}})
    {
        ASSERT_NE(entry.field, nullptr) << entry.name;
        EXPECT_STREQ(mono_field_get_name(entry.field), entry.name);
    }
    // MonoBehaviour's native_ptr is the one Component declares.
    EXPECT_EQ(runtime->monoBehaviourNativePtrField, runtime->componentNativePtrField);

    const char* const components = "xyzw";
    MonoClassField* const* vectorFields[] = {runtime->vector2Fields, runtime->vector3Fields, runtime->vector4Fields};
    for (int size = 2; size <= 4; ++size)
        for (int i = 0; i < size; ++i)
        {
            MonoClassField* field = vectorFields[size - 2][i];
            ASSERT_NE(field, nullptr) << "Vector" << size << "." << components[i];
            EXPECT_EQ(mono_field_get_name(field), std::string(1, components[i]));
            // A boxed value type's fields start after the object header; the floats are packed.
            EXPECT_EQ(mono_field_get_offset(field) - mono_field_get_offset(vectorFields[size - 2][0]),
                      static_cast<int>(i * sizeof(float)));
        }

    EXPECT_EQ(scriptDomain, runtime->domain);
    EXPECT_EQ(gameObjectClass, runtime->gameObjectClass);
    EXPECT_EQ(transformClass, runtime->transformClass);
    EXPECT_EQ(entityClass, runtime->entityClass);
    EXPECT_EQ(cameraClass, runtime->cameraClass);
    EXPECT_EQ(subEntityClass, runtime->subEntityClass);
    EXPECT_EQ(monoBehaviourClass, runtime->monoBehaviourClass);
    EXPECT_EQ(componentThisPtrField, runtime->componentThisPtrField);
    EXPECT_EQ(componentNativePtrField, runtime->componentNativePtrField);
    EXPECT_EQ(gameObjectNativePtrField, runtime->gameObjectNativePtrField);
    EXPECT_EQ(transformNativePtrField, runtime->transformNativePtrField);
    EXPECT_EQ(attachedObjectPtrField, runtime->attachedObjectObjectPtrField);
    EXPECT_EQ(subEntityPtrField, runtime->subEntitySubentityPtrField);
    EXPECT_EQ(monoBehaviourNativePtrField, runtime->monoBehaviourNativePtrField);
    EXPECT_EQ(monoBehaviourScriptPtrField, runtime->monoBehaviourScriptPtrField);
}

TEST(ScriptRuntime, AMissingGameAssemblyIsReportedAndTheEngineClassesStillResolve)
{
    LogRecorder log;
    auto runtime = makeRuntime(log, "/no/such/project/Project/bin/Debug/MainAssembly.dll");
    EXPECT_TRUE(runtime->loadAssemblies()) << log.all();
    EXPECT_TRUE(log.contains("no game assembly yet at /no/such/project/Project/bin/Debug/MainAssembly.dll",
                             ScriptRuntime::LogInfo))
        << log.all();
    EXPECT_EQ(log.countOfType(ScriptRuntime::LogError), 0) << log.all();
    EXPECT_EQ(runtime->mainAssembly, nullptr);
    EXPECT_EQ(runtime->mainImage, nullptr);
    EXPECT_TRUE(runtime->isLoaded());
    EXPECT_NE(runtime->gameObjectClass, nullptr);
    EXPECT_NE(runtime->subEntitySubentityPtrField, nullptr);
    EXPECT_EQ(scriptDomain, runtime->domain);
    EXPECT_EQ(gameObjectClass, runtime->gameObjectClass);
}

TEST(ScriptRuntime, AMissingEngineAssemblyIsAnErrorAndPublishesNothing)
{
    LogRecorder log;
    auto runtime = makeRuntime(log);
    runtime->engineAssemblyPath = "/no/such/folder/OrvikEngine.dll";
    EXPECT_FALSE(runtime->loadAssemblies());
    EXPECT_TRUE(log.contains("base assembly open failed: /no/such/folder/OrvikEngine.dll", ScriptRuntime::LogError))
        << log.all();
    EXPECT_FALSE(runtime->isLoaded());
    EXPECT_EQ(runtime->gameObjectClass, nullptr);
    EXPECT_EQ(scriptDomain, nullptr);
    EXPECT_EQ(gameObjectClass, nullptr);
}

TEST(ScriptRuntime, ASecondHostWhileOneRunsIsAClearErrorAndStaysInert)
{
    LogRecorder firstLog;
    auto first = makeRuntime(firstLog);
    ASSERT_TRUE(first->loadAssemblies()) << firstLog.all();
    MonoDomain* published = scriptDomain;

    LogRecorder secondLog;
    auto second = makeRuntime(secondLog);
    EXPECT_FALSE(second->isStarted());
    EXPECT_EQ(second->domain, nullptr);
    EXPECT_TRUE(secondLog.contains("a script host already runs in this process", ScriptRuntime::LogError))
        << secondLog.all();
    EXPECT_FALSE(second->loadAssemblies());
    EXPECT_TRUE(secondLog.contains("the Mono runtime is not running", ScriptRuntime::LogError));
    second->unloadAssemblies();
    second.reset();

    // The first host is untouched by the refused one.
    EXPECT_TRUE(first->isStarted());
    EXPECT_TRUE(first->isLoaded());
    EXPECT_EQ(scriptDomain, published);
    EXPECT_EQ(gameObjectClass, first->gameObjectClass);
}

TEST(ScriptRuntime, AHostMadeAfterThePreviousOneWasDeletedReusesTheJit)
{
    LogRecorder firstLog;
    auto first = makeRuntime(firstLog);
    ASSERT_TRUE(first->loadAssemblies());
    first.reset();
    EXPECT_EQ(scriptDomain, nullptr);
    EXPECT_EQ(gameObjectClass, nullptr);

    LogRecorder secondLog;
    auto second = makeRuntime(secondLog);
    EXPECT_TRUE(second->isStarted()) << secondLog.all();
    EXPECT_EQ(second->domain, mono_get_root_domain());
    EXPECT_TRUE(second->loadAssemblies()) << secondLog.all();
    EXPECT_NE(testScriptClass(*second, "Thrower"), nullptr);
}

TEST(ScriptRuntime, UnloadClearsTheGlobalsAndReloadPublishesAFreshDomain)
{
    LogRecorder log;
    auto runtime = makeRuntime(log);
    ASSERT_TRUE(runtime->loadAssemblies());
    MonoDomain* firstDomain = runtime->domain;
    MonoClass* firstGameObjectClass = runtime->gameObjectClass;

    runtime->unloadAssemblies();
    EXPECT_FALSE(runtime->isLoaded());
    EXPECT_EQ(runtime->domain, mono_get_root_domain());
    EXPECT_EQ(runtime->mainImage, nullptr);
    EXPECT_EQ(runtime->engineImage, nullptr);
    EXPECT_EQ(runtime->gameObjectClass, nullptr);
    EXPECT_EQ(runtime->vector3Fields[2], nullptr);
    EXPECT_EQ(scriptDomain, nullptr);
    EXPECT_EQ(gameObjectClass, nullptr);
    EXPECT_EQ(componentThisPtrField, nullptr);
    EXPECT_EQ(monoBehaviourClass, nullptr);
    runtime->unloadAssemblies(); // a second unload does nothing

    ASSERT_TRUE(runtime->loadAssemblies()) << log.all();
    EXPECT_NE(runtime->domain, firstDomain);
    EXPECT_EQ(scriptDomain, runtime->domain);
    // The engine assembly stayed open, so twins made before the reload keep their class.
    EXPECT_EQ(runtime->gameObjectClass, firstGameObjectClass);
    EXPECT_NE(testScriptClass(*runtime, "Thrower"), nullptr);
}

TEST(ScriptRuntime, LoadingTwiceStartsAFreshDomain)
{
    LogRecorder log;
    auto runtime = makeRuntime(log);
    ASSERT_TRUE(runtime->loadAssemblies());
    MonoDomain* firstDomain = runtime->domain;
    ASSERT_TRUE(runtime->loadAssemblies()) << log.all();
    EXPECT_NE(runtime->domain, firstDomain);
    EXPECT_EQ(scriptDomain, runtime->domain);
}

TEST(ScriptRuntime, CallMethodReportsAManagedExceptionAndSwallowsIt)
{
    LogRecorder log;
    auto runtime = makeRuntime(log);
    ASSERT_TRUE(runtime->loadAssemblies()) << log.all();
    MonoObject* thrower = newTestObject(*runtime, "Thrower");
    ASSERT_NE(thrower, nullptr);

    EXPECT_FALSE(runtime->callMethod(thrower, "Fail", nullptr, ""));
    ASSERT_EQ(log.lines.size(), 1u) << log.all();
    EXPECT_EQ(log.lines[0].first, ScriptRuntime::LogError);
    const std::string& report = log.lines[0].second;
    const std::string head = "Exception: System.InvalidOperationException\nbroken on purpose\nTestScripts\n";
    EXPECT_EQ(report.substr(0, head.size()), head) << report;
    EXPECT_NE(report.find("Thrower.Fail"), std::string::npos) << report; // the stack trace
    EXPECT_EQ(report.back(), '\n');
}

TEST(ScriptRuntime, CallMethodPassesArgumentsByTheSignature)
{
    LogRecorder log;
    auto runtime = makeRuntime(log);
    ASSERT_TRUE(runtime->loadAssemblies());
    MonoObject* thrower = newTestObject(*runtime, "Thrower");
    ASSERT_NE(thrower, nullptr);
    int a = 20, b = 22;
    void* arguments[] = {&a, &b};
    EXPECT_TRUE(runtime->callMethod(thrower, "Add", arguments, "int,int"));
    EXPECT_EQ(intField(thrower, "sum"), 42);
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST(ScriptRuntime, CallMethodSkipsSilentlyWhatTheOwnClassDoesNotDeclare)
{
    LogRecorder log;
    auto runtime = makeRuntime(log);
    ASSERT_TRUE(runtime->loadAssemblies());
    MonoObject* thrower = newTestObject(*runtime, "Thrower");
    MonoObject* derived = newTestObject(*runtime, "DerivedThrower");
    ASSERT_NE(derived, nullptr);
    int a = 1;
    void* arguments[] = {&a, &a};
    EXPECT_FALSE(runtime->callMethod(thrower, "NoSuchMethod", nullptr, ""));
    EXPECT_FALSE(runtime->callMethod(thrower, "Add", arguments, "int")); // wrong signature
    EXPECT_FALSE(runtime->callMethod(derived, "Fail", nullptr, ""));     // declared by the base class only
    EXPECT_FALSE(runtime->callMethod(nullptr, "Fail", nullptr, ""));
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

/*
 * Exercises the script host from JIT start to teardown against real Mono and compiled test
 * assemblies. A typical test builds a host on a LogRecorder, loads the assemblies, then compares
 * the host's members with the process-wide globals and with what was logged. Those globals and the
 * JIT are shared by every test in the process, so each test lets its host be destroyed before the
 * next one makes its own. Other tests cover path selection, incomplete or absent assemblies, a
 * second host, reloads and calls into managed methods.
 */
#include "ScriptingTestSupport.h"

#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Scripting/ScriptRuntime.h"

#include "Support/TempFolder.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/object.h>

#include <cstddef>
#include <iterator>
#include <set>

namespace
{
// Makes an instance of a test script class in the host's current domain, or null when the class is
// not found. Allocation alone runs no managed constructor, so mono_runtime_object_init follows to
// call the parameterless one. No GC handle is taken: callers hold the result in a local variable,
// which Mono finds by scanning the stack.
MonoObject* newTestObject(ScriptRuntime& runtime, const char* className)
{
    MonoClass* managedClass = testScriptClass(runtime, className);
    if (!managedClass)
        return nullptr;
    MonoObject* object = mono_object_new(runtime.domain, managedClass);
    mono_runtime_object_init(object);
    return object;
}

// Reads an int instance field by name. The name has to exist on the object's class, as the lookup
// result goes straight into the read.
int intField(MonoObject* object, const char* name)
{
    int value = -1;
    mono_field_get_value(object, mono_class_get_field_from_name(mono_object_get_class(object), name), &value);
    return value;
}
}

TEST(ScriptRuntime, StartsTheJitWithDebiansMonoFolders)
{
    // The log is declared before the host here and in the tests below because the host's sink
    // holds a pointer to it. Locals are destroyed in reverse order, so the host can still log
    // while it is being torn down.
    LogRecorder log;
    auto runtime = makeRuntime(log);
    ASSERT_TRUE(runtime->isStarted()) << log.all();
    EXPECT_FALSE(runtime->isLoaded());
    EXPECT_NE(runtime->domain, nullptr);
    // Starting and loading are separate states: until assemblies are loaded, the host's domain is
    // Mono's root domain.
    EXPECT_EQ(runtime->domain, mono_get_root_domain());
    EXPECT_EQ(runtime->monoPath, "/usr/");
    EXPECT_EQ(runtime->assemblyFolder(), "/usr/lib");
    EXPECT_EQ(runtime->configFolder(), "/etc");
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST(ScriptRuntime, TheEngineAssemblyIsTheOneBesideTheGameAssembly)
{
    LogRecorder log;
    ScriptRuntime paths("/usr/", "/projects/Game/Project/bin/Debug/MainAssembly.dll", log.sink());
    // The path is worked out from the game assembly's path alone, swapping the file name and
    // keeping the folder, so nothing has to be loaded or exist on disk.
    EXPECT_EQ(paths.engineAssemblyFile(), "/projects/Game/Project/bin/Debug/OrvikEngine.dll");
    // The program's own copy only seeds a C# project that has none.
    const std::string suffix = "/OrvikEngine.dll";
    // The size is asserted first because the subtraction below is unsigned: for a string shorter
    // than the suffix it would wrap to a huge position and substr would throw.
    ASSERT_GE(paths.engineAssemblySource.size(), suffix.size());
    EXPECT_EQ(paths.engineAssemblySource.substr(paths.engineAssemblySource.size() - suffix.size()), suffix);
    EXPECT_EQ(paths.engineAssemblySource.front(), '/');
}

TEST(ScriptRuntime, TheLoadOpensTheCompilesCopyOfTheEngineAssemblyNotTheProgramsOrTheProjects)
{
    TempFolder project("orvik-engine-copy");
    const std::string debug = project.filePath("Project/bin/Debug/");
    placeCompiledAssemblies(project, "Project/bin/Debug/", testScriptsFile());
    // Neither of these is an assembly: opening one would fail the load.
    project.writeFile("Project/OrvikEngine.dll", "not an assembly");
    project.writeFile("Program/OrvikEngine.dll", "not an assembly");
    LogRecorder log;
    auto runtime = makeRuntime(log, debug + "MainAssembly.dll");
    // Replaces the source path that makeRuntime set to the build's good copy; otherwise a load
    // that wrongly used this path would succeed unnoticed.
    runtime->engineAssemblySource = project.filePath("Program/OrvikEngine.dll");
    ASSERT_TRUE(runtime->loadAssemblies()) << log.all();
    // The image remembers the file it was opened from, which shows directly which of the three
    // copies was taken.
    EXPECT_EQ(std::string(mono_image_get_filename(runtime->engineImage)), debug + "OrvikEngine.dll");
    EXPECT_EQ(log.countOfType(ScriptRuntime::LogError), 0) << log.all();
}

TEST(ScriptRuntime, AnInvalidMonoPrefixFallsBackToUsrWithAWarning)
{
    LogRecorder log;
    // The bad prefix costs a warning but not the start: the host continues with /usr/, and the
    // folders derived from the prefix follow the replacement.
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

namespace
{
// The classes and fields that every load resolves, in the order of the host's caches.
const char* const cachedClassNames[] = {
    "MonoBehaviour", "Transform", "Rigidbody", "Vector2", "Vector3", "Vector4", "Color", "Quaternion", "Input",
    "GameObject", "Animation", "AudioSource", "AudioListener", "NavMeshAgent", "NavMeshObstacle", "Component", "Font",
    "PostEffect", "PostEffectTechnique", "PostEffectTexture", "PostEffectPass", "PostEffectTargetPass", "Asset",
    "Material", "Pass", "Shader", "AttachedObject", "Camera", "Entity", "SubEntity", "UIElement", "Text", "Image",
    "Button", "Texture2D", "Collision", "Collider", "MeshCollider", "BoxCollider", "SphereCollider", "CapsuleCollider",
    "Vehicle"};
// Entries are compared with the host's field cache index by index, so a field added to the cache
// needs its name at the same position here. The part before the dot is the class the field is
// looked up on, which may inherit it rather than declare it.
const char* const cachedFieldNames[] = {"MonoBehaviour.native_ptr",
                                        "MonoBehaviour.script_ptr",
                                        "Transform.native_ptr",
                                        "GameObject.native_ptr",
                                        "Component.this_ptr",
                                        "Component.native_ptr",
                                        "PostEffect.posteffect_ptr",
                                        "PostEffect.posteffect_instance_ptr",
                                        "PostEffectTechnique.technique_ptr",
                                        "PostEffectTechnique.finalPass",
                                        "PostEffectTexture.texture_ptr",
                                        "PostEffectPass.pass_ptr",
                                        "PostEffectTargetPass.pass_ptr",
                                        "PostEffect.listener_ptr",
                                        "Asset.asset_ptr",
                                        "AttachedObject.object_ptr",
                                        "SubEntity.subentity_ptr",
                                        "Pass.pass_ptr",
                                        "Pass.owner_link",
                                        "PostEffectTechnique.owner_link",
                                        "PostEffectTargetPass.owner_link",
                                        "PostEffectPass.owner_link",
                                        "PostEffectTexture.owner_link",
                                        "Vector2.x",
                                        "Vector2.y",
                                        "Vector3.x",
                                        "Vector3.y",
                                        "Vector3.z",
                                        "Vector4.x",
                                        "Vector4.y",
                                        "Vector4.z",
                                        "Vector4.w",
                                        "Quaternion.x",
                                        "Quaternion.y",
                                        "Quaternion.z",
                                        "Quaternion.w",
                                        "Color.r",
                                        "Color.g",
                                        "Color.b",
                                        "Color.a",
                                        "Collision.other",
                                        "Collision.point",
                                        "Collision.normal"};
}

TEST(ScriptRuntime, LoadResolvesEveryClassAndFieldAndPublishesThem)
{
    LogRecorder log;
    auto runtime = makeRuntime(log);
    ASSERT_TRUE(runtime->loadAssemblies()) << log.all();
    EXPECT_TRUE(log.lines.empty()) << log.all(); // the entry point ran without a complaint
    ASSERT_TRUE(runtime->isLoaded());
    // A load creates a domain of its own and makes it current. The root domain cannot be unloaded
    // while the JIT runs, so scripts living in it could not be replaced.
    EXPECT_NE(runtime->domain, mono_get_root_domain());
    EXPECT_EQ(mono_domain_get(), runtime->domain);
    EXPECT_STREQ(mono_domain_get_friendly_name(runtime->domain), "Orvik_engine");
    ASSERT_NE(runtime->mainImage, nullptr);
    ASSERT_NE(runtime->engineImage, nullptr);

    const auto classes = runtime->classCache();
    // The loop indexes both lists with one counter, so unequal sizes have to stop the test here.
    ASSERT_EQ(classes.size(), std::size(cachedClassNames));
    for (size_t i = 0; i < classes.size(); ++i)
    {
        EXPECT_EQ(classes[i].first, cachedClassNames[i]);
        ASSERT_NE(classes[i].second, nullptr) << cachedClassNames[i];
        EXPECT_STREQ(mono_class_get_name(classes[i].second), cachedClassNames[i]);
        EXPECT_STREQ(mono_class_get_namespace(classes[i].second), "OrvikEngine");
        // The image check rules out a class of the same name that came from the game assembly.
        EXPECT_EQ(mono_class_get_image(classes[i].second), runtime->engineImage);
    }
    const auto fields = runtime->fieldCache();
    ASSERT_EQ(fields.size(), std::size(cachedFieldNames));
    for (size_t i = 0; i < fields.size(); ++i)
    {
        EXPECT_EQ(fields[i].first, cachedFieldNames[i]);
        ASSERT_NE(fields[i].second, nullptr) << cachedFieldNames[i];
        const std::string name = cachedFieldNames[i];
        // Keeps what follows the dot: "Vector3.z" has its dot at 7, so substr(8) gives "z".
        EXPECT_EQ(mono_field_get_name(fields[i].second), name.substr(name.find('.') + 1));
    }
    // MonoBehaviour's native_ptr is the one Component declares.
    EXPECT_EQ(runtime->monoBehaviourNativePtrField, runtime->componentNativePtrField);
    // The name check above cannot tell fields of equal name apart: Pass, PostEffectPass and
    // PostEffectTargetPass each have a pass_ptr. Asking for the declaring class settles which one
    // was cached.
    EXPECT_EQ(mono_field_get_parent(runtime->passPtrField), runtime->passClass);
    EXPECT_EQ(mono_field_get_parent(runtime->assetPtrField), runtime->assetClass);

    // The value types' components are packed floats in field order, as the native views read them.
    struct ValueType
    {
        MonoClassField* const* fields;
        int count;
    };
    // Offsets are taken relative to the first component, so whatever lies before it in the object
    // cancels out. For Vector3 the expected differences are 0, 4 and 8 bytes with a four-byte
    // float; padding or reordered fields would break the match.
    for (const ValueType& type : {ValueType{runtime->vector2Fields, 2}, ValueType{runtime->vector3Fields, 3},
                                  ValueType{runtime->vector4Fields, 4}, ValueType{runtime->quaternionFields, 4},
                                  ValueType{runtime->colorFields, 4}})
        for (int i = 0; i < type.count; ++i)
            EXPECT_EQ(mono_field_get_offset(type.fields[i]) - mono_field_get_offset(type.fields[0]),
                      static_cast<int>(i * sizeof(float)))
                << mono_field_get_name(type.fields[i]);

    // From here on the globals are compared with the host's own members. Two globals are named
    // differently from their member: attachedObjectPtrField mirrors attachedObjectObjectPtrField,
    // and subEntityPtrField mirrors subEntitySubentityPtrField.
    EXPECT_EQ(scriptDomain, runtime->domain);
    EXPECT_EQ(gameObjectClass, runtime->gameObjectClass);
    EXPECT_EQ(transformClass, runtime->transformClass);
    EXPECT_EQ(entityClass, runtime->entityClass);
    EXPECT_EQ(cameraClass, runtime->cameraClass);
    EXPECT_EQ(subEntityClass, runtime->subEntityClass);
    EXPECT_EQ(monoBehaviourClass, runtime->monoBehaviourClass);
    EXPECT_EQ(textClass, runtime->textClass);
    EXPECT_EQ(imageClass, runtime->imageClass);
    EXPECT_EQ(buttonClass, runtime->buttonClass);
    EXPECT_EQ(componentThisPtrField, runtime->componentThisPtrField);
    EXPECT_EQ(componentNativePtrField, runtime->componentNativePtrField);
    EXPECT_EQ(gameObjectNativePtrField, runtime->gameObjectNativePtrField);
    EXPECT_EQ(transformNativePtrField, runtime->transformNativePtrField);
    EXPECT_EQ(attachedObjectPtrField, runtime->attachedObjectObjectPtrField);
    EXPECT_EQ(subEntityPtrField, runtime->subEntitySubentityPtrField);
    EXPECT_EQ(monoBehaviourNativePtrField, runtime->monoBehaviourNativePtrField);
    EXPECT_EQ(monoBehaviourScriptPtrField, runtime->monoBehaviourScriptPtrField);
}

TEST(ScriptRuntime, AnEngineAssemblyThatLacksClassesAndFieldsHasEachNamedAndTheRestResolves)
{
    LogRecorder log;
    auto runtime = makeRuntime(log, std::string(ORVIK_PARTIAL_ENGINE_FOLDER) + "MainAssembly.dll");
    // The return value and the state differ on purpose: false reports that something was missing,
    // while isLoaded() stays true because the assemblies did open and what was found is usable.
    EXPECT_FALSE(runtime->loadAssemblies());
    EXPECT_TRUE(runtime->isLoaded());

    // The older assembly has MonoBehaviour (without script_ptr), Component, GameObject and a Vector3 without z.
    const std::set<std::string> present = {"MonoBehaviour", "Component", "GameObject", "Vector3"};
    std::set<std::string> expected;
    for (const char* name : cachedClassNames)
        if (!present.count(name))
            expected.insert(std::string("ScriptRuntime::loadAssemblies: the engine assembly lacks the class "
                                        "OrvikEngine.") +
                            name);
    // Just the fields whose class is present are expected. Transform.native_ptr, for example, gets
    // no message of its own, since the missing class Transform is already reported.
    for (const char* field : {"MonoBehaviour.script_ptr", "Vector3.z"})
        expected.insert(std::string("ScriptRuntime::loadAssemblies: the engine assembly lacks the field "
                                    "OrvikEngine.") +
                        field);
    // Sets make the comparison independent of the order in which the messages arrive.
    std::set<std::string> errors;
    for (const auto& line : log.lines)
        if (line.first == ScriptRuntime::LogError)
            errors.insert(line.second);
    EXPECT_EQ(errors, expected) << log.all();
    // A set hides repeated messages, so the raw count is checked too. Of 42 cached classes 4 are
    // present, which leaves 38 missing classes, and the 2 missing fields bring the total to 40.
    EXPECT_EQ(log.countOfType(ScriptRuntime::LogError), 40) << "each missing one once";

    EXPECT_NE(runtime->gameObjectNativePtrField, nullptr);
    EXPECT_NE(runtime->vector3Fields[1], nullptr);
    // Index 2 is z. The components before it keep their fields, so one gap does not void the whole
    // array.
    EXPECT_EQ(runtime->vector3Fields[2], nullptr);
    EXPECT_EQ(runtime->monoBehaviourScriptPtrField, nullptr);
    EXPECT_EQ(runtime->transformNativePtrField, nullptr);
    EXPECT_EQ(scriptDomain, runtime->domain);
}

TEST(ScriptRuntime, ScriptClassesAreTheGamesMonoBehavioursInAnyNamespaceInTableOrder)
{
    LogRecorder log;
    auto runtime = makeRuntime(log);
    ASSERT_TRUE(runtime->loadAssemblies()) << log.all();
    std::vector<std::string> names;
    // The bar separates namespace from class name, which keeps "Game.Levels|Door" unambiguous; a
    // class outside any namespace starts with the bar.
    for (MonoClass* scriptClass : runtime->scriptClasses)
        names.push_back(std::string(mono_class_get_namespace(scriptClass)) + "|" + mono_class_get_name(scriptClass));
    // Left out: Thrower (no script), Game.MonoBehaviour (the base's name), Game.Outer.Inner (nested).
    const std::vector<std::string> expected = {
        "|CountingScript", "|ThrowingScript",   "|ThrowingConstructorScript", "|ThrowingInitialiserScript",
        "|FieldsBase",     "|FieldsScript",     "|KeptScript",                "|VanishingScript",
        "|HidingScript",   "Game|Mover",        "Game|Outer",                 "Game.Levels|Door",
        "Calls|Probe",     "Calls|OtherProbe",  "Calls|MenuScript",           "Calls|FailingScript",
        "UiCalls|Player"};
    EXPECT_EQ(names, expected);

    // findScriptClass takes the bare class name, whereas testScriptClass needs the namespace; both
    // have to arrive at the same class pointer.
    EXPECT_EQ(runtime->findScriptClass("Mover"), testScriptClass(*runtime, "Game.Mover"));
    EXPECT_EQ(runtime->findScriptClass("Door"), testScriptClass(*runtime, "Game.Levels.Door"));
    EXPECT_EQ(runtime->findScriptClass("CountingScript"), testScriptClass(*runtime, "CountingScript"));
    // A qualified name, a different case and a nested class all miss, as do classes that are no
    // scripts. "<Module>" is the pseudo-class that heads the type table of a .NET assembly.
    for (const char* notAScript : {"MonoBehaviour", "Thrower", "Inner", "Game.Mover", "mover", "", "<Module>"})
        EXPECT_EQ(runtime->findScriptClass(notAScript), nullptr) << notAScript;

    runtime->unloadAssemblies();
    // The list holds raw class pointers into the unloaded image, so it has to be emptied together
    // with it.
    EXPECT_TRUE(runtime->scriptClasses.empty());
    EXPECT_EQ(runtime->findScriptClass("Mover"), nullptr);
}

TEST(ScriptRuntime, AGameAssemblyWithoutScriptsGivesAnEmptyList)
{
    LogRecorder log;
    auto runtime = makeRuntime(log, ORVIK_NO_SCRIPTS_ASSEMBLY);
    ASSERT_TRUE(runtime->loadAssemblies()) << log.all();
    // An open image with an empty script list is a valid state, distinct from an absent game
    // assembly, where mainImage is null.
    ASSERT_NE(runtime->mainImage, nullptr);
    EXPECT_TRUE(runtime->scriptClasses.empty());
    EXPECT_EQ(runtime->findScriptClass("Helper"), nullptr);
}

TEST(ScriptRuntime, AMissingGameAssemblyIsReportedAndTheEngineClassesStillResolve)
{
    TempFolder project("orvik-no-game");
    // Only the engine assembly is written, which leaves the folder as it is before the first
    // compile.
    project.writeFile("Project/bin/Debug/OrvikEngine.dll", readBytes(engineAssemblyFile()));
    LogRecorder log;
    auto runtime = makeRuntime(log, project.filePath("Project/bin/Debug/MainAssembly.dll"));
    // An absent game assembly is no failure: the load returns true, logs at info level and
    // publishes the engine classes, while the main assembly and image stay null.
    EXPECT_TRUE(runtime->loadAssemblies()) << log.all();
    EXPECT_TRUE(log.contains("no game assembly yet at " + project.filePath("Project/bin/Debug/MainAssembly.dll"),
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
    auto runtime = makeRuntime(log, "/no/such/folder/MainAssembly.dll");
    // Without the engine assembly there is nothing to resolve, so unlike the partial assembly
    // above the host also stays unloaded and the globals remain null.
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
    // Kept to prove later that the refused host left the published domain alone.
    MonoDomain* published = scriptDomain;

    LogRecorder secondLog;
    auto second = makeRuntime(secondLog);
    EXPECT_FALSE(second->isStarted());
    EXPECT_EQ(second->domain, nullptr);
    EXPECT_TRUE(secondLog.contains("a script host already runs in this process", ScriptRuntime::LogError))
        << secondLog.all();
    EXPECT_FALSE(second->loadAssemblies());
    EXPECT_TRUE(secondLog.contains("the Mono runtime is not running", ScriptRuntime::LogError));
    // Unloading and destroying a host normally clear the globals. A refused host never published
    // them, so neither step may touch what the first host put there.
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
    // Destroying the host frees the place for another one and clears the globals. The JIT itself
    // stays up, because Mono cannot be initialised again in a process once it has been shut down.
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
    // After an unload the host is back on the root domain, the same state as between start and
    // first load.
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
    // No unload is called in between: a load on a loaded host has to replace the old domain by
    // itself and publish the new one.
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
    // Exactly one entry is expected, so the whole report, stack trace included, arrives as a
    // single message.
    ASSERT_EQ(log.lines.size(), 1u) << log.all();
    EXPECT_EQ(log.lines[0].first, ScriptRuntime::LogError);
    const std::string& report = log.lines[0].second;
    // The report starts with the exception's type, its message and its source, one per line. Only
    // this head is compared literally, since the stack trace after it can vary between builds.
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
    // Mono takes value-type arguments as pointers to the values, so the array holds the addresses
    // of a and b. The script stores 20 + 22, and reading back 42 shows that both arrived.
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
    // callMethod returns false both for a skipped call and for one that threw, so the empty log at
    // the end is what proves that nothing ran and failed.
    EXPECT_FALSE(runtime->callMethod(thrower, "NoSuchMethod", nullptr, ""));
    EXPECT_FALSE(runtime->callMethod(thrower, "Add", arguments, "int")); // wrong signature
    // The lookup does not climb to the base class, so a derived object does not answer for a
    // method it merely inherits.
    EXPECT_FALSE(runtime->callMethod(derived, "Fail", nullptr, ""));     // declared by the base class only
    EXPECT_FALSE(runtime->callMethod(nullptr, "Fail", nullptr, ""));
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

/*
 * Checks that the script host can swap the game assembly while the process keeps running. Both
 * tests load a compile, unload it, overwrite the same file with another compile and load again.
 * The first asks which compile answers by looking up classes and calling Generation; the second
 * keeps managed objects across the swap and inspects them afterwards. The unload comes before each
 * overwrite.
 */
#include "ScriptingTestSupport.h"

#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Scripting/ScriptInstance.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Support/TempFolder.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <fstream>
#include <iterator>

namespace
{
// Overwrites the file in place (same inode), the way a compiler rewrites its output.
void overwriteInPlace(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    // The stream's destructor flushes and closes the file on return, so the next load reads the
    // complete bytes.
    file << bytes;
}

// The class is looked up in whatever game assembly is loaded at the call. A failed ASSERT leaves
// this helper only; the calling test is marked failed but continues.
void runStatic(const ScriptRuntime& runtime, const char* className, const char* method)
{
    MonoClass* owner = testScriptClass(runtime, className);
    ASSERT_NE(owner, nullptr) << className;
    MonoObject* exception = nullptr;
    mono_runtime_invoke(mono_class_get_method_from_name(owner, method, 0), nullptr, nullptr, &exception);
    ASSERT_EQ(exception, nullptr);
}
}

TEST(ScriptReload, AReloadOpensTheNewCompileOfTheGameAssembly)
{
    TempFolder project("orvik-reload");
    const std::string gameAssembly = placeCompiledAssemblies(project, "Project/bin/Debug/", testScriptsFile());
    LogRecorder log;
    auto runtime = makeRuntime(log, gameAssembly);
    ASSERT_TRUE(runtime->loadAssemblies()) << log.all();
    EXPECT_NE(testScriptClass(*runtime, "Thrower"), nullptr);
    EXPECT_EQ(staticIntMethod(*runtime, "Collector", "Generation"), 1);

    runtime->unloadAssemblies();
    overwriteInPlace(gameAssembly, readBytes(ORVIK_RELOADED_SCRIPTS_ASSEMBLY));
    ASSERT_TRUE(runtime->loadAssemblies()) << log.all();
    EXPECT_EQ(testScriptClass(*runtime, "Thrower"), nullptr);
    EXPECT_NE(testScriptClass(*runtime, "ReloadedScript"), nullptr);
    // Generation tells the two compiles apart: 1 for the first, 2 for the reloaded one. A failed
    // lookup or call gives -1 and matches neither.
    EXPECT_EQ(staticIntMethod(*runtime, "Collector", "Generation"), 2);

    // And back again: every load reads the file as it is now.
    runtime->unloadAssemblies();
    overwriteInPlace(gameAssembly, readBytes(testScriptsFile()));
    ASSERT_TRUE(runtime->loadAssemblies()) << log.all();
    EXPECT_NE(testScriptClass(*runtime, "Thrower"), nullptr);
    EXPECT_EQ(staticIntMethod(*runtime, "Collector", "Generation"), 1);
    EXPECT_EQ(log.countOfType(ScriptRuntime::LogError), 0) << log.all();
}

TEST(ScriptReload, ObjectsOfThePreviousCompileStayValidThroughAReload)
{
    TempFolder project("orvik-reload");
    const std::string gameAssembly = placeCompiledAssemblies(project, "", testScriptsFile());
    LogRecorder log;
    auto runtime = makeRuntime(log, gameAssembly);
    ASSERT_TRUE(runtime->loadAssemblies()) << log.all();

    // Garbage with finalizers still pending, a script a native owner keeps, a twin of a node.
    runStatic(*runtime, "Finalized", "MakeGarbage");
    int node = 0;
    ScriptInstance instance(reinterpret_cast<Ogre::SceneNode*>(&node));
    instance.scriptClass = testScriptClass(*runtime, "CountingScript");
    instance.createInstance();
    ASSERT_NE(instance.managedObject, nullptr);
    uint32_t twinHandle = 0;
    MonoObject* twin = ManagedTwin::create(gameObjectClass, twinHandle);
    ManagedTwin::setAddress(twin, gameObjectNativePtrField, &node);

    runtime->unloadAssemblies();
    overwriteInPlace(gameAssembly, readBytes(ORVIK_RELOADED_SCRIPTS_ASSEMBLY));
    ASSERT_TRUE(runtime->loadAssemblies()) << log.all();
    // Collector is found through the new load, so these rounds run after the old compile was
    // unloaded.
    for (int i = 0; i < 3; ++i)
        runStatic(*runtime, "Collector", "CollectAndWait");

    // The handle must still lead to the same address; had the object moved, the raw pointer in the
    // instance would no longer match.
    EXPECT_EQ(mono_gchandle_get_target(instance.gcHandle), instance.managedObject);
    EXPECT_STREQ(mono_class_get_name(mono_object_get_class(instance.managedObject)), "CountingScript");
    EXPECT_EQ(ManagedTwin::getAddress(twin, gameObjectNativePtrField), &node);
    EXPECT_EQ(mono_object_get_class(twin), gameObjectClass);
    // Both objects are given up while the runtime, declared earlier, still exists.
    ManagedTwin::release(twin, twinHandle, gameObjectNativePtrField);
    instance.destroyInstance();
    EXPECT_EQ(instance.gcHandle, 0u);
}

/*
 * Follows a single ScriptInstance from construction through creating and destroying its managed
 * object, including the cases where the class, the script domain or the script's own code fails
 * it. Tests that need managed code make a runtime, load the assemblies and assign scriptClass by
 * hand before createInstance, which needs both the class and a loaded domain. Static counters in
 * the test scripts show whether the constructor and the destroy method ran. Copied handle numbers
 * show whether the garbage collector handle was freed after the instance itself has forgotten it.
 */
#include "ScriptingTestSupport.h"

#include "Engine/Scripting/ScriptFieldInfo.h"
#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Scripting/ScriptInstance.h"
#include "Engine/Scripting/ScriptRuntime.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
// ScriptInstance only stores its owner's address and hands it to the script, so a stand-in address will do.
Ogre::SceneNode* fakeNode(int& storage)
{
    // The result may be stored and compared but never dereferenced, since it points at an int. The
    // tests declare that int before the instance, so the address outlives it.
    return reinterpret_cast<Ogre::SceneNode*>(&storage);
}
}

// The defaults carry meaning: a field of an unsupported type is listed with exactly these values,
// and "Game Object [None]" stands for a reference to no node.
TEST(ScriptFieldInfo, ANewRecordHoldsTheDefaults)
{
    ScriptFieldInfo info;
    EXPECT_TRUE(info.name.empty());
    EXPECT_TRUE(info.typeName.empty());
    EXPECT_TRUE(info.value.stringValue.empty());
    EXPECT_FALSE(info.value.boolValue);
    EXPECT_EQ(info.value.intValue, 0);
    EXPECT_EQ(info.value.floatValue, 0.0f);
    EXPECT_EQ(info.value.objectName, "Game Object [None]");
    EXPECT_EQ(info.value.vector2Value, Ogre::Vector2::ZERO);
    EXPECT_EQ(info.value.vector3Value, Ogre::Vector3::ZERO);
    EXPECT_EQ(info.value.vector4Value, Ogre::Vector4::ZERO);
}

TEST(ScriptInstance, ANewInstanceIsEnabledNotStartedAndEmpty)
{
    int node = 0;
    ScriptInstance instance(fakeNode(node));
    EXPECT_EQ(instance.owner, fakeNode(node));
    EXPECT_EQ(instance.scriptClass, nullptr);
    EXPECT_EQ(instance.managedObject, nullptr);
    EXPECT_EQ(instance.gcHandle, 0u);
    EXPECT_TRUE(instance.savedFields.empty());
    EXPECT_TRUE(instance.enabled);
    EXPECT_FALSE(instance.started);
    instance.createInstance(); // no class: nothing happens
    EXPECT_EQ(instance.managedObject, nullptr);
    EXPECT_EQ(instance.gcHandle, 0u);
}

// The instance is held by a unique_ptr so that its destructor can run in the middle of the test,
// while the runtime is still there to be asked for the counters.
TEST(ScriptInstance, AScriptClassIsInstantiatedLinkedAndReleasedAfterItsDestroyRan)
{
    LogRecorder log;
    auto runtime = makeRuntime(log);
    ASSERT_TRUE(runtime->loadAssemblies()) << log.all();
    MonoClass* scriptClass = testScriptClass(*runtime, "CountingScript");
    ASSERT_NE(scriptClass, nullptr);

    int node = 0;
    auto instance = std::make_unique<ScriptInstance>(fakeNode(node));
    instance->scriptClass = scriptClass;
    instance->createInstance();
    ASSERT_NE(instance->managedObject, nullptr);
    ASSERT_NE(instance->gcHandle, 0u);
    // The handle must lead back to this very object, since it is what keeps the object alive while
    // only native code points to it.
    EXPECT_EQ(mono_gchandle_get_target(instance->gcHandle), instance->managedObject);
    EXPECT_EQ(mono_object_get_class(instance->managedObject), scriptClass);
    EXPECT_EQ(staticIntField(*runtime, "CountingScript", "constructed"), 1);
    int initialised = 0;
    mono_field_get_value(instance->managedObject, mono_class_get_field_from_name(scriptClass, "initialised"),
                         &initialised);
    EXPECT_EQ(initialised, 7); // the field initialiser ran with the constructor
    // The managed object carries two native addresses, its owner's and that of the ScriptInstance,
    // which is how the managed side can be traced back to the native one.
    EXPECT_EQ(ManagedTwin::getAddress(instance->managedObject, monoBehaviourNativePtrField), &node);
    EXPECT_EQ(ManagedTwin::getAddress(instance->managedObject, monoBehaviourScriptPtrField), instance.get());

    // A second, non-pinning handle plays the part of another script that still refers to the
    // object. Releasing the instance must give up only its own handle, so this one still has a
    // target after the collection.
    const uint32_t scriptReference = mono_gchandle_new(instance->managedObject, 0);
    // The instance is gone when the handle is checked, so its number is copied now.
    const uint32_t pinning = instance->gcHandle;
    instance->started = true;
    EXPECT_EQ(staticIntField(*runtime, "CountingScript", "destroyed"), 0);
    instance.reset();
    EXPECT_EQ(staticIntField(*runtime, "CountingScript", "destroyed"), 1);
    EXPECT_EQ(mono_gchandle_get_target(pinning), nullptr);
    collectGarbage();
    EXPECT_NE(mono_gchandle_get_target(scriptReference), nullptr);
    mono_gchandle_free(scriptReference);
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

// destroyInstance leaves scriptClass in place, so the same instance can create a second object
// afterwards. A repeated destroy must not call the script again: the counter stays at 1.
TEST(ScriptInstance, DestroyInstanceClearsTheObjectAndStartedAndMayRunAgain)
{
    LogRecorder log;
    auto runtime = makeRuntime(log);
    ASSERT_TRUE(runtime->loadAssemblies());
    int node = 0;
    ScriptInstance instance(fakeNode(node));
    instance.scriptClass = testScriptClass(*runtime, "CountingScript");
    instance.createInstance();
    instance.started = true;
    instance.destroyInstance();
    EXPECT_EQ(instance.managedObject, nullptr);
    EXPECT_EQ(instance.gcHandle, 0u);
    EXPECT_FALSE(instance.started);
    EXPECT_EQ(staticIntField(*runtime, "CountingScript", "destroyed"), 1);
    instance.destroyInstance(); // nothing left to destroy
    EXPECT_EQ(staticIntField(*runtime, "CountingScript", "destroyed"), 1);
    instance.createInstance();
    EXPECT_NE(instance.managedObject, nullptr);
    EXPECT_EQ(staticIntField(*runtime, "CountingScript", "constructed"), 2);
}

// The counter of 1 proves that the script's method was entered before it threw, and the cleared
// members show that the cleanup went on after it. The started flag was never set, so the destroy
// call does not depend on it.
TEST(ScriptInstance, AnExceptionInTheScriptsDestroyIsIgnored)
{
    LogRecorder log;
    auto runtime = makeRuntime(log);
    ASSERT_TRUE(runtime->loadAssemblies());
    int node = 0;
    ScriptInstance instance(fakeNode(node));
    instance.scriptClass = testScriptClass(*runtime, "ThrowingScript");
    instance.createInstance();
    ASSERT_NE(instance.managedObject, nullptr);
    instance.destroyInstance();
    EXPECT_EQ(staticIntField(*runtime, "ThrowingScript", "destroyed"), 1);
    EXPECT_EQ(instance.managedObject, nullptr);
    EXPECT_EQ(instance.gcHandle, 0u);
}

// Field initialisers run as part of the constructor, so both kinds of failure take the same path
// and give the same message, differing only in the class and the exception.
TEST(ScriptInstance, AThrowingConstructorStillGivesAnObjectAndIsReported)
{
    LogRecorder log;
    auto runtime = makeRuntime(log);
    ASSERT_TRUE(runtime->loadAssemblies());
    struct Case
    {
        const char* className;
        const char* report;
    };
    // Each expected text ends with the line break after the exception message, so the whole first
    // line is compared, not just its beginning.
    const Case cases[] = {
        {"ThrowingConstructorScript", "The script ThrowingConstructorScript threw in its constructor or a field "
                                      "initialiser: System.InvalidOperationException: constructor fails on purpose\n"},
        {"ThrowingInitialiserScript", "The script ThrowingInitialiserScript threw in its constructor or a field "
                                      "initialiser: System.ArgumentException: initialiser fails on purpose\n"},
    };
    for (const Case& entry : cases)
    {
        // Emptied for each case, because exactly one report is expected per object.
        log.lines.clear();
        int node = 0;
        ScriptInstance instance(fakeNode(node));
        instance.scriptClass = testScriptClass(*runtime, entry.className);
        ASSERT_NE(instance.scriptClass, nullptr) << entry.className;
        instance.createInstance();
        ASSERT_NE(instance.managedObject, nullptr) << entry.className;
        // The link to the instance has to be there even though the constructor did not finish.
        EXPECT_EQ(ManagedTwin::getAddress(instance.managedObject, monoBehaviourScriptPtrField), &instance);
        ASSERT_EQ(log.lines.size(), 1u) << log.all();
        EXPECT_EQ(log.lines[0].first, ScriptRuntime::LogError);
        const std::string& report = log.lines[0].second;
        // The stack trace follows the first line.
        EXPECT_EQ(report.substr(0, std::string(entry.report).size()), entry.report) << report;
        // Unequal first and last positions mean the name occurs at least twice: once in the
        // message itself and once more in the trace after it.
        EXPECT_NE(report.find(entry.className), report.rfind(entry.className)) << "the trace names the class";
    }
    // An object that was created without a complaint says nothing.
    log.lines.clear();
    int node = 0;
    ScriptInstance quiet(fakeNode(node));
    quiet.scriptClass = testScriptClass(*runtime, "CountingScript");
    quiet.createInstance();
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

// The class is fetched before the unload, so scriptClass is not null and the missing domain is the
// only reason why nothing is created.
TEST(ScriptInstance, WithoutAScriptDomainNothingIsCreated)
{
    LogRecorder log;
    auto runtime = makeRuntime(log);
    ASSERT_TRUE(runtime->loadAssemblies());
    MonoClass* scriptClass = testScriptClass(*runtime, "CountingScript");
    runtime->unloadAssemblies();
    int node = 0;
    ScriptInstance instance(fakeNode(node));
    instance.scriptClass = scriptClass;
    instance.createInstance();
    EXPECT_EQ(instance.managedObject, nullptr);
    EXPECT_EQ(instance.gcHandle, 0u);
}

TEST(ScriptInstance, AnInstanceOutlivingTheUnloadStillFreesItsHandle)
{
    LogRecorder log;
    auto runtime = makeRuntime(log);
    ASSERT_TRUE(runtime->loadAssemblies());
    int node = 0;
    auto instance = std::make_unique<ScriptInstance>(fakeNode(node));
    instance->scriptClass = testScriptClass(*runtime, "CountingScript");
    instance->createInstance();
    const uint32_t pinning = instance->gcHandle;
    ASSERT_NE(pinning, 0u);
    runtime->unloadAssemblies();
    instance.reset();
    EXPECT_EQ(mono_gchandle_get_target(pinning), nullptr);
}

/*
 * Checks the life of a managed twin, a C# object that carries the address of a native one. create
 * allocates it and hands out a pinning GC handle, setAddress and getAddress write and read a
 * native pointer in one of its fields, and release nulls the fields, frees the handle and resets
 * both of the caller's variables. The classes, fields and script domain are globals that
 * loadAssemblies publishes and unloadAssemblies withdraws, so it matters on which side of a load
 * or unload a call falls.
 */
#include "ScriptingTestSupport.h"

#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Scripting/ScriptRuntime.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

TEST(ManagedTwin, CreatingTwinsIsOnFromProgramStart)
{
    EXPECT_TRUE(createManagedTwins);
}

TEST(ManagedTwin, CreateWithoutAScriptDomainGivesNoTwinAndHandleZero)
{
    // 77 is there to be overwritten: a create that returned early without touching the handle
    // would leave it and fail the check for 0.
    uint32_t handle = 77;
    EXPECT_EQ(ManagedTwin::create(gameObjectClass, handle), nullptr);
    EXPECT_EQ(handle, 0u);

    // A started host that has not loaded yet publishes no domain either.
    LogRecorder log;
    auto runtime = makeRuntime(log);
    handle = 77;
    EXPECT_EQ(ManagedTwin::create(gameObjectClass, handle), nullptr);
    EXPECT_EQ(handle, 0u);

    // After an unload a class kept from before finds no domain.
    ASSERT_TRUE(runtime->loadAssemblies());
    // Copied while loaded, so that the refusal after the unload comes from the missing domain and
    // not from a null class.
    MonoClass* kept = gameObjectClass;
    runtime->unloadAssemblies();
    handle = 77;
    EXPECT_EQ(ManagedTwin::create(kept, handle), nullptr);
    EXPECT_EQ(handle, 0u);
}

TEST(ManagedTwin, CreateGivesAPinnedObjectWhoseAddressRoundTrips)
{
    LogRecorder log;
    auto runtime = makeRuntime(log);
    ASSERT_TRUE(runtime->loadAssemblies()) << log.all();

    // Pairs a class with the field that holds its native address; the entity and camera twins
    // share attachedObjectPtrField.
    struct Kind
    {
        MonoClass* managedClass;
        MonoClassField* field;
    };
    // Only the addresses of these ints are used. Five different ones would expose a twin that
    // reads back another twin's pointer.
    int natives[5] = {};
    const Kind kinds[] = {{gameObjectClass, gameObjectNativePtrField},
                          {transformClass, transformNativePtrField},
                          {entityClass, attachedObjectPtrField},
                          {cameraClass, attachedObjectPtrField},
                          {subEntityClass, subEntityPtrField}};
    MonoObject* twins[5] = {};
    uint32_t handles[5] = {};
    for (int i = 0; i < 5; ++i)
    {
        twins[i] = ManagedTwin::create(kinds[i].managedClass, handles[i]);
        ASSERT_NE(twins[i], nullptr) << i;
        EXPECT_NE(handles[i], 0u);
        EXPECT_EQ(mono_object_get_class(twins[i]), kinds[i].managedClass);
        EXPECT_EQ(ManagedTwin::getAddress(twins[i], kinds[i].field), nullptr); // a fresh twin points nowhere
        ManagedTwin::setAddress(twins[i], kinds[i].field, &natives[i]);
    }
    // Garbage made on purpose, then a full collection: pinned twins neither move nor go.
    for (int i = 0; i < 10000; ++i)
        mono_object_new(scriptDomain, gameObjectClass);
    collectGarbage();
    for (int i = 0; i < 5; ++i)
    {
        // The handle gives the object's present address, so it equals the raw pointer only if the
        // object was not moved. This is what lets native code hold a MonoObject* across
        // collections.
        EXPECT_EQ(mono_gchandle_get_target(handles[i]), twins[i]) << i;
        EXPECT_EQ(ManagedTwin::getAddress(twins[i], kinds[i].field), &natives[i]) << i;
        ManagedTwin::release(twins[i], handles[i], kinds[i].field);
    }
}

TEST(ManagedTwin, ReleaseNullsTheFieldAndFreesTheHandleWhileTheObjectLivesOn)
{
    LogRecorder log;
    auto runtime = makeRuntime(log);
    ASSERT_TRUE(runtime->loadAssemblies());
    int node = 0;
    uint32_t handle = 0;
    MonoObject* twin = ManagedTwin::create(gameObjectClass, handle);
    ASSERT_NE(twin, nullptr);
    ManagedTwin::setAddress(twin, gameObjectNativePtrField, &node);
    // What a script holding the twin would be: a reference of its own.
    const uint32_t scriptReference = mono_gchandle_new(twin, 0);
    // release sets handle to 0, so its number is kept to ask afterwards whether it was freed.
    const uint32_t pinning = handle;

    ManagedTwin::release(twin, handle, gameObjectNativePtrField);
    EXPECT_EQ(twin, nullptr);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(mono_gchandle_get_target(pinning), nullptr); // the pinning handle is free

    collectGarbage();
    MonoObject* survivor = mono_gchandle_get_target(scriptReference);
    ASSERT_NE(survivor, nullptr);
    EXPECT_EQ(mono_object_get_class(survivor), gameObjectClass);
    EXPECT_EQ(ManagedTwin::getAddress(survivor, gameObjectNativePtrField), nullptr);
    mono_gchandle_free(scriptReference);
}

TEST(ManagedTwin, ReleaseClearsBothFieldsOfAComponentTwin)
{
    LogRecorder log;
    auto runtime = makeRuntime(log);
    ASSERT_TRUE(runtime->loadAssemblies());
    int component = 0, node = 0;
    uint32_t handle = 0;
    MonoObject* twin = ManagedTwin::create(runtime->componentClass, handle);
    ASSERT_NE(twin, nullptr);
    ManagedTwin::setAddress(twin, componentThisPtrField, &component);
    ManagedTwin::setAddress(twin, componentNativePtrField, &node);
    // Both are read before the release, so the nulls found later are known to come from it; two
    // different locals would expose swapped fields.
    EXPECT_EQ(ManagedTwin::getAddress(twin, componentThisPtrField), &component);
    EXPECT_EQ(ManagedTwin::getAddress(twin, componentNativePtrField), &node);
    const uint32_t scriptReference = mono_gchandle_new(twin, 0);

    ManagedTwin::release(twin, handle, componentThisPtrField, componentNativePtrField);
    MonoObject* survivor = mono_gchandle_get_target(scriptReference);
    ASSERT_NE(survivor, nullptr);
    EXPECT_EQ(ManagedTwin::getAddress(survivor, componentThisPtrField), nullptr);
    EXPECT_EQ(ManagedTwin::getAddress(survivor, componentNativePtrField), nullptr);
    mono_gchandle_free(scriptReference);
}

TEST(ManagedTwin, ReleasingATwinThatDoesNotExistDoesNothing)
{
    MonoObject* twin = nullptr;
    uint32_t handle = 0;
    // A null twin with handle 0 is also the state release leaves behind, so this covers releasing
    // the same twin twice.
    ManagedTwin::release(twin, handle, gameObjectNativePtrField, nullptr);
    EXPECT_EQ(twin, nullptr);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(ManagedTwin::getAddress(nullptr, gameObjectNativePtrField), nullptr);
    ManagedTwin::setAddress(nullptr, gameObjectNativePtrField, &handle); // no twin: nothing to write
}

TEST(ManagedTwin, ATwinMadeBeforeAReloadSurvivesItAndReleasesAfterIt)
{
    LogRecorder log;
    auto runtime = makeRuntime(log);
    ASSERT_TRUE(runtime->loadAssemblies());
    int node = 0;
    uint32_t handle = 0;
    MonoObject* twin = ManagedTwin::create(gameObjectClass, handle);
    ManagedTwin::setAddress(twin, gameObjectNativePtrField, &node);
    const uint32_t scriptReference = mono_gchandle_new(twin, 0);

    // The handle and the address in the twin must both outlive this unload and load, since nothing
    // makes the twin again for its native object.
    runtime->unloadAssemblies();
    ASSERT_TRUE(runtime->loadAssemblies());
    collectGarbage();
    EXPECT_EQ(mono_gchandle_get_target(handle), twin);
    EXPECT_EQ(mono_object_get_class(twin), gameObjectClass); // the engine classes are the same after a reload
    EXPECT_EQ(ManagedTwin::getAddress(twin, gameObjectNativePtrField), &node);

    ManagedTwin::release(twin, handle, gameObjectNativePtrField);
    EXPECT_EQ(ManagedTwin::getAddress(mono_gchandle_get_target(scriptReference), gameObjectNativePtrField), nullptr);
    mono_gchandle_free(scriptReference);
}

TEST(ManagedTwin, ReleaseWhileUnloadedStillFreesTheHandle)
{
    LogRecorder log;
    auto runtime = makeRuntime(log);
    ASSERT_TRUE(runtime->loadAssemblies());
    uint32_t handle = 0;
    MonoObject* twin = ManagedTwin::create(gameObjectClass, handle);
    ASSERT_NE(twin, nullptr);
    const uint32_t pinning = handle;
    // From here the field argument is null and there is nothing to clear, yet a release that gave
    // up for that reason would keep the object pinned.
    runtime->unloadAssemblies();

    ManagedTwin::release(twin, handle, gameObjectNativePtrField); // the published field is null by now
    EXPECT_EQ(twin, nullptr);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(mono_gchandle_get_target(pinning), nullptr);
}

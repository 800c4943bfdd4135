#include "Engine/Scripting/ScriptGlobals.h"

#include "Engine/Scripting/ManagedCalls.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/object.h>
#include <mono/metadata/threads.h>

#include <atomic>
#include <cassert>
#include <cstdint>
#include <utility>
#include <vector>

MonoDomain* scriptDomain = nullptr;
MonoClass* gameObjectClass = nullptr;
MonoClass* transformClass = nullptr;
MonoClass* entityClass = nullptr;
MonoClass* cameraClass = nullptr;
MonoClass* subEntityClass = nullptr;
MonoClass* monoBehaviourClass = nullptr;
MonoClass* textClass = nullptr;
MonoClass* imageClass = nullptr;
MonoClass* buttonClass = nullptr;
MonoClass* rigidbodyClass = nullptr;
MonoClass* animationClass = nullptr;
MonoClass* audioSourceClass = nullptr;
MonoClass* audioListenerClass = nullptr;
MonoClass* navMeshAgentClass = nullptr;
MonoClass* navMeshObstacleClass = nullptr;
MonoClass* boxColliderClass = nullptr;
MonoClass* sphereColliderClass = nullptr;
MonoClass* capsuleColliderClass = nullptr;
MonoClass* meshColliderClass = nullptr;
MonoClass* vehicleClass = nullptr;
MonoClassField* componentThisPtrField = nullptr;
MonoClassField* componentNativePtrField = nullptr;
MonoClassField* gameObjectNativePtrField = nullptr;
MonoClassField* transformNativePtrField = nullptr;
MonoClassField* attachedObjectPtrField = nullptr;
MonoClassField* subEntityPtrField = nullptr;
MonoClassField* monoBehaviourNativePtrField = nullptr;
MonoClassField* monoBehaviourScriptPtrField = nullptr;

bool createManagedTwins = true;

namespace
{
std::atomic<std::uint64_t> constructorGeneration{0};

// A twin class's default constructor, found once per class and domain: the search by name was a third of what a
// twin cost, and building a scene makes several twins for each node.
MonoMethod* defaultConstructor(MonoClass* managedClass)
{
    struct Found
    {
        std::uint64_t generation = ~std::uint64_t(0);
        std::vector<std::pair<MonoClass*, MonoMethod*>> constructors;
    };
    thread_local Found found;
    const std::uint64_t generation = constructorGeneration.load(std::memory_order_acquire);
    if (found.generation != generation)
    {
        found.constructors.clear();
        found.generation = generation;
    }
    for (const auto& [known, constructor] : found.constructors)
        if (known == managedClass)
            return constructor;
    MonoMethod* constructor = mono_class_get_method_from_name(managedClass, ".ctor", 0);
    found.constructors.emplace_back(managedClass, constructor);
    return constructor;
}
}

namespace ManagedTwin
{
void forgetConstructors()
{
    constructorGeneration.fetch_add(1, std::memory_order_acq_rel);
}

MonoObject* create(MonoClass* managedClass, uint32_t& handle)
{
    handle = 0;
    if (!scriptDomain || !managedClass)
        return nullptr;
    mono_thread_attach(scriptDomain);
    MonoObject* twin = mono_object_new(scriptDomain, managedClass);
    if (!twin)
        return nullptr;
    // Pinned before any managed code runs, so the address that native code keeps never moves.
    handle = mono_gchandle_new(twin, 1);
    // The engine's twin classes have trivial constructors; an exception would leave a usable object anyway.
    if (MonoMethod* constructor = defaultConstructor(managedClass))
    {
        MonoObject* exception = nullptr;
        mono_runtime_invoke(constructor, twin, nullptr, &exception);
    }
    return twin;
}

namespace
{
// The IntPtr fields hold no managed reference, so they are read and written in place, at the field's offset in the
// object: Mono's accessors switch the thread into the runtime's own mode and back on every access, which cost as
// much as the rest of a script call that reads one.
void** slotOf(MonoObject* twin, MonoClassField* field)
{
    assert(mono_type_get_type(mono_field_get_type(field)) == MONO_TYPE_I);
    return reinterpret_cast<void**>(reinterpret_cast<char*>(twin) + mono_field_get_offset(field));
}
}

void setAddress(MonoObject* twin, MonoClassField* field, const void* address)
{
    if (!twin || !field)
        return;
    *slotOf(twin, field) = const_cast<void*>(address);
}

void* getAddress(MonoObject* twin, MonoClassField* field)
{
    if (!twin || !field)
        return nullptr;
    return *slotOf(twin, field);
}

void release(MonoObject*& twin, uint32_t& handle, MonoClassField* field1, MonoClassField* field2)
{
    if (!twin && handle == 0)
        return;
    // A twin exists only when Mono runs. With the assemblies unloaded there is no script domain; the
    // twin's own domain is never unloaded (see ScriptRuntime::unloadAssemblies), so it is still safe to
    // touch on a thread that Mono already knows.
    if (scriptDomain)
        mono_thread_attach(scriptDomain);
    if (mono_domain_get())
    {
        setAddress(twin, field1, nullptr);
        setAddress(twin, field2, nullptr);
        if (handle != 0)
            mono_gchandle_free(handle);
    }
    twin = nullptr;
    handle = 0;
}
}

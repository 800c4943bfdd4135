#pragma once

#include <cstdint>

typedef struct _MonoDomain MonoDomain;
typedef struct _MonoClass MonoClass;
typedef struct _MonoClassField MonoClassField;
typedef struct _MonoObject MonoObject;

// The managed classes and fields that native objects need for their twins. They stay null until
// `ScriptRuntime::loadAssemblies` has opened the engine assembly; until then no twin is created.
extern MonoDomain* scriptDomain;
extern MonoClass* gameObjectClass;
extern MonoClass* transformClass;
extern MonoClass* entityClass;
extern MonoClass* cameraClass;
extern MonoClass* subEntityClass;
extern MonoClass* monoBehaviourClass; // read by ScriptInstance
extern MonoClass* textClass;          // the runtime user-interface elements' twins
extern MonoClass* imageClass;
extern MonoClass* buttonClass;
// The component twins' classes, each the class of its component (a BoxCollider component gets a BoxCollider).
extern MonoClass* rigidbodyClass;
extern MonoClass* animationClass;
extern MonoClass* audioSourceClass;
extern MonoClass* audioListenerClass;
extern MonoClass* navMeshAgentClass;
extern MonoClass* navMeshObstacleClass;
extern MonoClass* boxColliderClass;
extern MonoClass* sphereColliderClass;
extern MonoClass* capsuleColliderClass;
extern MonoClass* meshColliderClass;
extern MonoClass* vehicleClass;
extern MonoClassField* componentThisPtrField;       // Component.this_ptr
extern MonoClassField* componentNativePtrField;     // Component.native_ptr
extern MonoClassField* gameObjectNativePtrField;    // GameObject.native_ptr
extern MonoClassField* transformNativePtrField;     // Transform.native_ptr
extern MonoClassField* attachedObjectPtrField;      // AttachedObject.object_ptr
extern MonoClassField* subEntityPtrField;           // SubEntity.subentity_ptr
extern MonoClassField* monoBehaviourNativePtrField; // MonoBehaviour.native_ptr (declared by Component)
extern MonoClassField* monoBehaviourScriptPtrField; // MonoBehaviour.script_ptr

// Set to false while objects are made that scripts never see (grass batches), so they get no twins.
extern bool createManagedTwins;

// Objects made while one lives get no managed twin: engine and editor objects that scripts never see.
class NoManagedTwins
{
public:
    NoManagedTwins() : saved(createManagedTwins) { createManagedTwins = false; }
    ~NoManagedTwins() { createManagedTwins = saved; }
    NoManagedTwins(const NoManagedTwins&) = delete;
    NoManagedTwins& operator=(const NoManagedTwins&) = delete;

private:
    bool saved;
};

namespace ManagedTwin
{
// Creates an object of the class in the script domain, runs its default constructor and pins it with a
// GC handle. Returns null (and handle 0) when there is no script domain or no class.
MonoObject* create(MonoClass* managedClass, uint32_t& handle);
// The classes' constructors that `create` found are stale: the script domain is being replaced.
void forgetConstructors();
// Writes a native address into an IntPtr field of the twin.
void setAddress(MonoObject* twin, MonoClassField* field, const void* address);
// Reads an IntPtr field of the twin back.
void* getAddress(MonoObject* twin, MonoClassField* field);
// Attaches the calling thread to the script domain, clears the address fields of the twin, frees the
// handle and sets both to null/0. Does nothing for a twin that does not exist. While the assemblies are
// unloaded (no script domain) the handle is still freed on a thread that Mono knows; null fields are skipped.
void release(MonoObject*& twin, uint32_t& handle, MonoClassField* field1, MonoClassField* field2 = nullptr);
}

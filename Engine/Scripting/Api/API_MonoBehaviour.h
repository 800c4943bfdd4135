#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <string>
#include <vector>

typedef struct _MonoArray MonoArray;
typedef struct _MonoClass MonoClass;
typedef struct _MonoObject MonoObject;
typedef struct _MonoReflectionType MonoReflectionType;
typedef struct _MonoString MonoString;
typedef unsigned char MonoBoolean;

class GameObject;
class ScriptInstance;

// The calls of the scripts' base class: the script's node, its components and other scripts, the scene-wide
// searches by type and destruction.
class API_MonoBehaviour
{
public:
    static std::vector<InternalCall> calls();

    static MonoObject* get_gameObject(MonoObject* self);
    static MonoObject* get_transform(MonoObject* self);
    static MonoString* get_name(MonoObject* self);
    static MonoString* get_uniqueName(MonoObject* self);
    static MonoBoolean get_enabled(MonoObject* self);
    static void set_enabled(MonoObject* self, MonoBoolean value);
    static MonoObject* get_animation(MonoObject* self);
    static MonoObject* get_audioSource(MonoObject* self);
    static MonoObject* get_navMeshAgent(MonoObject* self);
    static MonoObject* get_rigidbody(MonoObject* self);
    static MonoObject* INTERNAL_get_component_t(MonoObject* self, MonoReflectionType* type);
    static MonoObject* INTERNAL_get_mono_behaviour(MonoObject* self, MonoString* className);
    static MonoObject* INTERNAL_get_mono_behaviour_t(MonoObject* self, MonoReflectionType* type);
    static MonoObject* INTERNAL_find_object_of_type_t(MonoReflectionType* type, MonoBoolean includeInactive);
    static MonoArray* INTERNAL_find_objects_of_type_t(MonoReflectionType* type, MonoBoolean includeInactive);
    static void INTERNAL_destroy(MonoObject* self, MonoObject* target);
    static void INTERNAL_destroy_component(MonoObject* self, MonoObject* component);
    static void INTERNAL_destroy_game_object(MonoObject* self, MonoObject* gameObject);

    // Shared with the game objects' calls.
    // The twin of the node's first component of that type name, from the simple name of the class.
    static MonoObject* componentByClass(GameObject* node, MonoClass* managedClass);
    // The managed object of the node's first script whose class is `managedClass` (exact) or derives from it.
    static MonoObject* scriptByClass(GameObject* node, MonoClass* managedClass, bool exact);
    // Sets the script's flag; enabling an unstarted script of an active node sends it "Start" once.
    static void enableScript(ScriptInstance* script, bool value);
};

#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <string>
#include <vector>

typedef struct _MonoObject MonoObject;
typedef struct _MonoReflectionType MonoReflectionType;
typedef struct _MonoString MonoString;
typedef unsigned char MonoBoolean;

// The calls of a game object: lookups by name, its names, enabled state, tag and layer, its attached object,
// components and scripts.
class API_GameObject
{
public:
    static std::vector<InternalCall> calls();

    static MonoObject* INTERNAL_find(MonoString* name);
    static MonoObject* INTERNAL_getByUniqueName(MonoString* name);
    static MonoString* get_name(MonoObject* self);
    static MonoString* get_uniqueName(MonoObject* self);
    static MonoObject* get_transform(MonoObject* self);
    static MonoBoolean get_enabled(MonoObject* self);
    static void set_enabled(MonoObject* self, MonoBoolean value);
    static MonoString* get_tag(MonoObject* self);
    static void set_tag(MonoObject* self, MonoString* value);
    static MonoString* get_layer(MonoObject* self);
    static void set_layer(MonoObject* self, MonoString* value);
    static MonoObject* get_attachedObject(MonoObject* self);
    static MonoObject* get_animation(MonoObject* self);
    static MonoObject* get_audioSource(MonoObject* self);
    static MonoObject* get_navMeshAgent(MonoObject* self);
    static MonoObject* get_rigidbody(MonoObject* self);
    static MonoObject* INTERNAL_get_component_t(MonoObject* self, MonoReflectionType* type);
    static MonoObject* INTERNAL_get_mono_behaviour(MonoObject* self, MonoString* className);
    static MonoObject* INTERNAL_get_mono_behaviour_t(MonoObject* self, MonoReflectionType* type);

    // "Untagged" followed by the project's tags; "Default" followed by its layers.
    static std::vector<std::string> tagNames();
    static std::vector<std::string> layerNames();
};

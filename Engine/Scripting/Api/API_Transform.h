#pragma once

#include "Engine/Scripting/Api/ApiSupport.h"
#include "Engine/Scripting/InternalCalls.h"

#include <vector>

typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;

// The calls of a node's transform: its world and local pose, scale and place in the hierarchy.
class API_Transform
{
public:
    static std::vector<InternalCall> calls();

    static void INTERNAL_get_position(MonoObject* self, API::Vector3* value);
    static void INTERNAL_set_position(MonoObject* self, API::Vector3* value);
    static void INTERNAL_get_rotation(MonoObject* self, API::Quaternion* value);
    static void INTERNAL_set_rotation(MonoObject* self, API::Quaternion* value);
    static void INTERNAL_get_local_position(MonoObject* self, API::Vector3* value);
    static void INTERNAL_set_local_position(MonoObject* self, API::Vector3* value);
    static void INTERNAL_get_local_rotation(MonoObject* self, API::Quaternion* value);
    static void INTERNAL_set_local_rotation(MonoObject* self, API::Quaternion* value);
    static void INTERNAL_get_scale(MonoObject* self, API::Vector3* value);
    static void INTERNAL_set_scale(MonoObject* self, API::Vector3* value);
    static MonoObject* get_parent(MonoObject* self);
    static void set_parent(MonoObject* self, MonoObject* parent);
    static int get_childCount(MonoObject* self);
    static MonoObject* INTERNAL_get_child(MonoObject* self, int index);
    static MonoObject* INTERNAL_find_child(MonoObject* self, MonoString* name);
    static MonoObject* get_gameObject(MonoObject* self);

    // Moves the node below the new parent (the scene root when null) as its last child, keeping its world pose.
    // False, with a console error naming the call, when the parent is the node itself or below it.
    static bool reparent(Ogre::SceneNode* node, Ogre::SceneNode* newParent, const char* callName);
};

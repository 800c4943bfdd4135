#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <vector>

typedef struct _MonoObject MonoObject;

namespace API
{
struct Vector3;
}

// The script class NavMeshAgent, the twin of the node's navigation agent; it walks in the game's runtime mode
// only. Without a component every call does nothing, the getters answer 0 and the target is left as it was.
class API_NavMeshAgent
{
public:
    static std::vector<InternalCall> calls();

    // World units.
    static float get_radius(MonoObject* self);
    static void set_radius(MonoObject* self, float radius);
    static float get_height(MonoObject* self);
    static void set_height(MonoObject* self, float height);
    // World units per second.
    static float get_speed(MonoObject* self);
    static void set_speed(MonoObject* self, float speed);
    static float get_acceleration(MonoObject* self);
    static void set_acceleration(MonoObject* self, float acceleration);
    static void INTERNAL_getTargetPosition(MonoObject* self, API::Vector3* target);
    // Stores the target and finds the path to it over the navigation mesh from the node's world position.
    static void INTERNAL_setTargetPosition(MonoObject* self, API::Vector3* target);
};

#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <vector>

typedef struct _MonoObject MonoObject;

// The script class SphereCollider.
class API_SphereCollider
{
public:
    static std::vector<InternalCall> calls();

    // Node-local units.
    static float get_radius(MonoObject* self);
    // Replaces the sphere shape.
    static void set_radius(MonoObject* self, float radius);
};

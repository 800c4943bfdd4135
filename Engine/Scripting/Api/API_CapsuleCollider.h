#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <vector>

typedef struct _MonoObject MonoObject;

// The script class CapsuleCollider: a capsule along the node's Y axis.
class API_CapsuleCollider
{
public:
    static std::vector<InternalCall> calls();

    // Node-local units; each setter replaces the capsule shape.
    static float get_radius(MonoObject* self);
    static void set_radius(MonoObject* self, float radius);
    // Between the centres of the two hemispheres.
    static float get_height(MonoObject* self);
    static void set_height(MonoObject* self, float height);
};

#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <cstdint>
#include <vector>

typedef struct _MonoObject MonoObject;

// The script class MeshCollider: the entity's triangles, or their convex hull.
class API_MeshCollider
{
public:
    static std::vector<InternalCall> calls();

    static uint8_t get_convex(MonoObject* self);
    // Stores the flag and builds the shape anew from the node's entity.
    static void set_convex(MonoObject* self, uint8_t convex);
};

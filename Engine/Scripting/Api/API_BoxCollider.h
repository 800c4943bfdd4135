#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <vector>

typedef struct _MonoObject MonoObject;

namespace API
{
struct Vector3;
}

// The script class BoxCollider.
class API_BoxCollider
{
public:
    static std::vector<InternalCall> calls();

    // Half extents, node-local units.
    static void INTERNAL_get_size(MonoObject* self, API::Vector3* size);
    // Replaces the box shape.
    static void INTERNAL_set_size(MonoObject* self, API::Vector3* size);
};

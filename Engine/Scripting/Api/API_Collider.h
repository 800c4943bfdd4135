#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <vector>

typedef struct _MonoObject MonoObject;

namespace API
{
struct Quaternion;
struct Vector3;
}

// The script class Collider, base of the four collider twins: where the shape sits in its node's space. A change
// rebuilds the node's rigid body once it has one. Without a component the setters do nothing and the getters
// leave their argument as it was.
class API_Collider
{
public:
    static std::vector<InternalCall> calls();

    // Node-local units.
    static void INTERNAL_get_offset(MonoObject* self, API::Vector3* offset);
    static void INTERNAL_set_offset(MonoObject* self, API::Vector3* offset);
    static void INTERNAL_get_rotation(MonoObject* self, API::Quaternion* rotation);
    static void INTERNAL_set_rotation(MonoObject* self, API::Quaternion* rotation);
};

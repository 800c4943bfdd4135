#pragma once

#include "Engine/Scripting/Api/ApiSupport.h"
#include "Engine/Scripting/InternalCalls.h"

#include <cstdint>
#include <vector>

typedef struct _MonoArray MonoArray;
typedef struct _MonoObject MonoObject;

namespace API
{
// The managed RayHit in its sequential layout (40 bytes).
struct RayHit
{
    uint8_t hit;
    uint8_t padding[7];
    MonoObject* rigidbody;
    Vector3 point;
    Vector3 normal;
};
static_assert(sizeof(RayHit) == 40, "the managed layout of RayHit");
}

// Ray and sphere queries against the physics world.
class API_Physics
{
public:
    static std::vector<InternalCall> calls();

    static void raycast(API::Vector3* start, API::Vector3* end, API::RayHit* hit);
    static MonoArray* overlapSphere(API::Vector3* centre, float radius);
};

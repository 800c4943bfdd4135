#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <cstdint>
#include <vector>

typedef struct _MonoObject MonoObject;

// The script class Vehicle. Driving reaches the physics world's raycast vehicle, which exists only while the game
// runs; before that, and for a wheel index outside the component's wheel list, the calls do nothing and answer 0.
// Angles are degrees here and radians in the physics world.
class API_Vehicle
{
public:
    static std::vector<InternalCall> calls();

    // The wheels of the component's list.
    static int32_t get_numWheels(MonoObject* self);
    static void INTERNAL_applyEngineForce(MonoObject* self, float force, int32_t wheel);
    static void INTERNAL_setBreak(MonoObject* self, float brake, int32_t wheel);
    static void INTERNAL_setSteering(MonoObject* self, float degrees, int32_t wheel);
    static float INTERNAL_getSteering(MonoObject* self, int32_t wheel);
};

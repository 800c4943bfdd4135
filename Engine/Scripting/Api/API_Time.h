#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <cstdint>
#include <vector>

// The script class Time: the engine's frame time (seconds, the time scale not applied) and time scale.
class API_Time
{
public:
    static std::vector<InternalCall> calls();

    static float get_deltaTime();
    // Frames per second from the last frame time, truncated; 0 before the first frame (frame time 0).
    static int32_t get_frameRate();
    static float get_timeScale();
    // A negative scale is stored as 0.
    static void set_timeScale(float scale);
};

#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <vector>

class API_Random
{
public:
    static std::vector<InternalCall> calls();

    // Uniform between min and max with both ends possible; max below min is allowed. The source is seeded once
    // per run.
    static float Range(float min, float max);
};

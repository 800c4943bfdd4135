#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <vector>

// The script class Vehicle.
class API_Vehicle
{
public:
    static std::vector<InternalCall> calls();
};

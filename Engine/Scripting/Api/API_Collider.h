#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <vector>

// The script class Collider.
class API_Collider
{
public:
    static std::vector<InternalCall> calls();
};

#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <vector>

// The script class Animation.
class API_Animation
{
public:
    static std::vector<InternalCall> calls();
};

#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <vector>

// The script class BoxCollider.
class API_BoxCollider
{
public:
    static std::vector<InternalCall> calls();
};

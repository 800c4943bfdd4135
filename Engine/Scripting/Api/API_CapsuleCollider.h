#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <vector>

// The script class CapsuleCollider.
class API_CapsuleCollider
{
public:
    static std::vector<InternalCall> calls();
};

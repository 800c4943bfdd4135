#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <vector>

// The script class SphereCollider.
class API_SphereCollider
{
public:
    static std::vector<InternalCall> calls();
};

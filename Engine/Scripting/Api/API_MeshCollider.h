#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <vector>

// The script class MeshCollider.
class API_MeshCollider
{
public:
    static std::vector<InternalCall> calls();
};

#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <vector>

// The script class NavMeshAgent.
class API_NavMeshAgent
{
public:
    static std::vector<InternalCall> calls();
};

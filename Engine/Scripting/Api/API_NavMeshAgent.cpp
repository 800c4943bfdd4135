#include "Engine/Scripting/Api/API_NavMeshAgent.h"

std::vector<InternalCall> API_NavMeshAgent::calls()
{
    return {};
}

#include "Engine/Scripting/Api/API_Vehicle.h"

std::vector<InternalCall> API_Vehicle::calls()
{
    return {};
}

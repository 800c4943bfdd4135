#include "Engine/Scripting/Api/API_Collider.h"

std::vector<InternalCall> API_Collider::calls()
{
    return {};
}

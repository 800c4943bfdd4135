#include "Engine/Scripting/Api/API_BoxCollider.h"

std::vector<InternalCall> API_BoxCollider::calls()
{
    return {};
}

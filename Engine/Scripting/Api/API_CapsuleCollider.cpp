#include "Engine/Scripting/Api/API_CapsuleCollider.h"

std::vector<InternalCall> API_CapsuleCollider::calls()
{
    return {};
}

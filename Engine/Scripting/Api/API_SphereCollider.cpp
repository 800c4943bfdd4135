#include "Engine/Scripting/Api/API_SphereCollider.h"

std::vector<InternalCall> API_SphereCollider::calls()
{
    return {};
}

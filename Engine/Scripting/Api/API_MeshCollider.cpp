#include "Engine/Scripting/Api/API_MeshCollider.h"

std::vector<InternalCall> API_MeshCollider::calls()
{
    return {};
}

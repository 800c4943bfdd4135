#include "Engine/Scripting/Api/API_Animation.h"

std::vector<InternalCall> API_Animation::calls()
{
    return {};
}

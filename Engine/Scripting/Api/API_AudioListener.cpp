#include "Engine/Scripting/Api/API_AudioListener.h"

std::vector<InternalCall> API_AudioListener::calls()
{
    return {};
}

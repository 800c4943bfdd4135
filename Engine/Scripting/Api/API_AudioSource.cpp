#include "Engine/Scripting/Api/API_AudioSource.h"

std::vector<InternalCall> API_AudioSource::calls()
{
    return {};
}

#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <vector>

// The script class AudioSource.
class API_AudioSource
{
public:
    static std::vector<InternalCall> calls();
};

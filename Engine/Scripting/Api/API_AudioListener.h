#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <vector>

// The script class AudioListener.
class API_AudioListener
{
public:
    static std::vector<InternalCall> calls();
};

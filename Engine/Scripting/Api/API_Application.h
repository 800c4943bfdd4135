#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <vector>

typedef struct _MonoString MonoString;

class API_Application
{
public:
    static std::vector<InternalCall> calls();

    static MonoString* get_assetsPath();
    // Raises the engine's quit request; only the game's run loop reads it.
    static void INTERNAL_quit();
};

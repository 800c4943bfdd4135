#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <vector>

typedef struct _MonoString MonoString;

// The script class Debug: messages of the game's scripts.
class API_Debug
{
public:
    static std::vector<InternalCall> calls();

    // One line on standard output, flushed (the game player's output, which the editor shows in its console),
    // and the same text in the script host's console. A null message writes nothing.
    static void INTERNAL_log(MonoString* message);
};

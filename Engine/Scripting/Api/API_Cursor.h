#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <cstdint>
#include <vector>

// The script class Cursor: SDL's relative mouse mode (a locked cursor) and the cursor's visibility. Only the
// game's runtime mode hands them to SDL; in the editor, where script constructors run, the calls only remember
// what was asked, so that no script can take the editor's own mouse.
class API_Cursor
{
public:
    static std::vector<InternalCall> calls();

    static uint8_t get_locked();
    static void set_locked(uint8_t locked);
    static uint8_t get_visible();
    static void set_visible(uint8_t visible);

    // The last values scripts asked for; true and false when the program starts.
    static bool visible;
    static bool lockRequested;
};

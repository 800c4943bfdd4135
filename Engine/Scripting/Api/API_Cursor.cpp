/*
 * Lets scripts lock and hide the mouse cursor. The setters record each request in two static
 * fields and pass it on to SDL only in runtime mode, which is checked anew on every call.
 */
#include "Engine/Scripting/Api/API_Cursor.h"

#include "Engine/Services/Engine.h"

#include <SDL.h>

bool API_Cursor::visible = true;
bool API_Cursor::lockRequested = false;

namespace
{
bool actsOnSdl()
{
    return engine.runMode == Engine::RuntimeMode;
}
}

std::vector<InternalCall> API_Cursor::calls()
{
    return {
        {"get_locked", &get_locked},
        {"set_locked", &set_locked},
        {"get_visible", &get_visible},
        {"set_visible", &set_visible},
    };
}

uint8_t API_Cursor::get_locked()
{
    if (!actsOnSdl())
        return lockRequested ? 1 : 0;
    // SDL's own state is the answer here, so a lock that SDL could not establish reads as 0
    // although lockRequested is true.
    return SDL_GetRelativeMouseMode() ? 1 : 0;
}

void API_Cursor::set_locked(uint8_t locked)
{
    // Stored before the mode check, so that get_locked has an answer outside runtime mode too.
    lockRequested = locked != 0;
    if (!actsOnSdl())
        return;
    SDL_SetRelativeMouseMode(lockRequested ? SDL_TRUE : SDL_FALSE);
    // SDL shows the cursor again when relative mode ends; a hidden one stays hidden.
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

uint8_t API_Cursor::get_visible()
{
    return visible ? 1 : 0;
}

void API_Cursor::set_visible(uint8_t value)
{
    visible = value != 0;
    if (actsOnSdl())
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

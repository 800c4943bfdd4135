#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <cstdint>
#include <vector>

typedef struct _MonoObject MonoObject;

// The script class AudioListener, the twin of the listening node's component. Without a component the calls do
// nothing and answer 0 or false; the pause belongs to the game's audio manager and is false without one.
class API_AudioListener
{
public:
    static std::vector<InternalCall> calls();

    static float get_volume(MonoObject* self);
    // Stores the volume and sets the listener's gain.
    static void set_volume(MonoObject* self, float volume);
    // The pause of every sound source at once.
    static uint8_t get_paused(MonoObject* self);
    static void set_paused(MonoObject* self, uint8_t paused);
};

#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <cstdint>
#include <vector>

typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;

// The script class AudioSource, the twin of the node's sound source. Sound plays in the game's runtime mode only;
// in the editor the calls store and report the settings. Without a component every call does nothing and the
// getters answer false, 0 or null.
class API_AudioSource
{
public:
    static std::vector<InternalCall> calls();

    // The clip's asset path: where the asset database has its GUID now (the clip may have been moved), else the
    // stored path.
    static MonoString* get_fileName(MonoObject* self);
    // Stores the path (relative to the assets folder; "" for none), reloads the clip where it plays and takes the
    // GUID the asset database has for it (empty for a path it does not know). A path outside the assets folder is
    // refused with a console error.
    static void set_fileName(MonoObject* self, MonoString* path);
    static uint8_t get_loop(MonoObject* self);
    static void set_loop(MonoObject* self, uint8_t loop);
    static uint8_t get_is2D(MonoObject* self);
    static void set_is2D(MonoObject* self, uint8_t is2D);
    static float get_volume(MonoObject* self);
    static void set_volume(MonoObject* self, float volume);
    // World units.
    static float get_minDistance(MonoObject* self);
    static void set_minDistance(MonoObject* self, float distance);
    static float get_maxDistance(MonoObject* self);
    static void set_maxDistance(MonoObject* self, float distance);
    static uint8_t get_isPlaying(MonoObject* self);
    static uint8_t get_isPaused(MonoObject* self);
    // Starts the loaded clip from its beginning.
    static void INTERNAL_play(MonoObject* self);
    static void INTERNAL_pause(MonoObject* self);
    static void INTERNAL_resume(MonoObject* self);
    // Stops and rewinds.
    static void INTERNAL_stop(MonoObject* self);
};

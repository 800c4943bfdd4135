#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <cstdint>
#include <vector>

typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;

// The script class Animation, the twin of the node's "Animation" clip list. Playback is the engine's, on the twin's
// node; it advances in the game's runtime mode only. Without a component every call does nothing or answers false.
class API_Animation
{
public:
    static std::vector<InternalCall> calls();

    // Starts the clip at once; the list's other clips stop.
    static void INTERNAL_play(MonoObject* self, MonoString* clip);
    // Fades to the clip over `time` seconds; the three modes go to the engine's crossfade unchanged.
    static void INTERNAL_crossFade(MonoObject* self, MonoString* clip, float time, int32_t mode1, int32_t mode2,
                                   int32_t mode3);
    // Stops every clip of the list.
    static void INTERNAL_stop(MonoObject* self);
    // Whether any clip of the list plays or fades.
    static uint8_t get_isPlaying(MonoObject* self);
    static uint8_t INTERNAL_isPlaying(MonoObject* self, MonoString* clip);
    static uint8_t INTERNAL_getLoop(MonoObject* self, MonoString* clip);
    static void INTERNAL_setLoop(MonoObject* self, MonoString* clip, uint8_t loop);
};

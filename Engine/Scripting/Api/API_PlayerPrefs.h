#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <cstdint>
#include <vector>

typedef struct _MonoString MonoString;

// The script class PlayerPrefs over the program's store (Engine/Scripting/PlayerPrefs.h). Keys and strings
// arrive as managed strings; a null one is "".
class API_PlayerPrefs
{
public:
    static std::vector<InternalCall> calls();

    // The setters cannot fail: they answer true.
    static uint8_t TrySetInt(MonoString* key, int32_t value);
    static uint8_t TrySetFloat(MonoString* key, float value);
    static uint8_t TrySetString(MonoString* key, MonoString* value);
    static int32_t GetInt(MonoString* key, int32_t fallback);
    static float GetFloat(MonoString* key, float fallback);
    static MonoString* GetString(MonoString* key, MonoString* fallback);
    static uint8_t HasKey(MonoString* key);
    static void DeleteKey(MonoString* key);
    static void DeleteAll();
    // Writes "PlayerPrefs.bin" into the project's "Library/" folder. A save that fails is one console error; the
    // store and the previous file stay as they were.
    static void Save();
};

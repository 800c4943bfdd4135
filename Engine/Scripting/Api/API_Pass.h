#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <vector>

typedef struct _MonoObject MonoObject;

// The calls of a pass's wrapper; without a pass getters give 0 or null and setters do nothing.
class API_Pass
{
public:
    static std::vector<InternalCall> calls();

    // 1 transparent colour, 2 add, 3 modulate, 4 replace from the blend factors; any other pair 0.
    static int INTERNAL_getBlendingMode(MonoObject* self);
    // 0 to 4 (OGRE's scene blend types); other values change nothing.
    static void INTERNAL_setBlendingMode(MonoObject* self, int mode);
    static int INTERNAL_getIterationType(MonoObject* self);
    // 0 once, 1 once per point light; other values change nothing.
    static void INTERNAL_setIterationType(MonoObject* self, int type);
    static MonoObject* get_vertexShader(MonoObject* self);
    // Null clears the stage's program; a Shader without a program changes nothing. The pass keeps its parameters.
    static void set_vertexShader(MonoObject* self, MonoObject* shader);
    static MonoObject* get_fragmentShader(MonoObject* self);
    static void set_fragmentShader(MonoObject* self, MonoObject* shader);
};

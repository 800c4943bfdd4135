#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <vector>

typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;

// The calls of a wrapper of a high-level GPU program of the "Assets" group.
class API_Shader
{
public:
    static std::vector<InternalCall> calls();

    // A new Shader, or null when the group has no program of that name.
    static MonoObject* INTERNAL_find(MonoString* name);
    static MonoString* get_name(MonoObject* self);
    // 0 vertex, 1 fragment, -1 any other stage or no program.
    static int INTERNAL_getType(MonoObject* self);
};

#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <vector>

typedef struct _MonoObject MonoObject;
typedef unsigned char MonoBoolean;

// The calls that every component twin shares: its enabled flag and its game object.
class API_Component
{
public:
    static std::vector<InternalCall> calls();

    static MonoBoolean get_enabled(MonoObject* self);
    static void set_enabled(MonoObject* self, MonoBoolean value);
    static MonoObject* get_gameObject(MonoObject* self);
};

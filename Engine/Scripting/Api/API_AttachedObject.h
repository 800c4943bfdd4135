#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <vector>

typedef struct _MonoObject MonoObject;

// The calls every movable object's twin shares.
class API_AttachedObject
{
public:
    static std::vector<InternalCall> calls();

    // Through tag points up to the scene node; null without an object or a node.
    static MonoObject* get_gameObject(MonoObject* self);
};

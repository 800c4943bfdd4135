#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <vector>

typedef struct _MonoObject MonoObject;

// The calls of an entity's twin; without an entity the count is 0 and every sub-entity null.
class API_Entity
{
public:
    static std::vector<InternalCall> calls();

    static int get_subEntitiesCount(MonoObject* self);
    // The sub-entity's twin; null outside 0 to count - 1.
    static MonoObject* INTERNAL_getSubEntity(MonoObject* self, int index);
};

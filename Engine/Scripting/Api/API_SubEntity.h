#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <vector>

typedef struct _MonoObject MonoObject;

// The calls of a sub-entity's twin. The source material is the shared one the sub-entity's own copy was made
// from; reading either material first gives the entity its own copies when it has none yet.
class API_SubEntity
{
public:
    static std::vector<InternalCall> calls();

    // A new Material of the current material (loaded); null when there is none.
    static MonoObject* get_material(MonoObject* self);
    // A new Material of the source material (loaded); null when there is still none.
    static MonoObject* get_sharedMaterial(MonoObject* self);
    // A null material or one without a native material changes nothing.
    static void set_material(MonoObject* self, MonoObject* material);
    static void set_sharedMaterial(MonoObject* self, MonoObject* material);
};

#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <vector>

typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;

// The script class PostEffectTechnique: a technique of a post effect's compositor, in technique_ptr.
class API_PostEffectTechnique
{
public:
    static std::vector<InternalCall> calls();

    static MonoObject* INTERNAL_createTargetPass(MonoObject* self);
    static MonoObject* INTERNAL_createTexture(MonoObject* self, MonoString* name);
};

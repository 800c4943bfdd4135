/*
 * Declares the script calls that read and change a single compositor pass; each takes the managed
 * wrapper as its first argument.
 */
#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <vector>

// Declared with Mono's own struct tags, so including this header does not pull in Mono's headers.
typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;

// The script class PostEffectPass: a pass of a post-effect target pass, in pass_ptr.
class API_PostEffectPass
{
public:
    static std::vector<InternalCall> calls();

    static int INTERNAL_getPassType(MonoObject* self);
    // Refuses, with a console error, a value outside OGRE's pass types.
    static void INTERNAL_setPassType(MonoObject* self, int type);
    static int get_identifier(MonoObject* self);
    static void set_identifier(MonoObject* self, int identifier);
    static MonoString* get_materialName(MonoObject* self);
    static void set_materialName(MonoObject* self, MonoString* name);
    static void INTERNAL_setInput(MonoObject* self, int unit, MonoString* name, int index);
    static void INTERNAL_setFirstRenderQueue(MonoObject* self, int queue);
    static void INTERNAL_setLastRenderQueue(MonoObject* self, int queue);
};

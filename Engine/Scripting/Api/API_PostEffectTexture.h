#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <vector>

typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;

// The script class PostEffectTexture: a texture definition of a post-effect technique, in texture_ptr. A width
// or height of 0 follows the render target's, times the factor.
class API_PostEffectTexture
{
public:
    static std::vector<InternalCall> calls();

    static int get_width(MonoObject* self);
    static void set_width(MonoObject* self, int width);
    static int get_height(MonoObject* self);
    static void set_height(MonoObject* self, int height);
    static float get_targetWidthScaled(MonoObject* self);
    static void set_targetWidthScaled(MonoObject* self, float factor);
    static float get_targetHeightScaled(MonoObject* self);
    static void set_targetHeightScaled(MonoObject* self, float factor);
    static MonoString* get_referenceTarget(MonoObject* self);
    static void set_referenceTarget(MonoObject* self, MonoString* name);
    static MonoString* get_referenceName(MonoObject* self);
    static void set_referenceName(MonoObject* self, MonoString* name);
};

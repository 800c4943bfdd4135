#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <cstdint>
#include <vector>

typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;
typedef unsigned char MonoBoolean;

namespace Ogre
{
class CompositionTargetPass;
}

// The script class PostEffectTargetPass: a target pass of a post-effect technique, in pass_ptr.
class API_PostEffectTargetPass
{
public:
    static std::vector<InternalCall> calls();

    static MonoObject* INTERNAL_createPass(MonoObject* self);
    static int INTERNAL_getInputMode(MonoObject* self);
    static void INTERNAL_setInputMode(MonoObject* self, int mode);
    static MonoBoolean get_onlyInitial(MonoObject* self);
    static void set_onlyInitial(MonoObject* self, MonoBoolean value);
    static MonoString* get_output(MonoObject* self);
    static void set_output(MonoObject* self, MonoString* name);

    // A new managed wrapper of the target pass of the compositor of that link; null without a script domain or target
    // pass.
    static MonoObject* wrap(Ogre::CompositionTargetPass* pass, intptr_t compositorLink);
};

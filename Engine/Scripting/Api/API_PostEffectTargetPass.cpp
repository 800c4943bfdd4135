/*
 * Lets scripts build and configure a target pass, the step of a compositor that renders into one
 * texture or into the final output. wrap makes the managed object for an OGRE target pass, and the
 * other calls resolve that object back through targetPassOf. INTERNAL_createPass adds a pass and
 * gives it the same owner link, so the whole tree of wrappers refers to one compositor. When no
 * target pass is found, getters return 0 or null and setters do nothing.
 */
#include "Engine/Scripting/Api/API_PostEffectTargetPass.h"

#include "Engine/Scripting/Api/ApiSupport.h"
#include "Engine/Scripting/Api/CompositorParts.h"
#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"

#include <OgreCompositionPass.h>
#include <OgreCompositionTargetPass.h>

namespace
{
// Finds the target pass from the stored pointer and its owner link, the two values that wrap puts
// into the object.
Ogre::CompositionTargetPass* targetPassOf(MonoObject* self, const char* callName)
{
    ScriptRuntime* runtime = engine.scriptRuntime;
    return runtime ? static_cast<Ogre::CompositionTargetPass*>(CompositorParts::partOf(
                         self, runtime->postEffectTargetPassPtrField, runtime->postEffectTargetPassOwnerLinkField,
                         callName))
                   : nullptr;
}
}

std::vector<InternalCall> API_PostEffectTargetPass::calls()
{
    return {
        {"INTERNAL_createPass", &INTERNAL_createPass},
        {"INTERNAL_getInputMode", &INTERNAL_getInputMode},
        {"INTERNAL_setInputMode", &INTERNAL_setInputMode},
        {"get_onlyInitial", &get_onlyInitial},
        {"set_onlyInitial", &set_onlyInitial},
        {"get_output", &get_output},
        {"set_output", &set_output},
    };
}

// Serves both the output target pass of a new technique and the target passes scripts add. The
// caller supplies the link because this function is given nothing else that leads to the
// compositor.
MonoObject* API_PostEffectTargetPass::wrap(Ogre::CompositionTargetPass* pass, intptr_t compositorLink)
{
    ScriptRuntime* runtime = engine.scriptRuntime;
    MonoObject* wrapper = pass && runtime ? API::newObject(runtime->postEffectTargetPassClass) : nullptr;
    if (wrapper)
        CompositorParts::link(wrapper, runtime->postEffectTargetPassPtrField,
                              runtime->postEffectTargetPassOwnerLinkField, pass, compositorLink);
    return wrapper;
}

MonoObject* API_PostEffectTargetPass::INTERNAL_createPass(MonoObject* self)
{
    return API::guarded<MonoObject*>("PostEffectTargetPass::INTERNAL_createPass", nullptr, [&]() -> MonoObject* {
        // Used below without a test: targetPassOf returns a target pass only when the runtime
        // exists.
        ScriptRuntime* runtime = engine.scriptRuntime;
        Ogre::CompositionTargetPass* target = targetPassOf(self, "PostEffectTargetPass::INTERNAL_createPass");
        if (!target)
            return nullptr;
        // A new pass starts as a render quad, the kind that draws a material over the whole
        // target; INTERNAL_setPassType can change it afterwards.
        Ogre::CompositionPass* pass = target->createPass(Ogre::CompositionPass::PT_RENDERQUAD);
        // The scheme belongs to the target pass, not to the new pass, so setting it again for each
        // further pass changes nothing.
        target->setMaterialScheme("Default");
        MonoObject* wrapper = API::newObject(runtime->postEffectPassClass);
        // The owner link is copied from this target pass, so the new pass depends on the same
        // compositor.
        if (wrapper)
            CompositorParts::link(wrapper, runtime->postEffectPassPtrField, runtime->postEffectPassOwnerLinkField, pass,
                                  CompositorParts::ownerOf(self, runtime->postEffectTargetPassOwnerLinkField));
        return wrapper;
    });
}

int API_PostEffectTargetPass::INTERNAL_getInputMode(MonoObject* self)
{
    Ogre::CompositionTargetPass* target = targetPassOf(self, "PostEffectTargetPass::INTERNAL_getInputMode");
    return target ? int(target->getInputMode()) : 0;
}

void API_PostEffectTargetPass::INTERNAL_setInputMode(MonoObject* self, int mode)
{
    Ogre::CompositionTargetPass* target = targetPassOf(self, "PostEffectTargetPass::INTERNAL_setInputMode");
    if (!target)
        return;
    // OGRE knows two modes; another value would reach its compositor as garbage.
    if (mode != Ogre::CompositionTargetPass::IM_NONE && mode != Ogre::CompositionTargetPass::IM_PREVIOUS)
    {
        API::reportError("PostEffectTargetPass::INTERNAL_setInputMode", "no input mode " + std::to_string(mode));
        return;
    }
    target->setInputMode(Ogre::CompositionTargetPass::InputMode(mode));
}

MonoBoolean API_PostEffectTargetPass::get_onlyInitial(MonoObject* self)
{
    Ogre::CompositionTargetPass* target = targetPassOf(self, "PostEffectTargetPass::get_onlyInitial");
    return target && target->getOnlyInitial() ? 1 : 0;
}

// With onlyInitial set, OGRE runs this target pass once after the effect is enabled and then skips
// it on later frames.
void API_PostEffectTargetPass::set_onlyInitial(MonoObject* self, MonoBoolean value)
{
    if (Ogre::CompositionTargetPass* target = targetPassOf(self, "PostEffectTargetPass::set_onlyInitial"))
        target->setOnlyInitial(value != 0);
}

MonoString* API_PostEffectTargetPass::get_output(MonoObject* self)
{
    Ogre::CompositionTargetPass* target = targetPassOf(self, "PostEffectTargetPass::get_output");
    return target ? API::toManagedText(target->getOutputName()) : nullptr;
}

// The output is named, not linked: it should match a texture defined in the same technique, which
// OGRE looks up when it builds the instance.
void API_PostEffectTargetPass::set_output(MonoObject* self, MonoString* name)
{
    if (Ogre::CompositionTargetPass* target = targetPassOf(self, "PostEffectTargetPass::set_output"))
        target->setOutputName(API::toEngineText(name));
}

/*
 * Adds target passes and textures to the technique of a post effect. Both calls resolve the
 * managed technique, let OGRE create the part inside it, set its starting values and return a new
 * wrapper. The wrapper gets the technique's own owner link, so every part leads back to the same
 * compositor. The technique owns the parts; the wrappers only point at them.
 */
#include "Engine/Scripting/Api/API_PostEffectTechnique.h"

#include "Engine/Scripting/Api/API_PostEffectTargetPass.h"
#include "Engine/Scripting/Api/ApiSupport.h"
#include "Engine/Scripting/Api/CompositorParts.h"
#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"

#include <OgreCompositionTargetPass.h>
#include <OgreCompositionTechnique.h>

namespace
{
// Null without a runtime, so a technique returned here also shows that the runtime exists.
Ogre::CompositionTechnique* techniqueOf(MonoObject* self, const char* callName)
{
    ScriptRuntime* runtime = engine.scriptRuntime;
    return runtime ? static_cast<Ogre::CompositionTechnique*>(CompositorParts::partOf(
                         self, runtime->postEffectTechniquePtrField, runtime->postEffectTechniqueOwnerLinkField, callName))
                   : nullptr;
}

// The link of the compositor this technique belongs to, to be passed on to the parts created from
// it; 0 without a runtime.
intptr_t ownerOf(MonoObject* self)
{
    ScriptRuntime* runtime = engine.scriptRuntime;
    return runtime ? CompositorParts::ownerOf(self, runtime->postEffectTechniqueOwnerLinkField) : 0;
}
}

std::vector<InternalCall> API_PostEffectTechnique::calls()
{
    return {
        {"INTERNAL_createTargetPass", &INTERNAL_createTargetPass},
        {"INTERNAL_createTexture", &INTERNAL_createTexture},
    };
}

MonoObject* API_PostEffectTechnique::INTERNAL_createTargetPass(MonoObject* self)
{
    return API::guarded<MonoObject*>("PostEffectTechnique::INTERNAL_createTargetPass", nullptr,
                                     [&]() -> MonoObject* {
                                         Ogre::CompositionTechnique* technique =
                                             techniqueOf(self, "PostEffectTechnique::INTERNAL_createTargetPass");
                                         if (!technique)
                                             return nullptr;
                                         Ogre::CompositionTargetPass* pass = technique->createTargetPass();
                                         // The target pass starts without input; a script that
                                         // wants the previous image asks for it with
                                         // INTERNAL_setInputMode.
                                         pass->setInputMode(Ogre::CompositionTargetPass::IM_NONE);
                                         return API_PostEffectTargetPass::wrap(pass, ownerOf(self));
                                     });
}

MonoObject* API_PostEffectTechnique::INTERNAL_createTexture(MonoObject* self, MonoString* name)
{
    return API::guarded<MonoObject*>("PostEffectTechnique::INTERNAL_createTexture", nullptr, [&]() -> MonoObject* {
        ScriptRuntime* runtime = engine.scriptRuntime;
        Ogre::CompositionTechnique* technique = techniqueOf(self, "PostEffectTechnique::INTERNAL_createTexture");
        if (!technique)
            return nullptr;
        Ogre::CompositionTechnique::TextureDefinition* texture =
            technique->createTextureDefinition(API::toEngineText(name));
        // To OGRE a size of 0 means "take it from the viewport", multiplied by the scale factors.
        // A script that sets neither width nor height so gets a texture that follows the viewport.
        texture->width = 0;
        texture->height = 0;
        // One entry means one render target. The format has 16 bits per pixel: five for each
        // colour and a single one for alpha.
        texture->formatList = {Ogre::PF_A1R5G5B5};
        MonoObject* wrapper = API::newObject(runtime->postEffectTextureClass);
        if (!wrapper)
            return nullptr;
        // The definition is not copied: the wrapper points at the one inside the technique, so
        // later property changes reach OGRE's own data.
        CompositorParts::link(wrapper, runtime->postEffectTexturePtrField, runtime->postEffectTextureOwnerLinkField,
                              texture, ownerOf(self));
        return wrapper;
    });
}

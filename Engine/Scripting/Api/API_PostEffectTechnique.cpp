#include "Engine/Scripting/Api/API_PostEffectTechnique.h"

#include "Engine/Scripting/Api/API_PostEffectTargetPass.h"
#include "Engine/Scripting/Api/ApiSupport.h"
#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"

#include <OgreCompositionTargetPass.h>
#include <OgreCompositionTechnique.h>

namespace
{
Ogre::CompositionTechnique* techniqueOf(MonoObject* self)
{
    ScriptRuntime* runtime = engine.scriptRuntime;
    return self && runtime ? static_cast<Ogre::CompositionTechnique*>(
                                 ManagedTwin::getAddress(self, runtime->postEffectTechniquePtrField))
                           : nullptr;
}
}

std::vector<InternalCall> API_PostEffectTechnique::calls()
{
    return {
        {"INTERNAL_createTargetPass", reinterpret_cast<const void*>(&INTERNAL_createTargetPass)},
        {"INTERNAL_createTexture", reinterpret_cast<const void*>(&INTERNAL_createTexture)},
    };
}

MonoObject* API_PostEffectTechnique::INTERNAL_createTargetPass(MonoObject* self)
{
    return API::guarded<MonoObject*>("PostEffectTechnique::INTERNAL_createTargetPass", nullptr,
                                     [&]() -> MonoObject* {
                                         Ogre::CompositionTechnique* technique = techniqueOf(self);
                                         if (!technique)
                                             return nullptr;
                                         Ogre::CompositionTargetPass* pass = technique->createTargetPass();
                                         pass->setInputMode(Ogre::CompositionTargetPass::IM_NONE);
                                         return API_PostEffectTargetPass::wrap(pass);
                                     });
}

MonoObject* API_PostEffectTechnique::INTERNAL_createTexture(MonoObject* self, MonoString* name)
{
    return API::guarded<MonoObject*>("PostEffectTechnique::INTERNAL_createTexture", nullptr, [&]() -> MonoObject* {
        ScriptRuntime* runtime = engine.scriptRuntime;
        Ogre::CompositionTechnique* technique = techniqueOf(self);
        if (!technique)
            return nullptr;
        Ogre::CompositionTechnique::TextureDefinition* texture =
            technique->createTextureDefinition(API::toEngineText(name));
        texture->width = 0;
        texture->height = 0;
        texture->formatList = {Ogre::PF_A1R5G5B5};
        MonoObject* wrapper = API::newObject(runtime->postEffectTextureClass);
        if (!wrapper)
            return nullptr;
        ManagedTwin::setAddress(wrapper, runtime->postEffectTexturePtrField, texture);
        return wrapper;
    });
}

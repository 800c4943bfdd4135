/*
 * Ties managed wrappers to the parts of a compositor and checks at each lookup that the part still
 * exists. The owner link is resolved to a live compositor first, and only then is the stored
 * address searched for among its techniques, textures, target passes and passes. Nothing here owns
 * a part or keeps its compositor alive.
 */
#include "Engine/Scripting/Api/CompositorParts.h"

#include "Engine/Scripting/Api/ApiSupport.h"
#include "Engine/Scripting/Api/ResourceLinks.h"
#include "Engine/Scripting/ScriptGlobals.h"

#include <OgreCompositionPass.h>
#include <OgreCompositionTargetPass.h>
#include <OgreCompositionTechnique.h>
#include <OgreCompositor.h>

void CompositorParts::link(MonoObject* wrapper, MonoClassField* partField, MonoClassField* ownerField, const void* part,
                           intptr_t compositorLink)
{
    // Both fields are set or neither, since partOf cannot confirm an address without its owner.
    if (!wrapper || !partField || !ownerField)
        return;
    ManagedTwin::setAddress(wrapper, partField, part);
    ManagedTwin::setAddress(wrapper, ownerField, reinterpret_cast<const void*>(compositorLink));
}

intptr_t CompositorParts::ownerOf(MonoObject* wrapper, MonoClassField* ownerField)
{
    return wrapper && ownerField ? intptr_t(ManagedTwin::getAddress(wrapper, ownerField)) : 0;
}

void* CompositorParts::partOf(MonoObject* wrapper, MonoClassField* partField, MonoClassField* ownerField,
                              const char* callName)
{
    void* part = wrapper && partField ? ManagedTwin::getAddress(wrapper, partField) : nullptr;
    // A wrapper that was never linked reads null silently; only a stored part that cannot be found
    // is reported.
    if (!part)
        return nullptr;
    // The part's address is only compared until the compositor is known to hold it.
    auto* compositor = static_cast<Ogre::Compositor*>(ResourceLinks::resourceOf(ownerOf(wrapper, ownerField)));
    if (compositor && holds(*compositor, part))
        return part;
    API::reportGone(callName, "post effect");
    return nullptr;
}

bool CompositorParts::holds(Ogre::Compositor& compositor, const void* part)
{
    for (size_t t = 0; t < compositor.getNumTechniques(); ++t)
    {
        Ogre::CompositionTechnique* technique = compositor.getTechnique(t);
        // Addresses are compared as void pointers, so link must have been given the pointer type
        // that these lists hold.
        if (technique == part)
            return true;
        for (const auto* texture : technique->getTextureDefinitions())
            if (texture == part)
                return true;
        auto holdsTarget = [part](const Ogre::CompositionTargetPass* target)
        {
            if (target == part)
                return true;
            for (const auto* pass : target->getPasses())
                if (pass == part)
                    return true;
            return false;
        };
        for (const auto* target : technique->getTargetPasses())
            if (holdsTarget(target))
                return true;
        // The output target is held apart from the list above, and is tested for null because
        // holdsTarget reads its passes.
        if (technique->getOutputTargetPass() && holdsTarget(technique->getOutputTargetPass()))
            return true;
    }
    return false;
}

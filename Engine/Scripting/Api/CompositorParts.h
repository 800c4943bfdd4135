#pragma once

#include <cstdint>

typedef struct _MonoObject MonoObject;
typedef struct _MonoClassField MonoClassField;

namespace Ogre
{
class Compositor;
}

// The wrappers of a post effect's parts (PostEffectTechnique, PostEffectTargetPass, PostEffectPass,
// PostEffectTexture) keep the part's address beside owner_link, the link (ResourceLinks.h) of the compositor that
// holds it. Every call looks the part up in that compositor, so a part whose post effect was destroyed, and with it
// the compositor and its parts, reads null instead of freed memory. A compositor has a handful of parts: the walk
// is a few compares.
class CompositorParts
{
public:
    // Sets the wrapper's part field and owner_link.
    static void link(MonoObject* wrapper, MonoClassField* partField, MonoClassField* ownerField, const void* part,
                     intptr_t compositorLink);
    // The wrapper's part while its compositor lives and holds it; else null, and with a call name one console error.
    static void* partOf(MonoObject* wrapper, MonoClassField* partField, MonoClassField* ownerField,
                        const char* callName);
    // The wrapper's owner_link, for the parts it makes.
    static intptr_t ownerOf(MonoObject* wrapper, MonoClassField* ownerField);

private:
    static bool holds(Ogre::Compositor& compositor, const void* part);
};

#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <OgreTexture.h>

#include <string>
#include <vector>

typedef struct _MonoObject MonoObject;

// The calls of an image's twin, and the texture wrappers that the image and button calls hand out and take.
class API_Image
{
public:
    static std::vector<InternalCall> calls();

    static MonoObject* get_image(MonoObject* self);
    static void set_image(MonoObject* self, MonoObject* texture);

    // A new Texture2D for the texture (it does not own it); null for no texture or without a script domain.
    static MonoObject* textureWrapper(const Ogre::TexturePtr& texture);
    // The resource name of the wrapper's texture; "" for a null wrapper or one without a texture.
    static std::string textureNameOf(MonoObject* wrapper);
};

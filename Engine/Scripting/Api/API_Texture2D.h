#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <vector>

typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;

namespace Ogre
{
class Texture;
}

// The script class Texture2D: a texture of the project's assets that scripts draw with GUI and the
// user-interface calls. The managed object holds the OGRE texture's link (ResourceLinks.h) in _texPtr
// and owns nothing.
class API_Texture2D
{
public:
    static std::vector<InternalCall> calls();

    static MonoObject* INTERNAL_loadFromFile(MonoString* path);
    static int get_width(MonoObject* self);
    static int get_height(MonoObject* self);

    // The texture of a Texture2D object; null for a null object or one that was never loaded.
    static Ogre::Texture* textureOf(MonoObject* texture);
};

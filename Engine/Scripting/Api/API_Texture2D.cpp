/*
 * Loads textures from the project's assets for scripts and answers their size in pixels. The load
 * puts a ResourceLinks link into the managed object's _texPtr; the size calls go back through
 * textureOf, which turns that link into the OGRE texture or null, and answer 0 for null.
 */
#include "Engine/Scripting/Api/API_Texture2D.h"

#include "Engine/Scripting/Api/ApiSupport.h"
#include "Engine/Scripting/Api/ResourceLinks.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"

#include <OgreTextureManager.h>
#include <mono/metadata/object.h>

std::vector<InternalCall> API_Texture2D::calls()
{
    return {
        {"INTERNAL_loadFromFile", &INTERNAL_loadFromFile},
        {"get_width", &get_width},
        {"get_height", &get_height},
    };
}

Ogre::Texture* API_Texture2D::textureOf(MonoObject* texture)
{
    return static_cast<Ogre::Texture*>(ResourceLinks::resourceOf(intptr_t(API::addressNamed(texture, "_texPtr"))));
}

MonoObject* API_Texture2D::INTERNAL_loadFromFile(MonoString* path)
{
    return API::guarded<MonoObject*>("Texture2D::INTERNAL_loadFromFile", nullptr, [&]() -> MonoObject* {
        const std::string name = API::confinedAssetName("Texture2D::INTERNAL_loadFromFile", API::toEngineText(path));
        if (name.empty() || !engine.scriptRuntime)
            return nullptr;
        // OGRE hands back the texture it already has under this name in the group, so several
        // script objects can stand for one texture.
        Ogre::TexturePtr texture = Ogre::TextureManager::getSingleton().load(
            name, "Assets", Ogre::TEX_TYPE_2D, Ogre::MIP_DEFAULT, 1.0f, Ogre::PF_UNKNOWN, false);
        if (!texture)
            return nullptr;
        MonoObject* object = API::newObject(engine.scriptRuntime->texture2DClass);
        // The field takes the link, not the texture's address, because textureOf passes the same
        // value to ResourceLinks::resourceOf; the two must change together.
        API::setAddressNamed(object, "_texPtr", reinterpret_cast<const void*>(ResourceLinks::linkOf(texture)));
        API::setObjectNamed(object, "_file_path", reinterpret_cast<MonoObject*>(path));
        return object;
    });
}

int API_Texture2D::get_width(MonoObject* self)
{
    Ogre::Texture* texture = textureOf(self);
    return texture ? int(texture->getWidth()) : 0;
}

int API_Texture2D::get_height(MonoObject* self)
{
    Ogre::Texture* texture = textureOf(self);
    return texture ? int(texture->getHeight()) : 0;
}

#include "Engine/OgreExtensions/SubEntityData.h"

#include <OgreSubEntity.h>
#include <OgreTexture.h>

namespace
{
// Scene clearing reads the original material under this key as well; both sides must agree on it and on the
// stored type (Ogre::MaterialPtr).
// Strings made once: each frame's material set-up reads both of every sub-entity.
const Ogre::String ORIGINAL_MATERIAL_KEY = "mOriginalMaterial";
const Ogre::String LIGHTMAP_TEXTURE_KEY = "mLightmapTexture";

template <typename Pointer> Pointer readBinding(const Ogre::SubEntity* subEntity, const Ogre::String& key)
{
    // OGRE's accessor is not const, although reading leaves the bindings unchanged.
    const Ogre::Any& value = const_cast<Ogre::SubEntity*>(subEntity)->getUserObjectBindings().getUserAny(key);
    if (value.has_value() && value.type() == typeid(Pointer))
        return Ogre::any_cast<Pointer>(value);
    return Pointer();
}

unsigned long long writeCount = 0;

template <typename Pointer>
void writeBinding(Ogre::SubEntity* subEntity, const Ogre::String& key, const Pointer& pointer)
{
    ++writeCount;
    if (pointer)
        subEntity->getUserObjectBindings().setUserAny(key, Ogre::Any(pointer));
    else
        subEntity->getUserObjectBindings().eraseUserAny(key);
}
}

Ogre::MaterialPtr SubEntityData::getOriginalMaterial(const Ogre::SubEntity* subEntity)
{
    return readBinding<Ogre::MaterialPtr>(subEntity, ORIGINAL_MATERIAL_KEY);
}

void SubEntityData::setOriginalMaterial(Ogre::SubEntity* subEntity, const Ogre::MaterialPtr& material)
{
    writeBinding(subEntity, ORIGINAL_MATERIAL_KEY, material);
}

Ogre::TexturePtr SubEntityData::getLightmapTexture(const Ogre::SubEntity* subEntity)
{
    return readBinding<Ogre::TexturePtr>(subEntity, LIGHTMAP_TEXTURE_KEY);
}

void SubEntityData::setLightmapTexture(Ogre::SubEntity* subEntity, const Ogre::TexturePtr& texture)
{
    writeBinding(subEntity, LIGHTMAP_TEXTURE_KEY, texture);
}

unsigned long long SubEntityData::writes()
{
    return writeCount;
}

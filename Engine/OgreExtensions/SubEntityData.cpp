#include "Engine/OgreExtensions/SubEntityData.h"

#include <OgreSubEntity.h>
#include <OgreTexture.h>

namespace
{
// A string made once: each frame's material set-up reads it for every sub-entity.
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

// The original material is the sub-entity's keyless user object, which OGRE keeps apart for fast access: every
// frame's material set-up and every script's SubEntity.material ask for it, and a keyed entry is a lookup by name.
namespace
{
const Ogre::Any& originalBinding(const Ogre::SubEntity* subEntity)
{
    return const_cast<Ogre::SubEntity*>(subEntity)->getUserObjectBindings().getUserAny();
}
}

Ogre::MaterialPtr SubEntityData::getOriginalMaterial(const Ogre::SubEntity* subEntity)
{
    const Ogre::Any& value = originalBinding(subEntity);
    if (value.has_value() && value.type() == typeid(Ogre::MaterialPtr))
        return Ogre::any_cast<Ogre::MaterialPtr>(value);
    return Ogre::MaterialPtr();
}

bool SubEntityData::hasOriginalMaterial(const Ogre::SubEntity* subEntity)
{
    const Ogre::MaterialPtr* material = Ogre::any_cast<Ogre::MaterialPtr>(&originalBinding(subEntity));
    return material && *material;
}

void SubEntityData::setOriginalMaterial(Ogre::SubEntity* subEntity, const Ogre::MaterialPtr& material)
{
    ++writeCount;
    subEntity->getUserObjectBindings().setUserAny(material ? Ogre::Any(material) : Ogre::Any());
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

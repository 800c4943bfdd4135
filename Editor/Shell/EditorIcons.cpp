/*
 * Loads icons as white textures that keep their alpha, and turns textures into ImGui ids. load()
 * registers its result in OGRE's texture manager under the icon's name, which serves as the cache:
 * a later call finds it there and does not read the file again.
 */
#include "Editor/Shell/EditorIcons.h"

#include <OgreException.h>
#include <OgreImage.h>
#include <OgreLogManager.h>
#include <OgreResourceGroupManager.h>
#include <OgreTextureManager.h>

#include <cstdint>

namespace EditorIcons
{
namespace
{
const char* const EDITOR_GROUP = "Editor";
}

Ogre::TexturePtr load(const std::string& name)
{
    Ogre::TextureManager& textures = Ogre::TextureManager::getSingleton();
    if (Ogre::TexturePtr existing = textures.getByName(name, EDITOR_GROUP))
        return existing;
    Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
    // The group is tested first, because OGRE throws when asked about a resource in an unknown
    // group.
    if (!groups.resourceGroupExists(EDITOR_GROUP) || !groups.resourceExists(EDITOR_GROUP, name))
        return Ogre::TexturePtr();
    try
    {
        Ogre::Image image;
        image.load(name, EDITOR_GROUP);
        for (uint32_t y = 0; y < image.getHeight(); ++y)
            for (uint32_t x = 0; x < image.getWidth(); ++x)
            {
                const Ogre::ColourValue colour = image.getColourAt(x, y, 0);
                // ImGui multiplies the texture by its tint, so only white takes the tint
                // unchanged: (0.2, 0.2, 0.2, 0.8) becomes (1, 1, 1, 0.8).
                image.setColourAt(Ogre::ColourValue(1.0f, 1.0f, 1.0f, colour.a), x, y, 0);
            }
        return textures.loadImage(name, EDITOR_GROUP, image, Ogre::TEX_TYPE_2D, Ogre::MIP_DEFAULT, 1.0f);
    }
    catch (const Ogre::Exception& error)
    {
        Ogre::LogManager::getSingleton().logError("EditorIcons: " + name + " cannot be loaded: " + error.getDescription());
        return Ogre::TexturePtr();
    }
}

void* textureId(const Ogre::TexturePtr& texture)
{
    return texture ? reinterpret_cast<void*>(static_cast<uintptr_t>(texture->getHandle())) : nullptr;
}
}

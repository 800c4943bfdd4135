/*
 * Looks for the texture in three places, from cheapest to dearest: the texture manager, the
 * resource group's index, then the file itself. The last step registers its texture under the same
 * name and group, so the next call ends at the first step.
 */
#include "Engine/Services/AssetTextures.h"

#include "Engine/Services/Engine.h"
#include "Engine/Core/FileSystemHelpers.h"

#include <OgreDataStream.h>
#include <OgreImage.h>
#include <OgreResourceGroupManager.h>
#include <OgreTextureManager.h>

#include <fstream>

Ogre::TexturePtr loadAssetTexture(const std::string& relativePath, Ogre::PixelFormat format)
{
    const std::string group = "Assets";
    Ogre::TextureManager& textures = Ogre::TextureManager::getSingleton();
    if (Ogre::TexturePtr loaded = textures.getByName(relativePath, group))
    {
        // A texture can be known by name yet not loaded. The format argument plays no part in this
        // branch.
        loaded->load();
        return loaded;
    }
    if (Ogre::ResourceGroupManager::getSingleton().resourceExists(group, relativePath))
        return textures.load(relativePath, group, Ogre::TEX_TYPE_2D, Ogre::MIP_DEFAULT, 1.0f, format, false);

    std::ifstream stream(engine.getAssetsPath() + relativePath, std::ios::binary);
    if (!stream)
        OGRE_EXCEPT(Ogre::Exception::ERR_FILE_NOT_FOUND, "Cannot open " + engine.getAssetsPath() + relativePath,
                    "loadAssetTexture");
    // False keeps the data stream from deleting the ifstream, which is a local variable.
    Ogre::DataStreamPtr data(new Ogre::FileStreamDataStream(&stream, false));
    Ogre::Image image;
    image.load(data, FileSystemHelpers::getExtension(relativePath));
    // Here the alpha flag comes before the format, unlike in load() above.
    return textures.loadImage(relativePath, group, image, Ogre::TEX_TYPE_2D, Ogre::MIP_DEFAULT, 1.0f, false, format);
}

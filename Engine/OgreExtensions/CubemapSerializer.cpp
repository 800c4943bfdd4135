#include "Engine/OgreExtensions/CubemapSerializer.h"

#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/OgreExtensions/MaterialScriptWriter.h"

#include <OgreLogManager.h>

bool CubemapSerializer::exportCubemap(const CubemapPtr& cubemap, const Ogre::String& fileName)
{
    if (!cubemap)
        return false;
    const auto& c = *cubemap;
    for (const Ogre::String& name : {c.getName(), c.getTextureFront(), c.getTextureBack(), c.getTextureLeft(),
                                     c.getTextureRight(), c.getTextureUp(), c.getTextureDown()})
        if (!MaterialScriptWriter::canWrite(name))
        {
            // Written, it would read back as another name: the file on disk stays as it was.
            Ogre::LogManager::getSingleton().logError("CubemapSerializer: " + fileName + " is not written: a script " +
                                                      "cannot hold the name \"" + name + "\"");
            return false;
        }
    return FileSystemHelpers::writeTextFile(fileName, write(*cubemap));
}

std::string CubemapSerializer::write(const Cubemap& cubemap)
{
    // Names with blanks or script characters, and empty ones, are quoted so that they read back as written.
    const auto word = MaterialScriptWriter::quoteWord;
    std::string text = "cubemap " + word(cubemap.getName()) + "\n{\n";
    text += "\ttexture_front " + word(cubemap.getTextureFront()) + "\n";
    text += "\ttexture_back " + word(cubemap.getTextureBack()) + "\n";
    text += "\ttexture_left " + word(cubemap.getTextureLeft()) + "\n";
    text += "\ttexture_right " + word(cubemap.getTextureRight()) + "\n";
    text += "\ttexture_up " + word(cubemap.getTextureUp()) + "\n";
    text += "\ttexture_down " + word(cubemap.getTextureDown()) + "\n";
    text += std::string("\tuv_type ") + (cubemap.getUvType() == Cubemap::CombinedUVW ? "combinedUVW" : "separateUV") +
            "\n}\n";
    return text;
}

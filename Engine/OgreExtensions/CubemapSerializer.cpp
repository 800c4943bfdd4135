#include "Engine/OgreExtensions/CubemapSerializer.h"

#include "Engine/Core/FileSystemHelpers.h"

bool CubemapSerializer::exportCubemap(const CubemapPtr& cubemap, const Ogre::String& fileName)
{
    return cubemap && FileSystemHelpers::writeTextFile(fileName, write(*cubemap));
}

std::string CubemapSerializer::write(const Cubemap& cubemap)
{
    std::string text = "cubemap " + cubemap.getName() + "\n{\n";
    text += "\ttexture_front " + cubemap.getTextureFront() + "\n";
    text += "\ttexture_back " + cubemap.getTextureBack() + "\n";
    text += "\ttexture_left " + cubemap.getTextureLeft() + "\n";
    text += "\ttexture_right " + cubemap.getTextureRight() + "\n";
    text += "\ttexture_up " + cubemap.getTextureUp() + "\n";
    text += "\ttexture_down " + cubemap.getTextureDown() + "\n";
    text += std::string("\tuv_type ") + (cubemap.getUvType() == Cubemap::CombinedUVW ? "combinedUVW" : "separateUV") +
            "\n}\n";
    return text;
}

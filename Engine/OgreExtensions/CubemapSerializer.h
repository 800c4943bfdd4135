#pragma once

#include "Engine/OgreExtensions/Cubemap.h"

#include <OgreSerializer.h>

// Writes a cubemap's ".cubemap" script: ten LF-ended lines, names unquoted as they stand.
class CubemapSerializer : public Ogre::Serializer
{
public:
    // Writes beside the file and renames over it, so a failed write keeps the old file; false when it failed.
    bool exportCubemap(const CubemapPtr& cubemap, const Ogre::String& fileName);

    // The script's text.
    static std::string write(const Cubemap& cubemap);
};

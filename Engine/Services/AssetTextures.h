#pragma once

#include <OgrePixelFormat.h>
#include <OgreTexture.h>

#include <string>

// Loads an image of the assets folder as a texture of the group "Assets", named by its path relative to the
// folder. The resource group only knows the files that were there when it was indexed, so an image written since
// (a baked lightmap, a texture copied in while the editor runs) is read from its file. A texture of that name
// that is loaded already is returned as it is. OGRE's exceptions for unreadable images pass to the caller.
Ogre::TexturePtr loadAssetTexture(const std::string& relativePath, Ogre::PixelFormat format = Ogre::PF_UNKNOWN);

#pragma once

#include <OgreTexture.h>

#include <string>

// The editor's icons: symbolic icons of group "Editor" ("Icons/Toolbar/grid.png"), recoloured white over their
// alpha so that they show on the dark interface and take the tint that ImGui gives them.
namespace EditorIcons
{
// The icon's texture, loaded once; an empty pointer when the file is missing or unreadable.
Ogre::TexturePtr load(const std::string& name);
// The ImGui texture id of a texture (its OGRE resource handle); null, ImGui's font atlas, for no texture.
void* textureId(const Ogre::TexturePtr& texture);
}

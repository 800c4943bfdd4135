#include "Engine/GUI/UIImage.h"

#include <OgreTextureManager.h>

const Ogre::String UIImage::MOVABLE_TYPE_NAME = "UIImage";

UIImage::UIImage(const Ogre::String& name) : UIElement(name) {}

UIImage::~UIImage() = default;

const Ogre::String& UIImage::getMovableType() const
{
    return MOVABLE_TYPE_NAME;
}

void UIImage::setImage(const Ogre::String& name)
{
    if (name.empty())
        return;
    textureName = name;
    imageTexture = Ogre::TextureManager::getSingleton().load(name, "Assets", Ogre::TEX_TYPE_2D, Ogre::MIP_DEFAULT, 1.0f,
                                                             Ogre::PF_UNKNOWN, false);
}

void UIImage::setColor(const Ogre::ColourValue& value)
{
    UIElement::setColor(value);
}

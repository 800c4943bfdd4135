#include "Engine/GUI/UIButton.h"

#include <OgreTextureManager.h>

const Ogre::String UIButton::MOVABLE_TYPE_NAME = "UIButton";

namespace
{
Ogre::TexturePtr loadTexture(const Ogre::String& name)
{
    return Ogre::TextureManager::getSingleton().load(name, "Assets", Ogre::TEX_TYPE_2D, Ogre::MIP_DEFAULT, 1.0f,
                                                     Ogre::PF_UNKNOWN, false);
}
}

UIButton::UIButton(const Ogre::String& name) : UIElement(name) {}

UIButton::~UIButton() = default;

const Ogre::String& UIButton::getMovableType() const
{
    return MOVABLE_TYPE_NAME;
}

void UIButton::setTexture(const Ogre::String& textureName)
{
    if (textureName.empty())
        return;
    currentTexture = loadTexture(textureName);
    currentTextureName = textureName;
}

void UIButton::setNormalStateImage(const Ogre::String& textureName)
{
    if (textureName.empty())
        return;
    normalTexture = loadTexture(textureName);
    if (normalTexture && !currentTexture)
        setTexture(normalTexture->getName());
}

void UIButton::setHoverStateImage(const Ogre::String& textureName)
{
    if (!textureName.empty())
        hoverTexture = loadTexture(textureName);
}

void UIButton::setPressedStateImage(const Ogre::String& textureName)
{
    if (!textureName.empty())
        pressedTexture = loadTexture(textureName);
}

void UIButton::setDisabledStateImage(const Ogre::String& textureName)
{
    if (!textureName.empty())
        disabledTexture = loadTexture(textureName);
}

void UIButton::setInteractable(bool value)
{
    interactable = value;
    if (value)
    {
        if (normalTexture)
            setTexture(normalTexture->getName());
        currentColor = normalColor;
    }
    else
    {
        if (disabledTexture)
            setTexture(disabledTexture->getName());
        currentColor = disabledColor;
    }
    setColor(color);
}

void UIButton::setColor(const Ogre::ColourValue& value)
{
    UIElement::setColor(value);
}

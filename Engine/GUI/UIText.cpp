#include "Engine/GUI/UIText.h"

#include <Overlay/OgreFont.h>
#include <Overlay/OgreFontManager.h>

const Ogre::String UIText::MOVABLE_TYPE_NAME = "UIText";

UIText::UIText(const Ogre::String& name) : UIElement(name) {}

UIText::~UIText() = default;

const Ogre::String& UIText::getMovableType() const
{
    return MOVABLE_TYPE_NAME;
}

void UIText::setFont(const Ogre::String& name)
{
    if (name.empty() || (name == fontName && font))
        return;
    fontName = name;
    Ogre::FontManager* fonts = Ogre::FontManager::getSingletonPtr();
    Ogre::FontPtr found = fonts ? fonts->getByName(name, "Assets") : Ogre::FontPtr();
    font = found.get();
}

void UIText::setText(const Ogre::String& value)
{
    if (value == text)
        return;
    text = value;
}

void UIText::setFontSize(float pixels)
{
    if (pixels == textSize * 50.0f)
        return;
    textSize = pixels / 50.0f;
}

void UIText::setHorizontalAlignment(int32_t value)
{
    horizontalAlignment = value;
    rebuild();
}

void UIText::setVerticalAlignment(int32_t value)
{
    verticalAlignment = value;
    rebuild();
}

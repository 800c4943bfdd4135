#include "Engine/GUI/UIElement.h"

#include <OgreSceneManager.h>

#include <array>

const Ogre::String UIElement::MOVABLE_TYPE_NAME = "UIElement";
const Ogre::String UIElement::MISSING_TEXTURES_KEY = "missingTextures";

namespace
{
const std::array<const char*, 9> alignmentNames = {"TopLeft",   "MiddleLeft",   "BottomLeft",
                                                   "TopRight",  "MiddleRight",  "BottomRight",
                                                   "TopMiddle", "BottomMiddle", "Center"};
// User-interface elements carry query flags 2 and draw in the widgets' render queue group.
const Ogre::uint32 uiQueryFlags = 2;
const Ogre::uint8 widgetRenderQueue = 59;
}

UIElement::UIElement(const Ogre::String& name) : Ogre::ManualObject(name)
{
    setCastShadows(false);
    setRenderQueueGroup(widgetRenderQueue);
    setQueryFlags(uiQueryFlags);
}

UIElement::~UIElement() = default;

const Ogre::String& UIElement::getMovableType() const
{
    return MOVABLE_TYPE_NAME;
}

Ogre::uint32 UIElement::getTypeFlags() const
{
    return Ogre::SceneManager::ENTITY_TYPE_MASK;
}

const Ogre::AxisAlignedBox& UIElement::getBoundingBox() const
{
    return Ogre::AxisAlignedBox::BOX_INFINITE;
}

void UIElement::setAnchor(const Ogre::Vector2& value)
{
    anchor = value;
}

void UIElement::setSize(const Ogre::Vector2& value)
{
    size = value;
}

void UIElement::setColor(const Ogre::ColourValue& value)
{
    color = value;
}

Ogre::String UIElement::getAlignmentName() const
{
    if (alignment < 0 || alignment >= int32_t(alignmentNames.size()))
        return Ogre::String();
    return alignmentNames[size_t(alignment)];
}

void UIElement::setAlignmentByName(const Ogre::String& name)
{
    for (size_t i = 0; i < alignmentNames.size(); ++i)
        if (name == alignmentNames[i])
        {
            alignment = int32_t(i);
            return;
        }
}

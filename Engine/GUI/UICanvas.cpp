#include "Engine/GUI/UICanvas.h"

#include "Engine/Services/Engine.h"

const Ogre::String UICanvas::MOVABLE_TYPE_NAME = "UICanvas";

namespace
{
const char* const scaleWithScreenSizeName = "Scale with screen size";
const char* const adjustWithScreenSizeName = "Adjust with screen size";
// The canvas outline draws one group below the widgets (59).
const Ogre::uint8 canvasRenderQueue = 58;
}

UICanvas::UICanvas(const Ogre::String& name) : Ogre::ManualObject(name)
{
    if (engine.runMode == Engine::EditorMode)
    {
        setCastShadows(false);
        setRenderQueueGroup(canvasRenderQueue);
    }
    setReferenceScreenSize(referenceWidth, referenceHeight);
}

UICanvas::~UICanvas() = default;

const Ogre::String& UICanvas::getMovableType() const
{
    return MOVABLE_TYPE_NAME;
}

const Ogre::AxisAlignedBox& UICanvas::getBoundingBox() const
{
    return Ogre::AxisAlignedBox::BOX_INFINITE;
}

void UICanvas::setReferenceScreenSize(int32_t width, int32_t height)
{
    referenceWidth = width;
    referenceHeight = height;
    worldWidth = float(width) / 50.0f;
    worldHeight = float(height) / 50.0f;
}

Ogre::String UICanvas::getScaleModeName() const
{
    if (scaleMode == ScaleWithScreenSize)
        return scaleWithScreenSizeName;
    if (scaleMode == AdjustWithScreenSize)
        return adjustWithScreenSizeName;
    return Ogre::String();
}

void UICanvas::setScaleModeByName(const Ogre::String& name)
{
    if (name == scaleWithScreenSizeName)
        scaleMode = ScaleWithScreenSize;
    else if (name == adjustWithScreenSizeName)
        scaleMode = AdjustWithScreenSize;
}

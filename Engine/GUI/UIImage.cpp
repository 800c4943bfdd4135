/*
 * Gives one tinted texture two forms: in editor mode a material on a quad, rebuilt whenever size
 * or anchor changes, and in runtime mode a screen quad handed to UIManager at each queue end. The
 * setters serve both modes, because rebuild does nothing without a material and runtime changes
 * are picked up when the next draw is queued.
 */
#include "Engine/GUI/UIImage.h"

#include "Engine/GUI/UIManager.h"
#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Services/Engine.h"

#include <OgreMaterialManager.h>
#include <OgreTextureManager.h>

const Ogre::String UIImage::MOVABLE_TYPE_NAME = "UIImage";

UIImage::UIImage(const Ogre::String& name) : UIElement(name)
{
    if (engine.runMode == Engine::EditorMode)
    {
        // The material comes first, since rebuild returns at once without one.
        material = createWidgetMaterial();
        rebuild();
    }
    createTwin(imageClass);
}

UIImage::~UIImage()
{
    if (material)
    {
        material->unload();
        Ogre::MaterialManager::getSingleton().remove(material->getHandle());
    }
}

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
    setMaterialTexture(material, imageTexture);
}

void UIImage::setColor(const Ogre::ColourValue& value)
{
    UIElement::setColor(value);
    setMaterialColour(material, value);
    setRuntimeColour(value);
}

void UIImage::setAnchor(const Ogre::Vector2& value)
{
    // In runtime mode storing the value is enough: the anchor is part of the layout key that
    // refreshLayout works from.
    anchor = value;
    rebuild();
}

void UIImage::setSize(const Ogre::Vector2& value)
{
    size = value;
    rebuild();
}

void UIImage::rebuild()
{
    if (!material)
        return;
    clear();
    buildQuad(material);
    buildBounds();
}

void UIImage::renderQueueEnded(Ogre::uint8 queueGroupId, const Ogre::String&, bool&)
{
    if (!drawsInRuntimeQueue(queueGroupId))
        return;
    if (!imageTexture)
        return;
    // Only a moved or recoloured image writes its quad again.
    const bool moved = refreshLayout(UIManager::getCurrentViewport());
    const Ogre::RGBA colour = packColour(color);
    // Empty vertices mean there is no quad to reuse, so one is written even when layout and colour
    // are unchanged.
    if (moved || colour != geometryColour || geometry.vertices.empty())
        writeScreenQuad(colour);
    queueDrawItem(imageTexture);
}

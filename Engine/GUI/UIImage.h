#pragma once

#include "Engine/GUI/UIElement.h"

#include <OgreTexture.h>

// A widget that shows one texture stretched over its rectangle, tinted by its colour: a quad in the editor, in
// runtime mode a screen quad queued when render queue 80 ends (so drawn at the next frame's end of that queue).
class UIImage : public UIElement
{
public:
    static const Ogre::String MOVABLE_TYPE_NAME; // "UIImage"

    explicit UIImage(const Ogre::String& name);
    ~UIImage() override;

    const Ogre::String& getMovableType() const override;

    // Loads a texture of group "Assets"; an empty name is ignored, an unloadable one raises OGRE's exception.
    void setImage(const Ogre::String& textureName);

    Ogre::MaterialPtr getMaterial() const override { return material; }
    void setColor(const Ogre::ColourValue& value) override;
    void setAnchor(const Ogre::Vector2& value) override;
    void setSize(const Ogre::Vector2& value) override;
    void rebuild() override;
    void renderQueueEnded(Ogre::uint8 queueGroupId, const Ogre::String& invocation, bool& repeat) override;

    Ogre::TexturePtr imageTexture;
    Ogre::MaterialPtr material; // built with the image's drawing (editor only)
    Ogre::String textureName;
};

#pragma once

#include "Engine/GUI/UIElement.h"

#include <OgreTexture.h>

// A widget that shows one texture stretched over its rectangle, tinted by its colour. For now it holds its data;
// its quad and runtime draw items come with the widgets' drawing.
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

    Ogre::TexturePtr imageTexture;
    Ogre::MaterialPtr material; // built with the image's drawing (editor only)
    Ogre::String textureName;
};

#pragma once

#include "Engine/GUI/UIElement.h"

#include <OgreTexture.h>

#include <string>

// A button event: the scene object whose scripts are called and the method, as "ClassName.MethodName".
struct UIEvent
{
    std::string objectName = "None";
    std::string functionName = "None";
};

// A clickable widget with four state images and colours (normal, hover, pressed, disabled) and two events.
// For now it holds its data; its quad, runtime draw items and mouse reactions come with the widgets' drawing.
class UIButton : public UIElement
{
public:
    static const Ogre::String MOVABLE_TYPE_NAME; // "UIButton"

    explicit UIButton(const Ogre::String& name);
    ~UIButton() override;

    const Ogre::String& getMovableType() const override;

    // Shows a texture of group "Assets"; an empty name is ignored, an unloadable one raises OGRE's exception.
    void setTexture(const Ogre::String& textureName);
    // Load a state texture of group "Assets"; an empty name is ignored. The normal image is also shown when the
    // button shows no texture yet.
    void setNormalStateImage(const Ogre::String& textureName);
    void setHoverStateImage(const Ogre::String& textureName);
    void setPressedStateImage(const Ogre::String& textureName);
    void setDisabledStateImage(const Ogre::String& textureName);
    // Enables or disables the button: shows the normal (or disabled) texture when there is one and its colour.
    void setInteractable(bool value);

    Ogre::MaterialPtr getMaterial() const override { return material; }
    void setColor(const Ogre::ColourValue& value) override;
    UIEvent getPointerUpEvent() const { return pointerUpEvent; }

    Ogre::TexturePtr normalTexture;
    Ogre::TexturePtr hoverTexture;
    Ogre::TexturePtr pressedTexture;
    Ogre::TexturePtr disabledTexture;
    Ogre::TexturePtr currentTexture; // the one shown
    Ogre::ColourValue normalColor = Ogre::ColourValue::White;
    Ogre::ColourValue hoverColor = Ogre::ColourValue::White;
    Ogre::ColourValue pressedColor = Ogre::ColourValue::White;
    Ogre::ColourValue disabledColor = Ogre::ColourValue::White;
    Ogre::ColourValue currentColor = Ogre::ColourValue::White;
    Ogre::MaterialPtr material; // built with the button's drawing (editor only)
    Ogre::String currentTextureName;
    UIEvent pointerDownEvent;
    UIEvent pointerUpEvent;
};

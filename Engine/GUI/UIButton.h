#pragma once

#include "Engine/GUI/UIElement.h"

#include <OgreTexture.h>

#include <string>
#include <utility>

// A button event: the scene object whose scripts are called and the method, as "ClassName.MethodName".
struct UIEvent
{
    std::string objectName = "None";
    std::string functionName = "None";
};

// A clickable widget with four state images and colours (normal, hover, pressed, disabled) and two events.
// In the editor a textured quad; in runtime mode it follows the mouse through its states, fires its events through
// the named node's scripts and queues its quad when render queue 80 starts.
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
    // Stores one of the four state colours (`&UIButton::normalColor` ... `&UIButton::disabledColor`); what the
    // button shows follows at once when it is in that state.
    void setStateColor(Ogre::ColourValue UIButton::*state, const Ogre::ColourValue& colour);

    Ogre::MaterialPtr getMaterial() const override { return material; }
    void setColor(const Ogre::ColourValue& value) override;
    void setAnchor(const Ogre::Vector2& value) override;
    void setSize(const Ogre::Vector2& value) override;
    void rebuild() override;
    void renderQueueStarted(Ogre::uint8 queueGroupId, const Ogre::String& invocation, bool& skip) override;
    // Calls the event's method ("Class.Method", or "Method" for class and method alike) on the node of that name.
    static void fire(const UIEvent& event);
    // (class name, method name) of an event's function text: split at the first ".", else the text twice.
    static std::pair<std::string, std::string> splitFunction(const std::string& text);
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

private:
    void show(const Ogre::TexturePtr& texture, Ogre::ColourValue UIButton::*state);
    void onButtonDown(int32_t button);
    void onButtonUp(int32_t button);
    void onButtonMove();

    int64_t buttonDownCallback = -1;
    int64_t buttonUpCallback = -1;
    int64_t buttonMoveCallback = -1;
    bool buttonPressed = false;
    Ogre::ColourValue UIButton::*shownState = &UIButton::normalColor; // the state whose colour is shown
};

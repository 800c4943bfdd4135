/*
 * Lets scripts read and change the look of a UI button and whether it can be used. A call finds
 * the UIButton behind the twin through buttonOf and works inside API::guarded. Colours cross
 * through a pointer to the script's struct; images leave as texture wrappers and come in as
 * texture names. Getters read the button's fields, setters go through its methods, and the four
 * states differ only in the member or method they name.
 */
#include "Engine/Scripting/Api/API_Button.h"

#include "Engine/GUI/UIButton.h"
#include "Engine/Scripting/Api/API_Image.h"
#include "Engine/Scripting/Api/API_UIElement.h"

namespace
{
// Null is an expected answer; withButton, stateImage and get_interactable each test for it.
UIButton* buttonOf(MonoObject* self)
{
    return API_UIElement::elementOf<UIButton>(self);
}

// The argument is only tested for null, never read. Colour calls pass the pointer that apply will
// dereference, so their lambdas need no test of their own; calls without such a pointer pass self.
template <class Apply> void withButton(const char* callName, MonoObject* self, const void* argument, Apply&& apply)
{
    API::guarded(callName,
                 [&]
                 {
                     if (UIButton* button = buttonOf(self); button && argument)
                         apply(*button);
                 });
}

// Copies the components without clamping, so a red of 1.5 reaches the script as 1.5.
API::Color fromOgre(const Ogre::ColourValue& c)
{
    return API::Color{c.r, c.g, c.b, c.a};
}

// Alpha is passed explicitly, since ColourValue would otherwise default it to 1 and lose the
// script's transparency.
Ogre::ColourValue toOgre(const API::Color& c)
{
    return Ogre::ColourValue(c.r, c.g, c.b, c.a);
}

// Reads a state texture as a new wrapper.
MonoObject* stateImage(const char* callName, MonoObject* self, Ogre::TexturePtr UIButton::*state)
{
    return API::guarded(callName, static_cast<MonoObject*>(nullptr),
                        [&]() -> MonoObject*
                        {
                            UIButton* button = buttonOf(self);
                            // The member pointer from the caller picks the texture, so one body
                            // serves all four states. Two reads give two wrappers, so comparing
                            // them by reference does not tell whether the texture is the same.
                            return button ? API_Image::textureWrapper(button->*state) : nullptr;
                        });
}
}

std::vector<InternalCall> API_Button::calls()
{
    return {
        {"get_normalStateColor", &get_normalStateColor},
        {"set_normalStateColor", &set_normalStateColor},
        {"get_hoverStateColor", &get_hoverStateColor},
        {"set_hoverStateColor", &set_hoverStateColor},
        {"get_pressedStateColor", &get_pressedStateColor},
        {"set_pressedStateColor", &set_pressedStateColor},
        {"get_disabledStateColor", &get_disabledStateColor},
        {"set_disabledStateColor", &set_disabledStateColor},
        {"get_normalStateImage", &get_normalStateImage},
        {"set_normalStateImage", &set_normalStateImage},
        {"get_hoverStateImage", &get_hoverStateImage},
        {"set_hoverStateImage", &set_hoverStateImage},
        {"get_pressedStateImage", &get_pressedStateImage},
        {"set_pressedStateImage", &set_pressedStateImage},
        {"get_disabledStateImage", &get_disabledStateImage},
        {"set_disabledStateImage", &set_disabledStateImage},
        {"get_interactable", &get_interactable},
        {"set_interactable", &set_interactable},
    };
}

void API_Button::get_normalStateColor(MonoObject* self, API::Color* value)
{
    // Answers the colour configured for this state, whichever state the button is in now; the
    // other three getters do the same.
    withButton("Button::get_normalStateColor", self, value,
               [&](UIButton& button) { *value = fromOgre(button.normalColor); });
}

void API_Button::set_normalStateColor(MonoObject* self, API::Color* value)
{
    // The pointer to member tells setStateColor which state to change, and it is all that differs
    // in the hover, pressed and disabled setters.
    withButton("Button::set_normalStateColor", self, value,
               [&](UIButton& button) { button.setStateColor(&UIButton::normalColor, toOgre(*value)); });
}

void API_Button::get_hoverStateColor(MonoObject* self, API::Color* value)
{
    withButton("Button::get_hoverStateColor", self, value,
               [&](UIButton& button) { *value = fromOgre(button.hoverColor); });
}

void API_Button::set_hoverStateColor(MonoObject* self, API::Color* value)
{
    withButton("Button::set_hoverStateColor", self, value,
               [&](UIButton& button) { button.setStateColor(&UIButton::hoverColor, toOgre(*value)); });
}

void API_Button::get_pressedStateColor(MonoObject* self, API::Color* value)
{
    withButton("Button::get_pressedStateColor", self, value,
               [&](UIButton& button) { *value = fromOgre(button.pressedColor); });
}

void API_Button::set_pressedStateColor(MonoObject* self, API::Color* value)
{
    withButton("Button::set_pressedStateColor", self, value,
               [&](UIButton& button) { button.setStateColor(&UIButton::pressedColor, toOgre(*value)); });
}

void API_Button::get_disabledStateColor(MonoObject* self, API::Color* value)
{
    withButton("Button::get_disabledStateColor", self, value,
               [&](UIButton& button) { *value = fromOgre(button.disabledColor); });
}

void API_Button::set_disabledStateColor(MonoObject* self, API::Color* value)
{
    withButton("Button::set_disabledStateColor", self, value,
               [&](UIButton& button) { button.setStateColor(&UIButton::disabledColor, toOgre(*value)); });
}

MonoObject* API_Button::get_normalStateImage(MonoObject* self)
{
    return stateImage("Button::get_normalStateImage", self, &UIButton::normalTexture);
}

void API_Button::set_normalStateImage(MonoObject* self, MonoObject* texture)
{
    // Passes self as the tested argument, not the texture: a null texture would otherwise end the
    // call before textureNameOf could see it.
    withButton("Button::set_normalStateImage", self, self,
               [&](UIButton& button) { button.setNormalStateImage(API_Image::textureNameOf(texture)); });
}

MonoObject* API_Button::get_hoverStateImage(MonoObject* self)
{
    return stateImage("Button::get_hoverStateImage", self, &UIButton::hoverTexture);
}

void API_Button::set_hoverStateImage(MonoObject* self, MonoObject* texture)
{
    withButton("Button::set_hoverStateImage", self, self,
               [&](UIButton& button) { button.setHoverStateImage(API_Image::textureNameOf(texture)); });
}

MonoObject* API_Button::get_pressedStateImage(MonoObject* self)
{
    return stateImage("Button::get_pressedStateImage", self, &UIButton::pressedTexture);
}

void API_Button::set_pressedStateImage(MonoObject* self, MonoObject* texture)
{
    withButton("Button::set_pressedStateImage", self, self,
               [&](UIButton& button) { button.setPressedStateImage(API_Image::textureNameOf(texture)); });
}

MonoObject* API_Button::get_disabledStateImage(MonoObject* self)
{
    return stateImage("Button::get_disabledStateImage", self, &UIButton::disabledTexture);
}

void API_Button::set_disabledStateImage(MonoObject* self, MonoObject* texture)
{
    // Only the texture's name goes to the button, as for the other states, so this call hands no
    // managed object to it.
    withButton("Button::set_disabledStateImage", self, self,
               [&](UIButton& button) { button.setDisabledStateImage(API_Image::textureNameOf(texture)); });
}

MonoBoolean API_Button::get_interactable(MonoObject* self)
{
    return API::guarded("Button::get_interactable", MonoBoolean(0),
                        [&]
                        {
                            UIButton* button = buttonOf(self);
                            // A missing button and a disabled one both give 0, so a script cannot
                            // tell them apart by this flag.
                            return MonoBoolean(button && button->interactable ? 1 : 0);
                        });
}

void API_Button::set_interactable(MonoObject* self, MonoBoolean value)
{
    // The value may rightly be 0 and must still reach the button, so self is the tested argument.
    // Any nonzero byte enables.
    withButton("Button::set_interactable", self, self, [&](UIButton& button) { button.setInteractable(value != 0); });
}

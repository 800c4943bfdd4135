/*
 * Connects the script side of a text element to its UIText: content, font, size and the two
 * alignments. Setters pass through `withText` and getters through `readText`, which both find the
 * element inside a guard and cope with its absence, so the calls themselves hold only the one
 * access they make. Strings are converted between managed and engine text on the way.
 */
#include "Engine/Scripting/Api/API_Text.h"

#include "Engine/GUI/UIText.h"
#include "Engine/Scripting/Api/API_UIElement.h"

#include <Overlay/OgreFontManager.h>

#include <iostream>

namespace
{
// Null when the managed object has no UIText behind it; the two helpers below are its only callers
// and test for that.
UIText* textOf(MonoObject* self)
{
    return API_UIElement::elementOf<UIText>(self);
}

// Runs `apply` on the element, or does nothing when there is none, so a setter on a missing
// element has no effect.
template <class Apply> void withText(const char* callName, MonoObject* self, Apply&& apply)
{
    API::guarded(callName,
                 [&]
                 {
                     if (UIText* text = textOf(self))
                         apply(*text);
                 });
}

// Returns what `read` gives, or `neutral` when there is no element; the guard gets the same
// `neutral`. Result is deduced from that argument, which is why callers write
// static_cast<MonoString*>(nullptr) or int32_t(0): a bare nullptr would make Result
// std::nullptr_t, and the text could not be returned as that.
template <class Result, class Read> Result readText(const char* callName, MonoObject* self, Result neutral, Read&& read)
{
    return API::guarded(callName, neutral,
                        [&]() -> Result
                        {
                            UIText* text = textOf(self);
                            return text ? read(*text) : neutral;
                        });
}
}

std::vector<InternalCall> API_Text::calls()
{
    return {
        {"get_text", &get_text},
        {"set_text", &set_text},
        {"get_font", &get_font},
        {"set_font", &set_font},
        {"get_fontSize", &get_fontSize},
        {"set_fontSize", &set_fontSize},
        {"INTERNAL_get_horizontalAlignment", &INTERNAL_get_horizontalAlignment},
        {"INTERNAL_set_horizontalAlignment", &INTERNAL_set_horizontalAlignment},
        {"INTERNAL_get_verticalAlignment", &INTERNAL_get_verticalAlignment},
        {"INTERNAL_set_verticalAlignment", &INTERNAL_set_verticalAlignment},
    };
}

MonoString* API_Text::get_text(MonoObject* self)
{
    return readText("Text::get_text", self, static_cast<MonoString*>(nullptr),
                    [](UIText& text) { return API::toManagedText(text.text); });
}

void API_Text::set_text(MonoObject* self, MonoString* value)
{
    // The managed string is converted inside the lambda, so no conversion is done when the element
    // is missing.
    withText("Text::set_text", self, [&](UIText& text) { text.setText(API::toEngineText(value)); });
}

MonoString* API_Text::get_font(MonoObject* self)
{
    // Reads the stored name, which is the one last asked for through set_font even if no such font
    // exists.
    return readText("Text::get_font", self, static_cast<MonoString*>(nullptr),
                    [](UIText& text) { return API::toManagedText(text.fontName); });
}

void API_Text::set_font(MonoObject* self, MonoString* value)
{
    withText("Text::set_font", self,
             [&](UIText& text)
             {
                 const std::string name = API::toEngineText(value);
                 // The order matters: setFont runs first and the field is written after it, so
                 // whatever setFont leaves in `fontName`, the asked name is what remains.
                 text.setFont(name);
                 // The name is kept either way, so that a font added to the project later is found by it.
                 text.fontName = name;
                 // The lookup serves only the console message and changes nothing on the element.
                 // It covers the "Assets" group alone, and the message also appears when there is
                 // no font manager at all.
                 Ogre::FontManager* fonts = Ogre::FontManager::getSingletonPtr();
                 if (!fonts || !fonts->getByName(name, "Assets"))
                     std::cout << "No such font: " << name << std::endl;
             });
}

float API_Text::get_fontSize(MonoObject* self)
{
    // Asks the element through its getter, unlike the text, font name and alignments, which are
    // read straight from fields.
    return readText("Text::get_fontSize", self, 0.0f, [](UIText& text) { return text.getFontSize(); });
}

void API_Text::set_fontSize(MonoObject* self, float value)
{
    withText("Text::set_fontSize", self, [&](UIText& text) { text.setFontSize(value); });
}

// The alignment crosses to the script as a plain integer, and 0 is also what a missing element
// reads as.
int32_t API_Text::INTERNAL_get_horizontalAlignment(MonoObject* self)
{
    return readText("Text::INTERNAL_get_horizontalAlignment", self, int32_t(0),
                    [](UIText& text) { return text.horizontalAlignment; });
}

void API_Text::INTERNAL_set_horizontalAlignment(MonoObject* self, int32_t value)
{
    // The number is handed on as it came, with no range check here; the setter is used and not the
    // field, so the element can react to the change.
    withText("Text::INTERNAL_set_horizontalAlignment", self, [&](UIText& text) { text.setHorizontalAlignment(value); });
}

int32_t API_Text::INTERNAL_get_verticalAlignment(MonoObject* self)
{
    return readText("Text::INTERNAL_get_verticalAlignment", self, int32_t(0),
                    [](UIText& text) { return text.verticalAlignment; });
}

// Works like the horizontal setter, on the separate vertical value; neither call touches the
// other's alignment itself.
void API_Text::INTERNAL_set_verticalAlignment(MonoObject* self, int32_t value)
{
    withText("Text::INTERNAL_set_verticalAlignment", self, [&](UIText& text) { text.setVerticalAlignment(value); });
}

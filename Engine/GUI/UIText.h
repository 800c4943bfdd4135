#pragma once

#include "Engine/GUI/UIElement.h"

namespace Ogre
{
class Font;
}

// A text label drawn from an OGRE font, one quad per character, laid out on lines inside the widget's box. For now
// it holds its data; glyph building, its material and runtime draw items come with the widgets' drawing.
class UIText : public UIElement
{
public:
    static const Ogre::String MOVABLE_TYPE_NAME; // "UIText"

    enum VerticalAlignment : int32_t
    {
        AlignTop = 0,
        AlignMiddle = 1,
        AlignBottom = 2
    };
    enum HorizontalAlignment : int32_t
    {
        AlignLeft = 0,
        AlignCenter = 1,
        AlignRight = 2
    };

    explicit UIText(const Ogre::String& name);
    ~UIText() override;

    const Ogre::String& getMovableType() const override;

    // Uses the font of that name in group "Assets"; an empty name does nothing, an unknown one leaves no font.
    void setFont(const Ogre::String& name);
    // Stores the text (bytes in the ANSI code page, one code point each); the same text changes nothing.
    void setText(const Ogre::String& value);
    float getFontSize() const { return textSize * 50.0f; } // pixels
    // Sets the text size in pixels; the current size changes nothing.
    void setFontSize(float pixels);
    void setHorizontalAlignment(int32_t value);
    void setVerticalAlignment(int32_t value);

    Ogre::MaterialPtr getMaterial() const override { return material; }

    Ogre::String fontName;
    Ogre::String fontGuid; // the font's asset GUID, saved with the scene
    Ogre::String text = "New Text";
    float textSize = 0.24f;     // world units: the size in pixels divided by 50
    float spaceWidth = 0.0f;    // world units; 0 advances a space by half the width of an "a"
    Ogre::Font* font = nullptr; // owned by OGRE's font manager
    Ogre::MaterialPtr material; // built when the text's glyphs are
    int32_t verticalAlignment = AlignMiddle;
    int32_t horizontalAlignment = AlignCenter;
};

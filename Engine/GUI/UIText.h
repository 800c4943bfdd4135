#pragma once

#include "Engine/GUI/UIElement.h"

#include <OgreMesh.h>

#include <vector>

namespace Ogre
{
class Font;
}

// A text label drawn from an OGRE font, one quad per character, laid out on lines inside the widget's box. The text
// is UTF-8. In the editor the glyphs are a section of the manual object; in runtime mode they are written in device
// coordinates into the text's own buffers, laid out again when its screen rectangle changes, and queued when render
// queue 80 ends.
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
    // Stores the UTF-8 text and lays it out; the same text changes nothing, an empty one draws nothing.
    void setText(const Ogre::String& value);
    float getFontSize() const { return textSize * 50.0f; } // pixels
    // Sets the text size in pixels; the current size changes nothing.
    void setFontSize(float pixels);
    void setHorizontalAlignment(int32_t value);
    void setVerticalAlignment(int32_t value);

    Ogre::MaterialPtr getMaterial() const override { return material; }
    void setColor(const Ogre::ColourValue& value) override;
    void setAnchor(const Ogre::Vector2& value) override;
    void setSize(const Ogre::Vector2& value) override;
    // Clears the glyphs and lays the text out again.
    void rebuild() override;
    // Lays the glyphs out (does not clear the manual object first). The scene loader calls it once a scene is
    // built so that runtime texts fit the real viewport.
    void buildMesh();
    // An empty pointer when the text has no section.
    Ogre::MeshPtr convertToMesh(const Ogre::String& meshName, const Ogre::String& groupName) override;
    void renderQueueEnded(Ogre::uint8 queueGroupId, const Ogre::String& invocation, bool& repeat) override;

    // The code points of UTF-8 text; a malformed byte becomes U+FFFD.
    static std::vector<uint32_t> decodeUtf8(const std::string& text);
    static void decodeUtf8(const std::string& text, std::vector<uint32_t>& codePoints);
    // Layout results of the last build, for tests: each line's start and the glyph vertices written.
    std::vector<float> lineStarts;
    size_t glyphVertexCount = 0;
    size_t buildCount = 0;

    Ogre::String fontName;
    Ogre::String fontGuid; // the font's asset GUID, saved with the scene
    Ogre::String text = "New Text";
    float textSize = 0.24f;     // world units: the size in pixels divided by 50
    float spaceWidth = 0.0f;    // world units; 0 advances a space by half the width of an "a"
    Ogre::Font* font = nullptr; // owned by OGRE's font manager
    Ogre::MaterialPtr material; // built when the text's glyphs are
    int32_t verticalAlignment = AlignMiddle;
    int32_t horizontalAlignment = AlignCenter;

private:
    // As buildMesh; at runtime the cached layout is used as it stands when it was just brought up to date.
    void buildGlyphs(bool layoutCurrent);
    std::vector<uint32_t> codePoints; // kept between layouts
};

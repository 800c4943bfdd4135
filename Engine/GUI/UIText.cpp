/*
 * Turns UTF-8 text into textured glyph quads and keeps them in step with font, size, alignment,
 * box and colour. Setters that change the layout clear the old section and go through buildMesh to
 * buildGlyphs, which measures the lines first and then writes six vertices per visible character.
 * In the editor these become a manual object section in local units; in runtime mode they go into
 * the widget's geometry in device coordinates, which renderQueueEnded refreshes and queues with
 * the font's texture. Nothing is laid out until setFont has found a font, and a colour change
 * skips the layout.
 */
#include "Engine/GUI/UIText.h"

#include "Engine/Assets/ResourceMap.h"
#include "Engine/GUI/UIManager.h"
#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Services/Engine.h"

#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>
#include <OgreViewport.h>
#include <Overlay/OgreFont.h>
#include <Overlay/OgreFontManager.h>

const Ogre::String UIText::MOVABLE_TYPE_NAME = "UIText";

UIText::UIText(const Ogre::String& name) : UIElement(name)
{
    createTwin(textClass);
}

UIText::~UIText()
{
    // The material manager holds its own reference to the clone made in setFont, so dropping the
    // pointer alone would leave it registered.
    if (material)
    {
        material->unload();
        Ogre::MaterialManager::getSingleton().remove(material->getHandle());
    }
}

const Ogre::String& UIText::getMovableType() const
{
    return MOVABLE_TYPE_NAME;
}

std::vector<uint32_t> UIText::decodeUtf8(const std::string& text)
{
    std::vector<uint32_t> codePoints;
    decodeUtf8(text, codePoints);
    return codePoints;
}

// After a malformed byte decoding resumes at the very next byte, so a cut-off sequence E2 82 gives
// two U+FFFD.
void UIText::decodeUtf8(const std::string& text, std::vector<uint32_t>& codePoints)
{
    codePoints.clear();
    codePoints.reserve(text.size());
    const size_t n = text.size();
    for (size_t i = 0; i < n;)
    {
        const auto byte = [&](size_t at) { return uint32_t(uint8_t(text[at])); };
        const uint32_t lead = byte(i);
        size_t length = 1;
        uint32_t value = lead;
        uint32_t minimum = 0;
        // The lead byte sets the sequence length, its payload bits and the smallest value that
        // length may encode; length 0 marks a byte that cannot start a sequence. E2 82 AC starts
        // with value 2, becomes 0x82 and ends as 0x20AC.
        if (lead >= 0xF0 && lead < 0xF5)
            length = 4, value = lead & 0x07, minimum = 0x10000;
        else if (lead >= 0xE0)
            length = lead < 0xF0 ? 3 : 0, value = lead & 0x0F, minimum = 0x800;
        else if (lead >= 0xC2)
            length = 2, value = lead & 0x1F, minimum = 0x80;
        else if (lead >= 0x80)
            length = 0;
        bool valid = length != 0 && i + length <= n;
        for (size_t k = 1; valid && k < length; ++k)
        {
            const uint32_t next = byte(i + k);
            valid = (next & 0xC0) == 0x80;
            value = (value << 6) | (next & 0x3F);
        }
        // Rejects overlong forms, surrogates and values past the Unicode range: E0 80 80 decodes
        // to 0, below its minimum 0x800.
        if (valid && length > 1 && (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)))
            valid = false;
        if (!valid)
        {
            codePoints.push_back(0xFFFD);
            ++i;
            continue;
        }
        codePoints.push_back(value);
        i += length;
    }
}

void UIText::setFont(const Ogre::String& name)
{
    if (name.empty())
        return;
    Ogre::MaterialManager* materials = Ogre::MaterialManager::getSingletonPtr();
    if (materials && materials->resourceExists(getName() + "Material", Ogre::RGN_DEFAULT))
        materials->remove(getName() + "Material", Ogre::RGN_DEFAULT);
    // A name whose font was not found last time is looked up again, because font is then null.
    if (name == fontName && material && font)
        return;
    // The old section refers to the material removed below, so it goes first.
    clear();
    fontName = name;
    Ogre::FontManager* fonts = Ogre::FontManager::getSingletonPtr();
    Ogre::FontPtr found = fonts ? fonts->getByName(name, "Assets") : Ogre::FontPtr();
    font = found.get();
    if (material)
    {
        material->unload();
        materials->remove(material->getHandle());
        material.reset();
    }
    if (!font)
    {
        releaseRuntimeGeometry();
        return;
    }
    const std::string guid = ResourceMap::getGuidByPath(name);
    if (!guid.empty())
        fontGuid = guid;
    // OGRE makes the font's material while loading the font, so the load must come before the
    // clone. The clone lets setColor tint this text without touching others that use the same
    // font.
    font->load();
    material = font->getMaterial()->clone(getName() + "_" + ResourceMap::newGuid() + "_Material");
    if (!material->isLoaded())
        material->load();
    material->setDepthBias(1.0f, 1.0f);
    // Without depth writes, the transparent parts of a glyph's quad hide nothing that is drawn
    // later.
    material->setDepthWriteEnabled(false);
    material->setLightingEnabled(false);
    material->setReceiveShadows(false);
    material->setCullingMode(Ogre::CULL_NONE);
    material->setSceneBlending(Ogre::SBT_TRANSPARENT_ALPHA);
    material->setManualCullingMode(Ogre::MANUAL_CULL_NONE);
    material->getTechnique(0)->setName("Forward");
    Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
    // Lighting is off, so the fixed-function path takes the runtime colour from the vertices.
    pass->setVertexColourTracking(Ogre::TVC_DIFFUSE);
    useWidgetPrograms(pass, color);
    buildMesh();
}

void UIText::setText(const Ogre::String& value)
{
    if (value == text)
        return;
    clear();
    text = value;
    if (text.empty())
    {
        // Nothing of the old text may be drawn again, and no empty buffer is made.
        releaseRuntimeGeometry();
        return;
    }
    buildMesh();
}

void UIText::setFontSize(float pixels)
{
    // An exact comparison is enough: a rounding difference only costs one more layout. 12 pixels
    // are stored as 0.24.
    if (pixels == textSize * 50.0f)
        return;
    clear();
    textSize = pixels / 50.0f;
    buildMesh();
}

void UIText::setHorizontalAlignment(int32_t value)
{
    horizontalAlignment = value;
    rebuild();
}

void UIText::setVerticalAlignment(int32_t value)
{
    verticalAlignment = value;
    rebuild();
}

void UIText::setAnchor(const Ogre::Vector2& value)
{
    anchor = value;
    rebuild();
}

void UIText::setSize(const Ogre::Vector2& value)
{
    size = value;
    rebuild();
}

void UIText::rebuild()
{
    clear();
    buildMesh();
}

void UIText::setColor(const Ogre::ColourValue& value)
{
    if (value == color)
        return;
    UIElement::setColor(value);
    setMaterialColour(material, value);
    setRuntimeColour(value);
}

void UIText::buildMesh()
{
    buildGlyphs(false);
}

void UIText::buildGlyphs(bool layoutCurrent)
{
    if (fontName.empty() || !font)
        return;
    ++buildCount;
    const bool runtime = engine.runMode == Engine::RuntimeMode;
    decodeUtf8(text, codePoints);
    const float S = textSize;
    const float sx = size.x;
    const float sy = size.y;
    const float ax = runtime ? 0.0f : anchor.x;
    const float ay = runtime ? 0.0f : anchor.y;
    const auto advanceOf = [&](uint32_t c) { return 2.0f * S * font->getGlyphAspectRatio(c); };
    const float spaceAdvance = spaceWidth != 0.0f ? spaceWidth : font->getGlyphAspectRatio('a') * S;

    size_t glyphs = 0;
    size_t breaks = 0;
    lineStarts.clear();
    float width = 0.0f;
    const auto endLine = [&]() {
        float start = ax * sx;
        if (horizontalAlignment == AlignCenter)
            start = (width / 2.0f - sx / 2.0f) + ax * sx;
        else if (horizontalAlignment == AlignRight)
            start = ax * sx + (width - sx);
        lineStarts.push_back(start);
        width = 0.0f;
    };
    for (size_t i = 0; i < codePoints.size(); ++i)
    {
        const uint32_t c = codePoints[i];
        if (c == '\n')
        {
            ++breaks;
            endLine();
            continue;
        }
        width += c == ' ' ? spaceAdvance : advanceOf(c);
        if (c != ' ')
            ++glyphs;
        if (i + 1 == codePoints.size())
            endLine();
    }
    // Must count exactly the characters that the second pass draws, since that pass writes into
    // the vertices without a bounds check.
    glyphVertexCount = glyphs * 6;

    // T is the height of all lines, and y becomes the top of the first. For two lines of 0.48
    // centred in a box of height 2 with anchor 0.5, y = 1 + (0.48 - 1) = 0.48, so the text spans
    // 0.48 to -0.48.
    const float T = 2.0f * S * float(1 + breaks);
    float y = ay * sy;
    if (verticalAlignment == AlignMiddle)
        y = ay * sy + (T / 2.0f - sy / 2.0f);
    else if (verticalAlignment == AlignBottom)
        y = ay * sy + (T - sy);

    // Device mapping of a local point; identity in the editor, where the node places the glyphs.
    Ogre::Vector2 scale(1.0f, 1.0f), origin(0.0f, 0.0f);
    if (runtime)
    {
        // Laid out afresh unless the frame just did: the text may have moved since the last frame.
        if (!layoutCurrent)
        {
            runtimeLayoutKey = LayoutKey();
            refreshLayout(UIManager::getCurrentViewport());
        }
        const Ogre::Vector2 screen = layoutScreen;
        const float s = layoutScale;
        const Ogre::Vector2 corner = layoutCorner;
        // One local unit is 50 reference pixels, s screen pixels each, and the screen is 2 device
        // units wide. At s = 1 and 1000 pixels the factor is 0.1. The origin maps the corner from
        // pixels to -1..1 and adds half a reference pixel.
        scale = Ogre::Vector2(s * 50.0f * 2.0f / screen.x, s * 50.0f * 2.0f / screen.y);
        origin = Ogre::Vector2(2.0f * corner.x / screen.x - 1.0f + s / screen.x,
                               2.0f * corner.y / screen.y - 1.0f + s / screen.y);
    }

    // At runtime the glyphs go straight into the geometry, whose memory is kept from one layout to the next.
    std::vector<UIVertex> editorVertices;
    std::vector<UIVertex>& vertices = runtime ? geometry.vertices : editorVertices;
    vertices.resize(glyphVertexCount);
    const Ogre::RGBA colour = runtime ? packColour(color) : 0;
    size_t written = 0;
    float x = lineStarts.empty() ? 0.0f : -lineStarts.front();
    size_t line = 0;
    for (uint32_t c : codePoints)
    {
        if (c == '\n')
        {
            y -= 2.0f * S;
            ++line;
            // A text ending in a line break has no stored start for its empty last line.
            if (line < lineStarts.size())
                x = -lineStarts[line];
            continue;
        }
        if (c == ' ')
        {
            x += spaceAdvance;
            continue;
        }
        const Ogre::Font::UVRect& uv = font->getGlyphTexCoords(c);
        const float a = advanceOf(c);
        // Two triangles per glyph; x and y are its top left corner, and the quad hangs one line
        // height below.
        const float corners[6][4] = {{x, y, uv.left, uv.top},           {x, y - 2.0f * S, uv.left, uv.bottom},
                                     {x + a, y, uv.right, uv.top},      {x + a, y, uv.right, uv.top},
                                     {x, y - 2.0f * S, uv.left, uv.bottom}, {x + a, y - 2.0f * S, uv.right, uv.bottom}};
        for (const auto& corner : corners)
        {
            UIVertex& v = vertices[written++];
            v.x = corner[0] * scale.x + origin.x;
            v.y = corner[1] * scale.y + origin.y;
            v.z = 0.0f;
            v.u = corner[2];
            v.v = corner[3];
            v.colour = colour;
        }
        x += a;
    }

    if (runtime)
    {
        // Text made only of spaces and line breaks ends here too.
        if (glyphVertexCount == 0)
            releaseRuntimeGeometry();
        else
        {
            // The new revision makes the draw queue copy these vertices again.
            geometryColour = colour;
            geometry.touch();
        }
    }
    else if (glyphVertexCount > 0)
    {
        // One section for all glyphs: a long text stays one draw call in the scene view.
        begin(material->getName(), Ogre::RenderOperation::OT_TRIANGLE_LIST, "Assets");
        for (size_t v = 0; v < glyphVertexCount; ++v)
        {
            position(vertices[v].x, vertices[v].y, 0.0f);
            textureCoord(vertices[v].u, vertices[v].v);
        }
        for (size_t v = 0; v < glyphVertexCount; ++v)
            index(Ogre::uint32(v));
        end();
    }
    buildBounds();
}

Ogre::MeshPtr UIText::convertToMesh(const Ogre::String& meshName, const Ogre::String& groupName)
{
    // OGRE's conversion throws when there is no section, and buildGlyphs makes none in runtime
    // mode.
    if (getSections().empty())
        return Ogre::MeshPtr();
    return Ogre::ManualObject::convertToMesh(meshName, groupName);
}

void UIText::renderQueueEnded(Ogre::uint8 queueGroupId, const Ogre::String&, bool&)
{
    if (!drawsInRuntimeQueue(queueGroupId) || !material)
        return;
    // A script moved the text or the window was resized: the glyphs follow.
    if (refreshLayout(UIManager::getCurrentViewport()))
        buildGlyphs(true);
    if (geometry.vertices.empty())
        return;
    Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
    if (pass->getNumTextureUnitStates() == 0)
        return;
    queueDrawItem(pass->getTextureUnitState(0)->_getTexturePtr());
}

#pragma once

#include <OgreColourValue.h>
#include <OgreManualObject.h>
#include <OgreMaterial.h>
#include <OgreVector.h>

#include <cstdint>
#include <limits>

// Base of the widgets UIButton, UIText and UIImage: an OGRE manual object attached to a game object's node, with a
// size, an anchor, an alignment to the canvas (or parent widget) and a colour tint. One world unit is 50 reference
// pixels. Layout, hit tests, mouse callbacks and the editor's bounds outline come with the widgets' drawing.
class UIElement : public Ogre::ManualObject
{
public:
    // The edge, corner or centre of the canvas or parent widget that the widget keeps its distance to.
    enum Alignment : int32_t
    {
        TopLeft = 0,
        MiddleLeft = 1,
        BottomLeft = 2,
        TopRight = 3,
        MiddleRight = 4,
        BottomRight = 5,
        TopMiddle = 6,
        BottomMiddle = 7,
        Center = 8
    };

    static const Ogre::String MOVABLE_TYPE_NAME; // "UIElement"
    // The user-object key under which a widget keeps the stored path and GUID of each texture whose file could
    // not be loaded, so that a save writes them back (Engine/Scene/UIElementRecords.cpp); copies keep them too.
    static const Ogre::String MISSING_TEXTURES_KEY; // "missingTextures"

    explicit UIElement(const Ogre::String& name);
    ~UIElement() override;

    const Ogre::String& getMovableType() const override;
    // Widgets answer scene queries as entities do.
    Ogre::uint32 getTypeFlags() const override;
    // Infinite: a widget is never culled by a camera.
    const Ogre::AxisAlignedBox& getBoundingBox() const override;

    virtual void setAnchor(const Ogre::Vector2& value);
    virtual void setSize(const Ogre::Vector2& value);
    // Rebuilds the editor geometry; the base has none.
    virtual void rebuild() {}
    // The widget's own material; empty until the widget builds one.
    virtual Ogre::MaterialPtr getMaterial() const { return Ogre::MaterialPtr(); }
    virtual void setColor(const Ogre::ColourValue& value);

    Ogre::Vector2 getSize() const { return size; }
    // The name of the alignment ("TopLeft" ... "Center"); empty for a value outside 0 ... 8.
    Ogre::String getAlignmentName() const;
    // Sets the alignment whose name equals the text exactly; any other text leaves it unchanged.
    void setAlignmentByName(const Ogre::String& name);

    Ogre::Vector2 size{1.0f, 1.0f};   // world units
    Ogre::Vector2 anchor{0.5f, 0.5f}; // fraction of width from the left, of height from the top
    int32_t alignment = Center;       // an Alignment; the scene reader may supply any value
    Ogre::ColourValue color = Ogre::ColourValue::White;
    bool interactable = true; // reacts to the mouse

protected:
    // Layout cache: the position relative to the canvas (reference pixels) when the offsets were last computed.
    Ogre::Vector2 layoutKey{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
    Ogre::Vector2 layoutOffset{0.0f, 0.0f};
    Ogre::MaterialPtr boundsMaterial; // editor only
    int32_t mouseX = 0;               // window pixels, y downward
    int32_t mouseY = 0;
    int64_t mouseDownCallback = -1; // positions in InputManager's callback lists
    int64_t mouseUpCallback = -1;
    int64_t mouseMoveCallback = -1;
    bool pressed = false; // a left press started on the widget and was not released
    bool hovered = false; // the pointer was over the widget at the last mouse move
};

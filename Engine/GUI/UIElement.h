#pragma once

#include "Engine/GUI/UIManager.h"

#include <OgreColourValue.h>
#include <OgreHardwareVertexBuffer.h>
#include <OgreManualObject.h>
#include <OgreMaterial.h>
#include <OgreRenderOperation.h>
#include <OgreRenderQueueListener.h>
#include <OgreTexture.h>
#include <OgreVector.h>

#include <cstdint>
#include <limits>

typedef struct _MonoObject MonoObject;
typedef struct _MonoClass MonoClass;

// Base of the widgets UIButton, UIText and UIImage: an OGRE manual object attached to a game object's node, with a
// size, an anchor, an alignment to the canvas (or parent widget) and a colour tint. One world unit is 50 reference
// pixels. It lays itself out against the canvas or its parent widget for the viewport being rendered, draws its
// bounds in the editor and, in runtime mode, forwards the mouse to its managed twin's handlers.
class UIElement : public Ogre::ManualObject, public Ogre::RenderQueueListener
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

    // The top-left corner in pixels of the viewport (the given one, else UIManager's current one): x from its left
    // edge, y upward from its bottom edge. (0, 0) without a viewport. Follows the canvas and the parent at once.
    Ogre::Vector2 getScreenPosition(Ogre::Viewport* viewport = nullptr);
    // Size times the node's derived scale; (1, 1) without a node.
    Ogre::Vector2 getWorldSize() const;
    // World size × 50 × the screen scale.
    Ogre::Vector2 getPixelSize(Ogre::Viewport* viewport = nullptr) const;
    // Left, top, right, bottom in viewport pixels, y downward.
    void getScreenRect(float rect[4], Ogre::Viewport* viewport = nullptr);
    // The stored pointer position lies strictly inside the screen rectangle.
    bool isMouseOver();
    // Editor only: adds the outline of the widget's box, traced twice, as a line-strip section.
    void buildBounds();
    // The child-order index of the widget's node; 0 without one.
    int32_t getZOrder() const;

    MonoObject* twin = nullptr; // the managed Button, Text or Image; null without scripts
    uint32_t twinHandle = 0;

    Ogre::Vector2 size{1.0f, 1.0f};   // world units
    Ogre::Vector2 anchor{0.5f, 0.5f}; // fraction of width from the left, of height from the top
    int32_t alignment = Center;       // an Alignment; the scene reader may supply any value
    Ogre::ColourValue color = Ogre::ColourValue::White;
    bool interactable = true; // reacts to the mouse

protected:
    // Runtime drawing is due: visible, run mode 1, a scene open and queue 80.
    bool drawsInRuntimeQueue(Ogre::uint8 queueGroupId) const;
    // Runtime: brings the cached screen rectangle up to date for the viewport (only when something it depends on
    // changed) and says whether the rectangle or the viewport's size differs from the one last used.
    bool refreshLayout(Ogre::Viewport* viewport);
    // Drops the runtime geometry, its memory and the queued items that drew it.
    void releaseRuntimeGeometry();
    // Writes one textured quad of the colour at the cached screen rectangle as the geometry.
    void writeScreenQuad(Ogre::RGBA colour);
    // Gives every runtime vertex the colour.
    void setRuntimeColour(const Ogre::ColourValue& value);
    // The colour in the render system's vertex byte order.
    static Ogre::RGBA packColour(const Ogre::ColourValue& value);
    // Queues the geometry with the texture, the cached screen rectangle and the node's z.
    void queueDrawItem(const Ogre::TexturePtr& texture);
    // Editor: the fragment parameter "color" of every pass of the material that declares it.
    static void setMaterialColour(const Ogre::MaterialPtr& material, const Ogre::ColourValue& value);
    // Editor: texture unit 0 of every pass (created when missing) shows the texture.
    static void setMaterialTexture(const Ogre::MaterialPtr& material, const Ogre::TexturePtr& texture);
    // Editor: a widget material drawn by the engine's user-interface programs.
    Ogre::MaterialPtr createWidgetMaterial();
    // Gives the pass the engine's user-interface programs with "tex" 0 and "color" the tint, when they exist.
    static void useWidgetPrograms(Ogre::Pass* pass, const Ogre::ColourValue& tint);
    // Editor: a quad of the widget's size and anchor, both faces.
    void buildQuad(const Ogre::MaterialPtr& material);

    UIGeometry geometry; // runtime, device coordinates
    // What the cached layout was computed from; a parent widget is followed every frame.
    struct LayoutKey
    {
        uint64_t stamp = 0;
        Ogre::Vector2 position{0.0f, 0.0f}, scale{0.0f, 0.0f}, size{0.0f, 0.0f}, anchor{0.0f, 0.0f};
        int32_t alignment = 0;
        const void* parentNode = nullptr;
        const void* parentObject = nullptr;
        bool operator==(const LayoutKey& other) const;
    };
    LayoutKey runtimeLayoutKey;
    bool parentIsWidget = false;
    float layoutRect[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // left, top, right, bottom, viewport pixels, y downward
    Ogre::Vector2 layoutCorner{0.0f, 0.0f};          // getScreenPosition's
    Ogre::Vector2 layoutScreen{0.0f, 0.0f};          // the viewport's size
    Ogre::Vector2 layoutWorld{0.0f, 0.0f};           // getWorldSize's
    float layoutScale = 1.0f;
    Ogre::RGBA geometryColour = 0;
    UIManager* registeredManager = nullptr;

    // Makes the managed twin when the scripts are loaded and twins are wanted.
    void createTwin(MonoClass* managedClass);
    // Invokes the engine assembly's static "UIElement:<method>(UIElement)" with the twin; nothing when either is
    // missing. Tests override it to see the calls.
    virtual void invokeManagedHandler(const char* method);
    void onMouseDown(int32_t button);
    void onMouseUp(int32_t button);
    void onMouseMove(int32_t x, int32_t y);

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

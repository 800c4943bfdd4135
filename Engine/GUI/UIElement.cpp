/*
 * Gives widgets their layout, mouse handling, managed counterpart and drawing helpers.
 * getScreenPosition() works out a widget's corner from its node, its alignment and the canvas or
 * widget on the parent node; hit tests and drawing both build on it. Mouse callbacks store the
 * pointer, compare it with the screen rectangle and invoke handlers on the managed twin. For
 * runtime drawing, refreshLayout() must fill the layout cache before writeScreenQuad() reads it,
 * and queueDrawItem() then passes the vertices to the UI manager. The editor instead draws
 * sections of the manual object, with materials made here.
 */
#include "Engine/GUI/UIElement.h"

#include "Engine/Assets/ResourceMap.h"
#include "Engine/Core/InputManager.h"
#include "Engine/GUI/UICanvas.h"
#include "Engine/GUI/UIManager.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scripting/ManagedCalls.h"
#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"

#include <OgreHardwareBufferManager.h>
#include <OgreHighLevelGpuProgramManager.h>
#include <OgreLogManager.h>
#include <OgreRenderSystem.h>
#include <OgreRoot.h>
#include <OgreTextureUnitState.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTechnique.h>
#include <OgreViewport.h>

#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <array>
#include <vector>

const Ogre::String UIElement::MOVABLE_TYPE_NAME = "UIElement";
const Ogre::String UIElement::MISSING_TEXTURES_KEY = "missingTextures";

namespace
{
// The index in this table is the alignment value, so the order has to match the enumeration:
// "TopRight" is 3 and "Center" is 8.
const std::array<const char*, 9> alignmentNames = {"TopLeft",   "MiddleLeft",   "BottomLeft",
                                                   "TopRight",  "MiddleRight",  "BottomRight",
                                                   "TopMiddle", "BottomMiddle", "Center"};
// User-interface elements carry query flags 2 and draw in the widgets' render queue group.
const Ogre::uint32 uiQueryFlags = 2;
const Ogre::uint8 widgetRenderQueue = 59;

// Middle is halfway across the parent, whereas Center is the parent's anchor point. The two differ
// when the parent is a widget; on a canvas both mean the middle of the viewport.
enum class Column
{
    Left,
    Right,
    Middle,
    Center
};
enum class Row
{
    Top,
    Middle,
    Bottom,
    Center
};

Column columnOf(int32_t alignment)
{
    switch (alignment)
    {
    case UIElement::TopLeft:
    case UIElement::MiddleLeft:
    case UIElement::BottomLeft:
        return Column::Left;
    case UIElement::TopRight:
    case UIElement::MiddleRight:
    case UIElement::BottomRight:
        return Column::Right;
    case UIElement::TopMiddle:
    case UIElement::BottomMiddle:
        return Column::Middle;
    // Takes Center and also unknown values; getScreenPosition() checks the range before it calls
    // this.
    default:
        return Column::Center;
    }
}

Row rowOf(int32_t alignment)
{
    switch (alignment)
    {
    case UIElement::TopLeft:
    case UIElement::TopRight:
    case UIElement::TopMiddle:
        return Row::Top;
    case UIElement::MiddleLeft:
    case UIElement::MiddleRight:
        return Row::Middle;
    case UIElement::BottomLeft:
    case UIElement::BottomRight:
    case UIElement::BottomMiddle:
        return Row::Bottom;
    default:
        return Row::Center;
    }
}

Ogre::Vector2 derivedXY(const Ogre::SceneNode* node)
{
    if (!node)
        return Ogre::Vector2::ZERO;
    // OGRE brings the derived position up to date with the parent nodes when it is asked for.
    const Ogre::Vector3& position = node->_getDerivedPosition();
    return Ogre::Vector2(position.x, position.y);
}
}

UIElement::UIElement(const Ogre::String& name) : Ogre::ManualObject(name)
{
    setCastShadows(false);
    setRenderQueueGroup(widgetRenderQueue);
    setQueryFlags(uiQueryFlags);
    // Remembered so that the destructor can tell whether the engine still uses the manager that
    // this widget was added to.
    registeredManager = engine.uiManager;
    if (registeredManager)
        registeredManager->addWidget(this);
    // Without OGRE's material manager (no engine) the widget holds its data only.
    if (engine.runMode == Engine::EditorMode && Ogre::MaterialManager::getSingletonPtr())
    {
        // The new id keeps the name unique among widgets of the same name. The pass must exist
        // before the setters below, which hand their values to existing passes.
        boundsMaterial = Ogre::MaterialManager::getSingleton().create(name + "_boundsMaterial_" + ResourceMap::newGuid(),
                                                                      "Assets", true);
        boundsMaterial->removeAllTechniques();
        boundsMaterial->createTechnique()->createPass();
        boundsMaterial->setReceiveShadows(false);
        boundsMaterial->setLightingEnabled(false);
        boundsMaterial->setDepthWriteEnabled(false);
        boundsMaterial->setCullingMode(Ogre::CULL_NONE);
        boundsMaterial->setManualCullingMode(Ogre::MANUAL_CULL_NONE);
        boundsMaterial->setSceneBlending(Ogre::SBT_TRANSPARENT_ALPHA);
        buildBounds();
    }
    else if (engine.inputManager)
    {
        // The ids are kept for the destructor, since the callbacks capture this. A derived class
        // that registers its own in its constructor comes after these.
        mouseDownCallback = int64_t(engine.inputManager->registerMouseButtonPressedCallback(
            [this](InputManager::MouseButton button, int32_t, int32_t) { onMouseDown(int32_t(button)); }));
        mouseUpCallback = int64_t(engine.inputManager->registerMouseButtonReleasedCallback(
            [this](InputManager::MouseButton button, int32_t, int32_t) { onMouseUp(int32_t(button)); }));
        mouseMoveCallback = int64_t(
            engine.inputManager->registerMouseMovedCallback([this](int32_t x, int32_t y) { onMouseMove(x, y); }));
    }
}

UIElement::~UIElement()
{
    // Taken back first, while the vertices that the manager was given still exist.
    releaseRuntimeGeometry();
    // If the engine has another manager or none by now, the remembered pointer is compared but not
    // used.
    if (registeredManager && registeredManager == engine.uiManager)
        registeredManager->removeWidget(this);
    if (engine.inputManager)
    {
        if (mouseDownCallback >= 0)
            engine.inputManager->unregisterMouseButtonPressedCallback(size_t(mouseDownCallback));
        if (mouseUpCallback >= 0)
            engine.inputManager->unregisterMouseButtonReleasedCallback(size_t(mouseUpCallback));
        if (mouseMoveCallback >= 0)
            engine.inputManager->unregisterMouseMovedCallback(size_t(mouseMoveCallback));
    }
    // Counterpart of createTwin(), which stored this widget's address in the same field of the
    // twin.
    ManagedTwin::release(twin, twinHandle, attachedObjectPtrField);
    if (boundsMaterial)
    {
        // Removed by handle because the material manager keeps its own reference.
        boundsMaterial->unload();
        Ogre::MaterialManager::getSingleton().remove(boundsMaterial->getHandle());
    }
}

const Ogre::String& UIElement::getMovableType() const
{
    return MOVABLE_TYPE_NAME;
}

Ogre::uint32 UIElement::getTypeFlags() const
{
    // Widgets count as entities in scene queries that filter by type.
    return Ogre::SceneManager::ENTITY_TYPE_MASK;
}

const Ogre::AxisAlignedBox& UIElement::getBoundingBox() const
{
    // An infinite box keeps frustum culling from dropping the widget, whatever sections it has.
    return Ogre::AxisAlignedBox::BOX_INFINITE;
}

void UIElement::setAnchor(const Ogre::Vector2& value)
{
    // Stores the value only; a class that draws from its anchor or size overrides the setter to
    // rebuild its geometry, as UIButton does.
    anchor = value;
}

void UIElement::setSize(const Ogre::Vector2& value)
{
    size = value;
}

void UIElement::setColor(const Ogre::ColourValue& value)
{
    color = value;
}

Ogre::String UIElement::getAlignmentName() const
{
    // The alignment is a plain integer, so a value outside the table gives an empty name.
    if (alignment < 0 || alignment >= int32_t(alignmentNames.size()))
        return Ogre::String();
    return alignmentNames[size_t(alignment)];
}

void UIElement::setAlignmentByName(const Ogre::String& name)
{
    // An unknown name leaves the alignment unchanged.
    for (size_t i = 0; i < alignmentNames.size(); ++i)
        if (name == alignmentNames[i])
        {
            alignment = int32_t(i);
            return;
        }
}

// Returns the widget's top left corner in viewport pixels, with y counted upwards from the bottom
// edge. It first finds the pivot, which is the node's place on the screen, and then steps from
// there to the corner. With a widget as parent it calls itself for that parent, so a chain of
// nested widgets is resolved up to the canvas.
Ogre::Vector2 UIElement::getScreenPosition(Ogre::Viewport* viewport)
{
    if (!viewport)
        viewport = UIManager::getCurrentViewport();
    if (!viewport)
        return Ogre::Vector2::ZERO;
    const int viewportWidth = viewport->getActualWidth();
    const int viewportHeight = viewport->getActualHeight();
    // Without a canvas the viewport serves as its own reference, at scale 1.
    float W = float(viewportWidth);
    float H = float(viewportHeight);
    Ogre::Vector2 canvasPosition = Ogre::Vector2::ZERO;
    float s = 1.0f;
    bool adjust = false;
    if (const UICanvas* canvas = UICanvas::ofEngineScene())
    {
        // A reference size below 1 is ignored, which also keeps H from being zero in the division
        // below.
        if (canvas->referenceWidth >= 1)
            W = float(canvas->referenceWidth);
        if (canvas->referenceHeight >= 1)
            H = float(canvas->referenceHeight);
        canvasPosition = derivedXY(canvas->getParentSceneNode());
        adjust = canvas->scaleMode == UICanvas::AdjustWithScreenSize;
        // Only the height sets the scale: a 2000 x 1200 viewport with a 1280 x 800 reference gives
        // 1200 / 800 = 1.5.
        s = adjust ? 1.0f : float(viewportHeight) / H;
    }
    Ogre::SceneNode* node = getParentSceneNode();
    // Offset from the canvas node in reference pixels, at 50 per world unit; a node 2 units to the
    // right gives 100.
    const Ogre::Vector2 p = node ? (derivedXY(node) - canvasPosition) * 50.0f : Ogre::Vector2::ZERO;

    Ogre::Vector2 pivot = Ogre::Vector2::ZERO;
    Ogre::SceneNode* parentNode = node ? node->getParentSceneNode() : nullptr;
    // The first object attached to the parent node decides the kind of layout.
    Ogre::MovableObject* parentObject =
        parentNode && parentNode->numAttachedObjects() > 0 ? parentNode->getAttachedObject(0) : nullptr;
    // With an unknown alignment or no parent object the pivot stays at zero, the bottom left of
    // the viewport.
    const bool known = alignment >= 0 && alignment < int32_t(alignmentNames.size());
    if (parentObject && known)
    {
        const Column column = columnOf(alignment);
        const Row row = rowOf(alignment);
        if (parentObject->getMovableType() == UICanvas::MOVABLE_TYPE_NAME)
        {
            // Offsets from the middle scale as those from the edges do, else a centred widget drifts off a smaller
            // screen while its size shrinks.
            if (column == Column::Left)
                pivot.x = (p.x + W / 2.0f) * s;
            else if (column == Column::Right)
                pivot.x = float(viewportWidth) - (W - (p.x + W / 2.0f)) * s;
            else
                pivot.x = float(viewportWidth / 2) + p.x * s;
            // The reference is laid out from the bottom, so at scale 1 the top needs the height
            // difference added. With a viewport height of 1080, H = 800 and p.y = 350, this gives
            // 350 + 400 + 280 = 1030, which is 50 pixels below the top, as in the reference. When
            // scaling, H * s already equals the viewport height.
            if (row == Row::Top)
                pivot.y = (p.y + H / 2.0f) * s + (adjust ? float(viewportHeight) - H : 0.0f);
            else if (row == Row::Bottom)
                pivot.y = (p.y + H / 2.0f) * s;
            else
                pivot.y = float(viewportHeight / 2) + p.y * s;
            layoutOffset = Ogre::Vector2(W - (p.x + W / 2.0f), 0.0f);
        }
        else if (auto* parent = dynamic_cast<UIElement*>(parentObject))
        {
            // Both positions of the parent are needed: corner is where it appears on the screen,
            // and q is where its node lies relative to the canvas in world units.
            const Ogre::Vector2 corner = parent->getScreenPosition(viewport);
            const Ogre::Vector2 parentSize = parent->getWorldSize();
            const Ogre::Vector2 parentAnchor = parent->anchor;
            const Ogre::Vector2 q = derivedXY(parent->getParentSceneNode()) - canvasPosition;
            // x0 and y0 are the chosen line of the parent in screen pixels; ex and ey are the same
            // line in reference pixels from the canvas.
            float x0 = 0.0f, ex = 0.0f, y0 = 0.0f, ey = 0.0f;
            switch (column)
            {
            case Column::Left:
                x0 = corner.x;
                ex = (q.x - parentAnchor.x * parentSize.x) * 50.0f;
                break;
            case Column::Right:
                x0 = corner.x + parentSize.x * 50.0f * s;
                ex = (q.x + parentSize.x - parentAnchor.x * parentSize.x) * 50.0f;
                break;
            case Column::Middle:
                x0 = corner.x + parentSize.x * 0.5f * 50.0f * s;
                ex = (q.x + parentSize.x * 0.5f - parentAnchor.x * parentSize.x) * 50.0f;
                break;
            // Center refers to the parent's anchor point, so the parent's size cancels out and ex
            // is simply its node position.
            case Column::Center:
                x0 = corner.x + parentAnchor.x * parentSize.x * 50.0f * s;
                ex = q.x * 50.0f;
                break;
            }
            switch (row)
            {
            case Row::Top:
                y0 = corner.y;
                ey = (q.y + parentAnchor.y * parentSize.y) * 50.0f;
                break;
            case Row::Middle:
                y0 = corner.y - parentSize.y * 0.5f * 50.0f * s;
                ey = (q.y - (parentSize.y * 0.5f - parentAnchor.y * parentSize.y)) * 50.0f;
                break;
            case Row::Bottom:
                y0 = corner.y - parentSize.y * 50.0f * s;
                ey = (q.y - (parentSize.y - parentAnchor.y * parentSize.y)) * 50.0f;
                break;
            case Row::Center:
                y0 = corner.y - parentAnchor.y * parentSize.y * 50.0f * s;
                ey = q.y * 50.0f;
                break;
            }
            // The distance between widget and parent line is taken in reference pixels and scaled
            // once. With ex = 0, p.x = 30 and s = 1.5, the offset is -30 and the pivot lies 45
            // pixels right of x0.
            layoutOffset = Ogre::Vector2(ex - p.x, ey - p.y);
            pivot = Ogre::Vector2(x0 - layoutOffset.x * s, y0 - layoutOffset.y * s);
        }
        layoutKey = p;
    }
    const Ogre::Vector2 worldSize = getWorldSize();
    // The anchor is a fraction of the size measured from the top left, so the corner lies left of
    // and above the pivot. For a 2 x 1 widget with anchor (0.5, 0.5) at scale 1 it is 50 pixels
    // left and 25 up.
    return Ogre::Vector2(pivot.x - worldSize.x * anchor.x * 50.0f * s, pivot.y + worldSize.y * anchor.y * 50.0f * s);
}

Ogre::Vector2 UIElement::getWorldSize() const
{
    const Ogre::SceneNode* node = getParentSceneNode();
    // A widget that is not attached to a node counts as 1 x 1 unit.
    if (!node)
        return Ogre::Vector2(1.0f, 1.0f);
    // The derived scale includes that of the parent nodes, so scaling a parent enlarges its
    // children too.
    const Ogre::Vector3& scale = node->_getDerivedScale();
    return Ogre::Vector2(size.x * scale.x, size.y * scale.y);
}

Ogre::Vector2 UIElement::getPixelSize(Ogre::Viewport* viewport) const
{
    return getWorldSize() * 50.0f * UIManager::getScreenScale(viewport);
}

// Fills rect with left, top, right and bottom, with y counted downwards from the top, unlike
// getScreenPosition(). At screen height 1200, a corner at y = 1100 and a pixel height of 90 give a
// top of 100 and a bottom of 190.
void UIElement::getScreenRect(float rect[4], Ogre::Viewport* viewport)
{
    const Ogre::Vector2 position = getScreenPosition(viewport);
    const Ogre::Vector2 pixels = getPixelSize(viewport);
    const float height = UIManager::getScreenSize(viewport).y;
    rect[0] = position.x;
    rect[1] = height - position.y;
    rect[2] = rect[0] + pixels.x;
    rect[3] = rect[1] + pixels.y;
}

bool UIElement::isMouseOver()
{
    float rect[4];
    getScreenRect(rect);
    const float x = float(mouseX);
    const float y = float(mouseY);
    // The comparisons are strict, so a pointer exactly on an edge is outside and a widget of zero
    // size is not hit.
    return x > rect[0] && x < rect[2] && y > rect[1] && y < rect[3];
}

void UIElement::buildBounds()
{
    if (!boundsMaterial)
        return;
    // Local coordinates with the anchor at the node's origin: size 2 x 1 with anchor (0.5, 0.5)
    // spans -1 to 1 in x and -0.5 to 0.5 in y.
    const float left = -anchor.x * size.x;
    const float right = size.x - anchor.x * size.x;
    const float top = anchor.y * size.y;
    const float bottom = top - size.y;
    // Adds a section to those already there; a caller that rebuilds has to clear() first.
    begin(boundsMaterial->getName(), Ogre::RenderOperation::OT_LINE_STRIP, "Assets");
    const std::array<Ogre::Vector2, 10> points = {
        Ogre::Vector2(right, bottom), Ogre::Vector2(right, top),    Ogre::Vector2(left, top),
        Ogre::Vector2(left, bottom),  Ogre::Vector2(right, bottom), Ogre::Vector2(left, bottom),
        Ogre::Vector2(left, top),     Ogre::Vector2(right, top),    Ogre::Vector2(right, bottom),
        Ogre::Vector2(left, bottom)};
    for (const Ogre::Vector2& point : points)
        position(point.x, point.y, 0.0f);
    end();
}

int32_t UIElement::getZOrder() const
{
    const GameObject* node = asGameObject(getParentSceneNode());
    // Widgets whose parent node is not a GameObject share order 0.
    return node ? node->childOrderIndex : 0;
}

void UIElement::createTwin(MonoClass* managedClass)
{
    // Does nothing without scripting or a managed class, and the first twin made is kept.
    if (twin || !createManagedTwins || !scriptDomain || !managedClass)
        return;
    twin = ManagedTwin::create(managedClass, twinHandle);
    // Gives the managed object the way back to this native widget.
    ManagedTwin::setAddress(twin, attachedObjectPtrField, this);
}

void UIElement::invokeManagedHandler(const char* method)
{
    ScriptRuntime* runtime = engine.scriptRuntime;
    if (!twin || !runtime || !runtime->isLoaded() || !runtime->uiElementClass)
        return;
    // For "CallOnMouseDown" the text is "UIElement:CallOnMouseDown(UIElement)"; the 0 below tells
    // Mono that it contains no namespace.
    const std::string text = std::string("UIElement:") + method + "(UIElement)";
    MonoMethodDesc* description = mono_method_desc_new(text.c_str(), 0);
    if (!description)
        return;
    MonoMethod* found = mono_method_desc_search_in_class(description, runtime->uiElementClass);
    // Freed before the result is tested, so that both outcomes release it.
    mono_method_desc_free(description);
    if (!found)
        return;
    void* arguments[] = {twin};
    MonoObject* exception = nullptr;
    // The handler is static, hence no object; the twin is its one argument. Mono returns a thrown
    // exception through the last parameter, so a failing script ends up in the log and does not
    // unwind through the input callback.
    mono_runtime_invoke(found, nullptr, arguments, &exception);
    if (exception)
        if (Ogre::LogManager* log = Ogre::LogManager::getSingletonPtr())
            log->logMessage(ManagedCalls::describeException(exception), Ogre::LML_CRITICAL);
}

void UIElement::onMouseDown(int32_t button)
{
    if (!interactable || !getVisible() || button != 0 || !isMouseOver())
        return;
    pressed = true;
    invokeManagedHandler("CallOnMouseDown");
}

void UIElement::onMouseUp(int32_t button)
{
    // Needs a press that began on this widget, but not the pointer over it, so a release elsewhere
    // is still reported.
    if (!interactable || !getVisible() || button != 0 || !pressed)
        return;
    pressed = false;
    invokeManagedHandler("CallOnMouseUp");
}

void UIElement::onMouseMove(int32_t x, int32_t y)
{
    // Stored before the early return, so that a hidden or disabled widget knows the current
    // pointer position once it is usable again. Derived classes hit-test with these values too.
    mouseX = x;
    mouseY = y;
    if (!interactable || !getVisible())
        return;
    if (isMouseOver())
    {
        // The first move inside calls Enter and then Move; further moves inside call Move alone,
        // and the first one outside calls Leave once.
        if (!hovered)
            invokeManagedHandler("CallOnMouseEnter");
        hovered = true;
        invokeManagedHandler("CallOnMouseMove");
    }
    else
    {
        if (hovered)
            invokeManagedHandler("CallOnMouseLeave");
        hovered = false;
    }
}

bool UIElement::drawsInRuntimeQueue(Ogre::uint8 queueGroupId) const
{
    // Also guarantees the UI manager that queueDrawItem() uses without a test of its own.
    return queueGroupId == 80 && getVisible() && engine.runMode == Engine::RuntimeMode &&
           !engine.currentScenePath.empty() && engine.uiManager;
}

bool UIElement::LayoutKey::operator==(const LayoutKey& other) const
{
    // Compares what the layout depends on; an input that is added to the layout has to be added
    // here as well, or a change to it would not move the widget.
    return stamp == other.stamp && position == other.position && scale == other.scale && size == other.size &&
           anchor == other.anchor && alignment == other.alignment && parentNode == other.parentNode &&
           parentObject == other.parentObject;
}

// Recomputes the cached layout when its inputs may have changed, and returns true if the rectangle
// or the screen size now differs. A false result means that the vertices written earlier still
// fit.
bool UIElement::refreshLayout(Ogre::Viewport* viewport)
{
    LayoutKey key;
    key.stamp = engine.uiManager ? engine.uiManager->layoutStamp() : 0;
    const Ogre::SceneNode* node = getParentSceneNode();
    key.position = derivedXY(node);
    if (node)
    {
        const Ogre::Vector3& scale = node->_getDerivedScale();
        key.scale = Ogre::Vector2(scale.x, scale.y);
        Ogre::SceneNode* parentNode = node->getParentSceneNode();
        key.parentNode = parentNode;
        key.parentObject = parentNode && parentNode->numAttachedObjects() > 0 ? parentNode->getAttachedObject(0) : nullptr;
    }
    key.size = size;
    key.anchor = anchor;
    key.alignment = alignment;
    // The cast is made again only when the parent object is another one, since this runs for each
    // drawn frame.
    if (key.parentObject != runtimeLayoutKey.parentObject)
        parentIsWidget = dynamic_cast<const UIElement*>(
                             static_cast<const Ogre::MovableObject*>(key.parentObject)) != nullptr;
    // A parent widget's own size, anchor and alignment are not in the key, so children of widgets
    // are computed again each time. A stamp of 0, as without a manager, also forces the
    // computation.
    if (key == runtimeLayoutKey && !parentIsWidget && key.stamp != 0)
        return false;
    runtimeLayoutKey = key;
    // As getScreenRect, keeping its parts.
    const Ogre::Vector2 corner = getScreenPosition(viewport);
    const Ogre::Vector2 pixels = getPixelSize(viewport);
    const Ogre::Vector2 screen = UIManager::getScreenSize(viewport);
    float rect[4];
    rect[0] = corner.x;
    rect[1] = screen.y - corner.y;
    rect[2] = rect[0] + pixels.x;
    rect[3] = rect[1] + pixels.y;
    // Must be evaluated before the copy below overwrites the old rectangle. The screen size counts
    // too, because the vertices are relative to it.
    const bool changed = screen != layoutScreen || !std::equal(rect, rect + 4, layoutRect);
    std::copy(rect, rect + 4, layoutRect);
    layoutScreen = screen;
    // Kept for writeScreenQuad(), which works from these parts and not from the rectangle.
    layoutScale = UIManager::getScreenScale(viewport);
    layoutCorner = corner;
    layoutWorld = getWorldSize();
    return changed;
}

void UIElement::releaseRuntimeGeometry()
{
    if (engine.uiManager)
        engine.uiManager->removeItemsOf(this);
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<UIVertex>().swap(geometry.vertices);
    geometry.touch();
}

void UIElement::writeScreenQuad(Ogre::RGBA colour)
{
    // Reads the cache, so refreshLayout() must have run before.
    const Ogre::Vector2 screen = layoutScreen;
    const float s = layoutScale;
    const Ogre::Vector2 corner = layoutCorner;
    const Ogre::Vector2 world = layoutWorld;
    // Maps pixels to the range -1 to 1. For a screen 2000 wide, corner.x = 150 gives -0.85; since
    // one pixel spans 2 / 2000, the last term adds half a pixel times the scale. The corner's y
    // already counts upwards and needs no flip.
    const float left = 2.0f * corner.x / screen.x - 1.0f + s / screen.x;
    const float top = 2.0f * corner.y / screen.y - 1.0f + s / screen.y;
    // A width of 2 units at scale 1.5 is 150 pixels, or 0.15 on a screen 2000 wide.
    const float right = left + s * 50.0f * world.x * 2.0f / screen.x;
    const float bottom = top - s * 50.0f * world.y * 2.0f / screen.y;
    // Two triangles without indices, so the corners on the diagonal appear twice. Texture v is 0
    // at the top edge.
    const float corners[6][4] = {{left, bottom, 0.0f, 1.0f}, {right, top, 1.0f, 0.0f},   {left, top, 0.0f, 0.0f},
                                 {left, bottom, 0.0f, 1.0f}, {right, top, 1.0f, 0.0f},   {right, bottom, 1.0f, 1.0f}};
    geometry.vertices.resize(6);
    for (size_t i = 0; i < 6; ++i)
    {
        UIVertex& v = geometry.vertices[i];
        v.x = corners[i][0];
        v.y = corners[i][1];
        v.z = 0.0f;
        v.u = corners[i][2];
        v.v = corners[i][3];
        v.colour = colour;
    }
    // Remembered so that a later call with the same colour can skip the work.
    geometryColour = colour;
    geometry.touch();
}

Ogre::RGBA UIElement::packColour(const Ogre::ColourValue& value)
{
    // The render system reads VET_COLOUR in its own byte order.
    Ogre::Root* root = Ogre::Root::getSingletonPtr();
    Ogre::RenderSystem* renderSystem = root ? root->getRenderSystem() : nullptr;
    const Ogre::VertexElementType native =
        renderSystem ? renderSystem->getColourVertexElementType() : Ogre::VET_COLOUR_ABGR;
    return Ogre::VertexElement::convertColourValue(value, native);
}

void UIElement::setRuntimeColour(const Ogre::ColourValue& value)
{
    const Ogre::RGBA packed = packColour(value);
    // Before the first quad there is nothing to recolour; writeScreenQuad() brings the colour
    // along.
    if (geometry.vertices.empty() || packed == geometryColour)
        return;
    // Positions stay as they are, so a colour change needs no new layout.
    for (UIVertex& v : geometry.vertices)
        v.colour = packed;
    geometryColour = packed;
    geometry.touch();
}

void UIElement::queueDrawItem(const Ogre::TexturePtr& texture)
{
    engine.uiManager->queue(this, geometry, texture, layoutRect, getZOrder());
}

void UIElement::setMaterialColour(const Ogre::MaterialPtr& material, const Ogre::ColourValue& value)
{
    if (!material)
        return;
    for (Ogre::Technique* technique : material->getTechniques())
        for (Ogre::Pass* pass : technique->getPasses())
        {
            // OGRE raises an exception when a pass without a fragment program is asked for its
            // parameters, and also when an unknown constant is set, hence both tests.
            if (!pass->hasFragmentProgram())
                continue;
            Ogre::GpuProgramParametersSharedPtr parameters = pass->getFragmentProgramParameters();
            if (parameters && parameters->_findNamedConstantDefinition("color"))
                parameters->setNamedConstant("color", value);
        }
}

void UIElement::setMaterialTexture(const Ogre::MaterialPtr& material, const Ogre::TexturePtr& texture)
{
    if (!material || !texture)
        return;
    for (Ogre::Technique* technique : material->getTechniques())
        for (Ogre::Pass* pass : technique->getPasses())
        {
            // Unit 0 is reused, so a new texture replaces the old one; a fresh widget material has
            // no unit until its first texture arrives.
            Ogre::TextureUnitState* unit =
                pass->getNumTextureUnitStates() > 0 ? pass->getTextureUnitState(0) : pass->createTextureUnitState();
            unit->setTexture(texture);
        }
}

Ogre::MaterialPtr UIElement::createWidgetMaterial()
{
    if (!Ogre::MaterialManager::getSingletonPtr())
        return Ogre::MaterialPtr();
    Ogre::MaterialPtr material =
        Ogre::MaterialManager::getSingleton().create(getName() + "_material_" + ResourceMap::newGuid(), "Assets");
    material->removeAllTechniques();
    // Forward techniques are found by name in the scene view's forward passes (as the editor's helper materials).
    Ogre::Technique* technique = material->createTechnique();
    technique->setName("Forward");
    // Created before the settings below, which are passed on to existing passes.
    Ogre::Pass* pass = technique->createPass();
    material->setReceiveShadows(false);
    material->setLightingEnabled(false);
    material->setDepthWriteEnabled(false);
    material->setCullingMode(Ogre::CULL_NONE);
    material->setManualCullingMode(Ogre::MANUAL_CULL_NONE);
    material->setSceneBlending(Ogre::SBT_TRANSPARENT_ALPHA);
    useWidgetPrograms(pass, color);
    return material;
}

void UIElement::useWidgetPrograms(Ogre::Pass* pass, const Ogre::ColourValue& tint)
{
    // The engine's resource set-up makes the programs; without them the pass draws fixed-function.
    Ogre::HighLevelGpuProgramManager* programs = Ogre::HighLevelGpuProgramManager::getSingletonPtr();
    if (!programs || !programs->getByName("UICanvas_vertex", Ogre::RGN_AUTODETECT) ||
        !programs->getByName("UICanvas_fragment", Ogre::RGN_AUTODETECT))
        return;
    // The true argument resets the parameters, so the constants have to be set after the programs.
    pass->setVertexProgram("UICanvas_vertex", true);
    pass->setFragmentProgram("UICanvas_fragment", true);
    Ogre::GpuProgramParametersSharedPtr parameters = pass->getFragmentProgramParameters();
    // Sampler 0 is the texture unit that setMaterialTexture() fills.
    if (parameters->_findNamedConstantDefinition("tex"))
        parameters->setNamedConstant("tex", 0);
    if (parameters->_findNamedConstantDefinition("color"))
        parameters->setNamedConstant("color", tint);
}

void UIElement::buildQuad(const Ogre::MaterialPtr& material)
{
    // The same local rectangle as in buildBounds(), so the outline fits the quad.
    const float left = -anchor.x * size.x;
    const float right = size.x - anchor.x * size.x;
    const float top = anchor.y * size.y;
    const float bottom = top - size.y;
    begin(material->getName(), Ogre::RenderOperation::OT_TRIANGLE_LIST, "Assets");
    // position() starts a new vertex and textureCoord() adds to it, so the calls have to stay in
    // pairs.
    position(right, bottom, 0.0f);
    textureCoord(1.0f, 1.0f);
    position(right, top, 0.0f);
    textureCoord(1.0f, 0.0f);
    position(left, top, 0.0f);
    textureCoord(0.0f, 0.0f);
    position(left, bottom, 0.0f);
    textureCoord(0.0f, 1.0f);
    // Both triangles are listed in both windings, which makes the quad visible from the front and
    // the back. The loop variable hides the member function, hence the explicit this.
    for (Ogre::uint32 index : {0, 1, 2, 2, 1, 0, 0, 3, 2, 2, 3, 0})
        this->index(index);
    end();
}

/*
 * Lets scripts read and change a user-interface element's alignment, anchor, size, colour and
 * position. The managed object's stored address leads to an Ogre::MovableObject, which elementOf
 * narrows to a UIElement; withElement then runs the call's own step inside API::guarded. Position
 * alone is converted, between the node's world units and reference pixels, with the canvas
 * registered for the engine's scene manager as the frame of reference. The position getter and
 * setter are inverses and must keep the same offsets and signs.
 */
#include "Engine/Scripting/Api/API_UIElement.h"

#include "Engine/GUI/UICanvas.h"
#include "Engine/GUI/UIElement.h"
#include "Engine/OgreExtensions/MovableObjectFactories.h"
#include "Engine/Scripting/ScriptGlobals.h"
#include "Engine/Services/Engine.h"

#include <OgreSceneNode.h>

namespace
{
// One world unit is this many reference pixels.
constexpr float PIXELS_PER_UNIT = 50.0f;

// Runs `apply` on the element when there is one and the value argument is there.
template <class Apply> void withElement(const char* callName, MonoObject* self, const void* argument, Apply&& apply)
{
    // Getters pass their out pointer and setters their in pointer as the argument, so a null one
    // ends the call before the step dereferences it.
    API::guarded(callName,
                 [&]
                 {
                     if (UIElement* element = API_UIElement::elementOf<UIElement>(self); element && argument)
                         apply(*element);
                 });
}

// The lookup goes by the engine's current scene manager, so an element belonging to another scene
// is still measured against this canvas. Null means none is registered, and positions are then
// taken from the world origin.
UICanvas* engineCanvas()
{
    const auto found = canvasRegistry.find(engine.sceneManager);
    return found == canvasRegistry.end() ? nullptr : found->second;
}

// A canvas attached to no node counts as standing at the world origin.
Ogre::Vector3 canvasPosition(UICanvas* canvas)
{
    Ogre::SceneNode* node = canvas->getParentSceneNode();
    return node ? node->_getDerivedPosition() : Ogre::Vector3::ZERO;
}
}

// The address comes back untyped, so the field must have been filled from an Ogre::MovableObject
// pointer; the dynamic_cast in elementOf relies on that and turns a null address into null.
Ogre::MovableObject* API_UIElement::attachedOf(MonoObject* self)
{
    return static_cast<Ogre::MovableObject*>(ManagedTwin::getAddress(self, attachedObjectPtrField));
}

std::vector<InternalCall> API_UIElement::calls()
{
    return {
        {"INTERNAL_getAlignment", &INTERNAL_getAlignment},
        {"INTERNAL_setAlignment", &INTERNAL_setAlignment},
        {"INTERNAL_getAnchor", &INTERNAL_getAnchor},
        {"INTERNAL_setAnchor", &INTERNAL_setAnchor},
        {"INTERNAL_getSize", &INTERNAL_getSize},
        {"INTERNAL_setSize", &INTERNAL_setSize},
        {"INTERNAL_getColor", &INTERNAL_getColor},
        {"INTERNAL_setColor", &INTERNAL_setColor},
        {"INTERNAL_getPosition", &INTERNAL_getPosition},
        {"INTERNAL_setPosition", &INTERNAL_setPosition},
    };
}

int32_t API_UIElement::INTERNAL_getAlignment(MonoObject* self)
{
    // Calls API::guarded directly because withElement has no way to return a value; the 0 is the
    // answer when the guarded step fails.
    return API::guarded("UIElement::INTERNAL_getAlignment", int32_t(0),
                        [&]
                        {
                            UIElement* element = elementOf<UIElement>(self);
                            return element ? element->alignment : int32_t(0);
                        });
}

// The value arrives by copy and there is no pointer to test, so self is passed as the argument
// withElement checks.
void API_UIElement::INTERNAL_setAlignment(MonoObject* self, int32_t value)
{
    // Any value is stored, as the scene reader stores it; the inspector then shows none of its items.
    withElement("UIElement::INTERNAL_setAlignment", self, self, [&](UIElement& element) { element.alignment = value; });
}

void API_UIElement::INTERNAL_getAnchor(MonoObject* self, API::Vector2* value)
{
    withElement("UIElement::INTERNAL_getAnchor", self, value,
                [&](UIElement& element) {
                    *value = API::Vector2{element.anchor.x, element.anchor.y};
                });
}

void API_UIElement::INTERNAL_setAnchor(MonoObject* self, API::Vector2* value)
{
    withElement("UIElement::INTERNAL_setAnchor", self, value,
                [&](UIElement& element) { element.setAnchor(Ogre::Vector2(value->x, value->y)); });
}

void API_UIElement::INTERNAL_getSize(MonoObject* self, API::Vector2* value)
{
    withElement("UIElement::INTERNAL_getSize", self, value,
                [&](UIElement& element) {
                    *value = API::Vector2{element.size.x, element.size.y};
                });
}

void API_UIElement::INTERNAL_setSize(MonoObject* self, API::Vector2* value)
{
    withElement("UIElement::INTERNAL_setSize", self, value,
                [&](UIElement& element) { element.setSize(Ogre::Vector2(value->x, value->y)); });
}

void API_UIElement::INTERNAL_getColor(MonoObject* self, API::Color* value)
{
    withElement("UIElement::INTERNAL_getColor", self, value,
                [&](UIElement& element) {
                    *value = API::Color{element.color.r, element.color.g, element.color.b, element.color.a};
                });
}

void API_UIElement::INTERNAL_setColor(MonoObject* self, API::Color* value)
{
    withElement("UIElement::INTERNAL_setColor", self, value,
                [&](UIElement& element)
                { element.setColor(Ogre::ColourValue(value->r, value->g, value->b, value->a)); });
}

void API_UIElement::INTERNAL_getPosition(MonoObject* self, API::Vector2* value)
{
    withElement("UIElement::INTERNAL_getPosition", self, value,
                [&](UIElement& element)
                {
                    // An element attached to no node is read as if it stood at the world origin.
                    Ogre::SceneNode* node = element.getParentSceneNode();
                    const Ogre::Vector3 world = node ? node->_getDerivedPosition() : Ogre::Vector3::ZERO;
                    UICanvas* canvas = engineCanvas();
                    if (!canvas)
                    {
                        *value = API::Vector2{world.x * PIXELS_PER_UNIT, world.y * PIXELS_PER_UNIT};
                        return;
                    }
                    // The canvas node marks the middle of the canvas, and half the reference size
                    // shifts the origin to the top-left corner. With an 800 by 600 canvas at the
                    // world origin, world (1, 1) gives 50 + 400 = 450 and 50 - 300 = -250, and
                    // world (-8, 6) gives (0, 0). Points below the top edge therefore have a
                    // negative y.
                    const Ogre::Vector3 origin = canvasPosition(canvas);
                    *value =
                        API::Vector2{(world.x - origin.x) * PIXELS_PER_UNIT + float(canvas->referenceWidth) / 2.0f,
                                     (world.y - origin.y) * PIXELS_PER_UNIT - float(canvas->referenceHeight) / 2.0f};
                });
}

void API_UIElement::INTERNAL_setPosition(MonoObject* self, API::Vector2* value)
{
    withElement("UIElement::INTERNAL_setPosition", self, value,
                [&](UIElement& element)
                {
                    Ogre::SceneNode* node = element.getParentSceneNode();
                    // The position lives in the node, so without one there is nothing to move.
                    if (!node)
                        return;
                    // Scripts give two coordinates only; the depth is taken from the node so that
                    // the move leaves it unchanged.
                    Ogre::Vector3 world(value->x / PIXELS_PER_UNIT, value->y / PIXELS_PER_UNIT,
                                        node->_getDerivedPosition().z);
                    if (UICanvas* canvas = engineCanvas())
                    {
                        // Undoes the getter's shift, in world units. On the 800 by 600 canvas at
                        // the world origin, (450, -250) is first (9, -5); taking 8 from x and
                        // adding 6 to y gives world (1, 1).
                        const Ogre::Vector3 origin = canvasPosition(canvas);
                        world.x += origin.x - float(canvas->referenceWidth) * 0.5f / PIXELS_PER_UNIT;
                        world.y += origin.y + float(canvas->referenceHeight) * 0.5f / PIXELS_PER_UNIT;
                    }
                    node->_setDerivedPosition(world);
                });
}

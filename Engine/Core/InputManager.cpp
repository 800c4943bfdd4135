/*
 * Keeps the current state of keys, mouse buttons, cursor and wheel, and passes mouse events on to
 * registered callbacks. The state is static, so all instances share it: the setters store what
 * they are given and the getters read it back. Events take a separate path: a register method
 * returns a slot index, the notify methods call the filled slots in order, and unregistering
 * empties a slot. Notifying does not change the stored state, nor does setting state call anyone.
 */
#include "Engine/Core/InputManager.h"

#include <utility>

// Maps accept any key code, also negative ones; a code without an entry reads as false.
std::map<int32_t, bool> InputManager::keysHeld;
std::map<int32_t, bool> InputManager::keysPressed;
std::map<int32_t, bool> InputManager::keysReleased;
// Fixed arrays, so an index has to pass `isButton` before it is used.
bool InputManager::buttonsHeld[InputManager::buttonCount] = {};
bool InputManager::buttonsPressed[InputManager::buttonCount] = {};
bool InputManager::buttonsReleased[InputManager::buttonCount] = {};
// In this and the pairs below, index 0 is x and index 1 is y.
float InputManager::cursorDirection[2] = {};
float InputManager::cursorPosition[2] = {};
float InputManager::cursorRelativePosition[2] = {};
float InputManager::mouseWheel[2] = {};

namespace
{
bool isButton(int32_t button)
{
    return button >= 0 && button < InputManager::buttonCount;
}

// The index returned is the handle for unregistering: the third registration in a list gets 2. An
// empty callback still takes a slot, as a null pointer, so its index is valid too.
template <typename Callback>
size_t appendCallback(std::vector<std::shared_ptr<const Callback>>& list, Callback callback)
{
    list.push_back(callback ? std::make_shared<const Callback>(std::move(callback)) : nullptr);
    return list.size() - 1;
}

// The slot is emptied, not erased, because erasing would shift the indices other callers hold. An
// unknown index, or one emptied before, does nothing.
template <typename Callback> void emptySlot(std::vector<std::shared_ptr<const Callback>>& list, size_t index)
{
    if (index < list.size())
        list[index].reset();
}

// Calls the slots that exist when the report starts. A callback may destroy its element (and so empty slots) or
// make new elements (and so grow the list): the list is read afresh by index, and the callable running is held.
template <typename Callback, typename... Arguments>
void callEach(const std::vector<std::shared_ptr<const Callback>>& list, Arguments... arguments)
{
    // Fixed before the first call, so callbacks registered during a report wait for the next one.
    // Slots emptied during it are skipped when their turn comes.
    const size_t count = list.size();
    for (size_t i = 0; i < count && i < list.size(); ++i)
    {
        // A copy and not a reference: the callback may empty its own slot or make the list
        // reallocate, and this pointer keeps the callable alive until it returns.
        const std::shared_ptr<const Callback> callback = list[i];
        if (callback && *callback)
            (*callback)(arguments...);
    }
}
}

// Resets shared state, so creating another instance also clears pressed and released flags that
// were already set.
InputManager::InputManager()
{
    // Creates the entries from 0 to `keyCodeCount` - 1 or sets them to false; held flags of codes
    // outside that range are kept.
    for (int32_t key = 0; key < keyCodeCount; ++key)
        keysHeld[key] = false;
    // Only the entries that already exist are cleared; no new ones are made.
    for (auto& entry : keysPressed)
        entry.second = false;
    for (auto& entry : keysReleased)
        entry.second = false;
    // The held buttons are left as they are: they start cleared with the program.
    for (int32_t button = 0; button < buttonCount; ++button)
    {
        buttonsPressed[button] = false;
        buttonsReleased[button] = false;
    }
}

// The lookup adds a false entry for a code not seen before, so even asking can change the map.
bool InputManager::getKey(int32_t key)
{
    return keysHeld[key];
}

// Reading does not clear the flag; repeated questions get the same answer until the state is set
// again.
bool InputManager::getKeyDown(int32_t key)
{
    return keysPressed[key];
}

bool InputManager::getKeyUp(int32_t key)
{
    return keysReleased[key];
}

// The range test comes first and stops the array from being read for a bad button, which simply
// counts as not held.
bool InputManager::getMouseButton(int32_t button)
{
    return isButton(button) && buttonsHeld[button];
}

bool InputManager::getMouseButtonDown(int32_t button)
{
    return isButton(button) && buttonsPressed[button];
}

bool InputManager::getMouseButtonUp(int32_t button)
{
    return isButton(button) && buttonsReleased[button];
}

Ogre::Vector2 InputManager::getCursorDirection()
{
    return Ogre::Vector2(cursorDirection[0], cursorDirection[1]);
}

Ogre::Vector2 InputManager::getCursorPosition()
{
    return Ogre::Vector2(cursorPosition[0], cursorPosition[1]);
}

Ogre::Vector2 InputManager::getCursorRelativePosition()
{
    return Ogre::Vector2(cursorRelativePosition[0], cursorRelativePosition[1]);
}

Ogre::Vector2 InputManager::getMouseWheel()
{
    return Ogre::Vector2(mouseWheel[0], mouseWheel[1]);
}

// Each kind of event has its own list and numbering, so an index is only meaningful to the
// matching unregister method.
size_t InputManager::registerMouseMovedCallback(MouseMovedCallback callback)
{
    return appendCallback(mouseMovedCallbacks, std::move(callback));
}

size_t InputManager::registerMouseButtonPressedCallback(MouseButtonCallback callback)
{
    return appendCallback(mouseButtonPressedCallbacks, std::move(callback));
}

size_t InputManager::registerMouseButtonReleasedCallback(MouseButtonCallback callback)
{
    return appendCallback(mouseButtonReleasedCallbacks, std::move(callback));
}

size_t InputManager::registerMouseWheelCallback(MouseWheelCallback callback)
{
    return appendCallback(mouseWheelCallbacks, std::move(callback));
}

// May be called from inside a callback of the same list, since `callEach` copes with slots that
// empty while it runs.
void InputManager::unregisterMouseMovedCallback(size_t index)
{
    emptySlot(mouseMovedCallbacks, index);
}

void InputManager::unregisterMouseButtonPressedCallback(size_t index)
{
    emptySlot(mouseButtonPressedCallbacks, index);
}

void InputManager::unregisterMouseButtonReleasedCallback(size_t index)
{
    emptySlot(mouseButtonReleasedCallbacks, index);
}

void InputManager::unregisterMouseWheelCallback(size_t index)
{
    emptySlot(mouseWheelCallbacks, index);
}

// Only calls the callbacks; the position that `getCursorPosition` returns comes from `setCursor`.
void InputManager::notifyMouseMoved(int32_t x, int32_t y) const
{
    callEach(mouseMovedCallbacks, x, y);
}

void InputManager::notifyMouseButtonPressed(MouseButton button, int32_t x, int32_t y) const
{
    callEach(mouseButtonPressedCallbacks, button, x, y);
}

void InputManager::notifyMouseButtonReleased(MouseButton button, int32_t x, int32_t y) const
{
    callEach(mouseButtonReleasedCallbacks, button, x, y);
}

void InputManager::notifyMouseWheel(float x, float y) const
{
    callEach(mouseWheelCallbacks, x, y);
}

// Stores the three flags as given and derives none from another, so the caller keeps them
// consistent and must also clear pressed and released.
void InputManager::setKeyState(int32_t key, bool held, bool pressed, bool released)
{
    keysHeld[key] = held;
    keysPressed[key] = pressed;
    keysReleased[key] = released;
}

// A button out of range is ignored without a report.
void InputManager::setMouseButtonState(int32_t button, bool held, bool pressed, bool released)
{
    if (!isButton(button))
        return;
    buttonsHeld[button] = held;
    buttonsPressed[button] = pressed;
    buttonsReleased[button] = released;
}

void InputManager::setCursor(const Ogre::Vector2& direction, const Ogre::Vector2& position,
                             const Ogre::Vector2& relativePosition)
{
    cursorDirection[0] = direction.x;
    cursorDirection[1] = direction.y;
    cursorPosition[0] = position.x;
    cursorPosition[1] = position.y;
    cursorRelativePosition[0] = relativePosition.x;
    cursorRelativePosition[1] = relativePosition.y;
}

// Replaces the stored value; successive wheel steps are not added up here.
void InputManager::setMouseWheel(const Ogre::Vector2& wheel)
{
    mouseWheel[0] = wheel.x;
    mouseWheel[1] = wheel.y;
}

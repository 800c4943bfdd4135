#pragma once

#include <OgreVector.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// The keyboard and mouse state that scripts query, and the mouse callbacks of the runtime user-interface
// elements. The state is process-wide. Nothing in the editor feeds it: there every query returns its reset
// value and the callback lists stay empty; the runtime host feeds it through the "feeding" functions.
class InputManager
{
public:
    enum class MouseButton : int32_t
    {
        Left = 0, // the only button that user-interface buttons react to
        Right = 1,
        Middle = 2,
        Button3 = 3,
        Button4 = 4,
        Button5 = 5,
        Button6 = 6,
        Button7 = 7
    };

    static constexpr int32_t keyCodeCount = 1024; // key codes are 0 to 1023
    static constexpr int32_t buttonCount = 32;

    using MouseMovedCallback = std::function<void(int32_t x, int32_t y)>;                      // pixels
    using MouseButtonCallback = std::function<void(MouseButton button, int32_t x, int32_t y)>; // pixels
    using MouseWheelCallback = std::function<void(float x, float y)>;                          // wheel steps

    // Starts with four empty callback lists and resets the key state and the pressed/released buttons.
    InputManager();

    static bool getKey(int32_t key);
    static bool getKeyDown(int32_t key);
    static bool getKeyUp(int32_t key);
    // False for a button outside 0 to 31.
    static bool getMouseButton(int32_t button);
    static bool getMouseButtonDown(int32_t button);
    static bool getMouseButtonUp(int32_t button);
    static Ogre::Vector2 getCursorDirection();        // pixels moved this frame
    static Ogre::Vector2 getCursorPosition();         // pixels
    static Ogre::Vector2 getCursorRelativePosition(); // pixels, relative to the window
    static Ogre::Vector2 getMouseWheel();             // wheel steps this frame

    // Registering appends the callback and returns its index in its list; unregistering empties that slot
    // and leaves it in place, so the indices that other elements hold stay valid. Both may happen while the list
    // is being called: an emptied slot is not called any more, the callback running stays alive until it returns,
    // and one registered meanwhile is first called at the next report.
    size_t registerMouseMovedCallback(MouseMovedCallback callback);
    size_t registerMouseButtonPressedCallback(MouseButtonCallback callback);
    size_t registerMouseButtonReleasedCallback(MouseButtonCallback callback);
    size_t registerMouseWheelCallback(MouseWheelCallback callback);
    void unregisterMouseMovedCallback(size_t index);
    void unregisterMouseButtonPressedCallback(size_t index);
    void unregisterMouseButtonReleasedCallback(size_t index);
    void unregisterMouseWheelCallback(size_t index);
    // Number of slots, emptied ones included.
    size_t mouseMovedCallbackCount() const { return mouseMovedCallbacks.size(); }
    size_t mouseButtonPressedCallbackCount() const { return mouseButtonPressedCallbacks.size(); }
    size_t mouseButtonReleasedCallbackCount() const { return mouseButtonReleasedCallbacks.size(); }
    size_t mouseWheelCallbackCount() const { return mouseWheelCallbacks.size(); }

    // Feeding: the runtime host (and tests) report input; every non-empty callback of the list is called.
    void notifyMouseMoved(int32_t x, int32_t y) const;
    void notifyMouseButtonPressed(MouseButton button, int32_t x, int32_t y) const;
    void notifyMouseButtonReleased(MouseButton button, int32_t x, int32_t y) const;
    void notifyMouseWheel(float x, float y) const;
    static void setKeyState(int32_t key, bool held, bool pressed, bool released);
    // Ignored for a button outside 0 to 31.
    static void setMouseButtonState(int32_t button, bool held, bool pressed, bool released);
    static void setCursor(const Ogre::Vector2& direction, const Ogre::Vector2& position,
                          const Ogre::Vector2& relativePosition);
    static void setMouseWheel(const Ogre::Vector2& wheel);

private:
    // Shared, so that a call in progress keeps its callable when a script empties its slot.
    std::vector<std::shared_ptr<const MouseMovedCallback>> mouseMovedCallbacks;
    std::vector<std::shared_ptr<const MouseButtonCallback>> mouseButtonPressedCallbacks;
    std::vector<std::shared_ptr<const MouseButtonCallback>> mouseButtonReleasedCallbacks;
    std::vector<std::shared_ptr<const MouseWheelCallback>> mouseWheelCallbacks;

    static std::map<int32_t, bool> keysHeld;
    static std::map<int32_t, bool> keysPressed;
    static std::map<int32_t, bool> keysReleased;
    static bool buttonsHeld[buttonCount];
    static bool buttonsPressed[buttonCount];
    static bool buttonsReleased[buttonCount];
    static float cursorDirection[2];
    static float cursorPosition[2];
    static float cursorRelativePosition[2];
    static float mouseWheel[2];
};

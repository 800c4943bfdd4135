/*
 * Gives scripts the engine's keyboard and mouse state. Each call hands its own name and an
 * InputManager reader to one of two helpers, readState for yes/no answers and writeVector for
 * two-component values. The helpers run the reader inside API::guarded and convert its result to
 * the type passed to the script side; nothing is kept here between calls.
 */
#include "Engine/Scripting/Api/API_Input.h"

#include "Engine/Core/InputManager.h"
#include "Engine/Scripting/Api/ApiSupport.h"

namespace
{
// With a null result the reader is not even called.
void writeVector(const char* call, API::Vector2* result, Ogre::Vector2 (*read)())
{
    if (!result)
        return;
    API::guarded(call,
                 [&]()
                 {
                     // The value is read whole before either member is written, so a reader that
                     // throws leaves the out argument as it was.
                     const Ogre::Vector2 value = read();
                     result->x = value.x;
                     result->y = value.y;
                 });
}

uint8_t readState(const char* call, int32_t code, bool (*read)(int32_t))
{
    // The neutral value and the lambda's result are both cast to uint8_t so that the guard sees
    // one type; true becomes 1 and false 0.
    return API::guarded(call, uint8_t(0), [&]() { return uint8_t(read(code) ? 1 : 0); });
}
}

// The names in this table are bare method names; the longer names with the class in front are only
// passed to the guard.
std::vector<InternalCall> API_Input::calls()
{
    return {
        {"INTERNAL_get_key", &INTERNAL_get_key},
        {"INTERNAL_get_key_down", &INTERNAL_get_key_down},
        {"INTERNAL_get_key_up", &INTERNAL_get_key_up},
        {"INTERNAL_get_mouse_button", &INTERNAL_get_mouse_button},
        {"INTERNAL_get_mouse_button_down", &INTERNAL_get_mouse_button_down},
        {"INTERNAL_get_mouse_button_up", &INTERNAL_get_mouse_button_up},
        {"INTERNAL_get_cursor_position", &INTERNAL_get_cursor_position},
        {"INTERNAL_get_cursor_relative_position",
         &INTERNAL_get_cursor_relative_position},
        {"INTERNAL_get_cursor_direction", &INTERNAL_get_cursor_direction},
        {"INTERNAL_get_mouse_wheel", &INTERNAL_get_mouse_wheel},
    };
}

// The code reaches InputManager unchanged, with no translation or range check on the way.
uint8_t API_Input::INTERNAL_get_key(int32_t key)
{
    return readState("OrvikEngine.Input::INTERNAL_get_key", key, &InputManager::getKey);
}

uint8_t API_Input::INTERNAL_get_key_down(int32_t key)
{
    return readState("OrvikEngine.Input::INTERNAL_get_key_down", key, &InputManager::getKeyDown);
}

uint8_t API_Input::INTERNAL_get_key_up(int32_t key)
{
    return readState("OrvikEngine.Input::INTERNAL_get_key_up", key, &InputManager::getKeyUp);
}

uint8_t API_Input::INTERNAL_get_mouse_button(int32_t button)
{
    return readState("OrvikEngine.Input::INTERNAL_get_mouse_button", button, &InputManager::getMouseButton);
}

uint8_t API_Input::INTERNAL_get_mouse_button_down(int32_t button)
{
    return readState("OrvikEngine.Input::INTERNAL_get_mouse_button_down", button, &InputManager::getMouseButtonDown);
}

uint8_t API_Input::INTERNAL_get_mouse_button_up(int32_t button)
{
    return readState("OrvikEngine.Input::INTERNAL_get_mouse_button_up", button, &InputManager::getMouseButtonUp);
}

void API_Input::INTERNAL_get_cursor_position(API::Vector2* result)
{
    writeVector("OrvikEngine.Input::INTERNAL_get_cursor_position", result, &InputManager::getCursorPosition);
}

void API_Input::INTERNAL_get_cursor_relative_position(API::Vector2* result)
{
    writeVector("OrvikEngine.Input::INTERNAL_get_cursor_relative_position", result,
                &InputManager::getCursorRelativePosition);
}

void API_Input::INTERNAL_get_cursor_direction(API::Vector2* result)
{
    writeVector("OrvikEngine.Input::INTERNAL_get_cursor_direction", result, &InputManager::getCursorDirection);
}

// The wheel takes the same path as the cursor, so a script receives both components that
// getMouseWheel reports.
void API_Input::INTERNAL_get_mouse_wheel(API::Vector2* result)
{
    writeVector("OrvikEngine.Input::INTERNAL_get_mouse_wheel", result, &InputManager::getMouseWheel);
}

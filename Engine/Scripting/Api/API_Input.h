#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <cstdint>
#include <vector>

namespace API
{
struct Vector2;
}

// The script class Input: the keyboard and mouse state of InputManager. Key codes and button numbers are the
// feeder's; a code that nothing fed reads false.
class API_Input
{
public:
    static std::vector<InternalCall> calls();

    static uint8_t INTERNAL_get_key(int32_t key);
    static uint8_t INTERNAL_get_key_down(int32_t key);
    static uint8_t INTERNAL_get_key_up(int32_t key);
    static uint8_t INTERNAL_get_mouse_button(int32_t button);
    static uint8_t INTERNAL_get_mouse_button_down(int32_t button);
    static uint8_t INTERNAL_get_mouse_button_up(int32_t button);
    // Pixels.
    static void INTERNAL_get_cursor_position(API::Vector2* result);
    static void INTERNAL_get_cursor_relative_position(API::Vector2* result);
    static void INTERNAL_get_cursor_direction(API::Vector2* result);
    // Wheel steps.
    static void INTERNAL_get_mouse_wheel(API::Vector2* result);
};

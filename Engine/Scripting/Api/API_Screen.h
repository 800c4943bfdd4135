#pragma once

#include "Engine/Scripting/InternalCalls.h"

#include <cstdint>
#include <vector>

// The script class Screen: the render window's size in pixels, 1 by 1 without a window.
class API_Screen
{
public:
    static std::vector<InternalCall> calls();

    static int32_t get_width();
    static int32_t get_height();
};

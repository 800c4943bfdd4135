#include "Editor/Shell/SdlMouseTracker.h"

#include <SDL.h>
#include <imgui.h>

namespace
{
// ImGui's button index of an SDL button; -1 for the others.
int buttonIndex(Uint8 button)
{
    return button == SDL_BUTTON_LEFT ? 0 : button == SDL_BUTTON_RIGHT ? 1 : button == SDL_BUTTON_MIDDLE ? 2 : -1;
}
}

void SdlMouseTracker::onEvent(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_MOUSEMOTION:
        known = true;
        x = float(event.motion.x);
        y = float(event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    {
        known = true;
        x = float(event.button.x);
        y = float(event.button.y);
        const int index = buttonIndex(event.button.button);
        if (index < 0)
            break;
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        std::deque<Change>& queue = changes[index];
        const bool last = queue.empty() ? shown[index] : queue.back().down;
        if (down != last)
            queue.push_back(Change{down, event.button.timestamp});
        break;
    }
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_LEAVE)
            known = false;
        break;
    default:
        break;
    }
}

void SdlMouseTracker::apply(ImGuiIO& io)
{
    if (known)
        io.MousePos = ImVec2(x, y);
    for (int index = 0; index < 3; ++index)
    {
        std::deque<Change>& queue = changes[index];
        if (!queue.empty())
        {
            shown[index] = queue.front().down;
            if (index == 0 && shown[index])
                pressSeconds = queue.front().time / 1000.0;
            queue.pop_front();
        }
        io.MouseDown[index] = shown[index];
    }
}

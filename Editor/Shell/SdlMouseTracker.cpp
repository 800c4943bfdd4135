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
    {
        Step move;
        move.known = true;
        move.x = float(event.motion.x);
        move.y = float(event.motion.y);
        push(move);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    {
        Step change;
        change.known = true;
        change.x = float(event.button.x);
        change.y = float(event.button.y);
        change.time = event.button.timestamp;
        const int index = buttonIndex(event.button.button);
        change.down = event.type == SDL_MOUSEBUTTONDOWN;
        // A button ImGui does not know, or one that is already so, still tells where the pointer is.
        if (index >= 0 && change.down != lastDown(index))
            change.button = index;
        push(change);
        break;
    }
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_LEAVE)
        {
            Step left = steps.empty() ? current : steps.back();
            left.known = false;
            left.button = -1;
            push(left);
        }
        break;
    default:
        break;
    }
}

void SdlMouseTracker::push(const Step& step)
{
    if (step.button < 0)
    {
        // Moves in a row need only the last of them.
        if (!steps.empty() && steps.back().button < 0)
            steps.pop_back();
        // A move to where the pointer already is would only hold the next change back a frame.
        const Step& last = steps.empty() ? current : steps.back();
        if (step.known == last.known && (!step.known || (step.x == last.x && step.y == last.y)))
            return;
    }
    steps.push_back(step);
}

bool SdlMouseTracker::lastDown(int button) const
{
    for (auto step = steps.rbegin(); step != steps.rend(); ++step)
        if (step->button == button)
            return step->down;
    return shown[button];
}

void SdlMouseTracker::apply(ImGuiIO& io)
{
    if (!steps.empty())
    {
        // A change waits for a frame of its own when moves come before it: ImGui then hovers, and accepts a drop,
        // where the pointer is before the button acts there.
        const Step step = steps.front();
        steps.pop_front();
        current = step;
        if (step.button >= 0)
        {
            shown[step.button] = step.down;
            if (step.button == 0 && step.down)
                pressSeconds = step.time / 1000.0;
        }
    }
    if (current.known)
        io.MousePos = ImVec2(current.x, current.y);
    for (int index = 0; index < 3; ++index)
        io.MouseDown[index] = shown[index];
}

#pragma once

union SDL_Event;
struct ImGuiIO;

// The mouse as the window's SDL events report it, handed to ImGui after its SDL backend has started the frame.
// The backend of ImGui 1.86 polls the pointer instead, and gets no position while the window has neither the
// keyboard nor the mouse focus (as on an X server without a window manager) and a stale one after a warp; the
// events are what the program itself acts on, so ImGui sees the same mouse.
class SdlMouseTracker
{
public:
    void onEvent(const SDL_Event& event);
    // The last reported position (until the pointer leaves the window) and the buttons held since their press.
    void apply(ImGuiIO& io) const;

private:
    bool known = false;
    float x = 0.0f, y = 0.0f; // pixels of the window
    bool held[3] = {};        // left, right, middle
};

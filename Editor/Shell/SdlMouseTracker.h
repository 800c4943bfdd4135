#pragma once

#include <cstdint>
#include <deque>

union SDL_Event;
struct ImGuiIO;

// The mouse as the window's SDL events report it, handed to ImGui after its SDL backend has started the frame.
// The backend of ImGui 1.86 polls the pointer instead, and gets no position while the window has neither the
// keyboard nor the mouse focus (as on an X server without a window manager) and a stale one after a warp; the
// events are what the program itself acts on, so ImGui sees the same mouse.
// ImGui 1.86 sees one button state per frame, so a slow frame that holds a release and the next press would show
// it one long press; each change of a button is handed over in a frame of its own instead.
class SdlMouseTracker
{
public:
    void onEvent(const SDL_Event& event);
    // The last reported position (until the pointer leaves the window) and the next state of each button.
    void apply(ImGuiIO& io);
    // When the left button's press that ImGui sees now happened: seconds of SDL's event clock.
    double lastPressSeconds() const { return pressSeconds; }

private:
    struct Change
    {
        bool down = false;
        std::uint32_t time = 0; // milliseconds of SDL's event clock
    };

    bool known = false;
    float x = 0.0f, y = 0.0f;      // pixels of the window
    bool shown[3] = {};            // left, right, middle, as ImGui was last told
    std::deque<Change> changes[3]; // not yet handed to ImGui, oldest first
    double pressSeconds = 0.0;
};

#pragma once

#include <cstdint>
#include <deque>

union SDL_Event;
struct ImGuiIO;

// The mouse as the window's SDL events report it, handed to ImGui after its SDL backend has started the frame.
// The backend of ImGui 1.86 polls the pointer instead, and gets no position while the window has neither the
// keyboard nor the mouse focus (as on an X server without a window manager) and a stale one after a warp; the
// events are what the program itself acts on, so ImGui sees the same mouse.
// ImGui 1.86 sees one pointer state per frame, and a slow frame may hold a press together with the motion after
// it, or a release and the next press. The events are handed over in their order instead: each change of a button
// in a frame of its own, at the place where it happened, and the motion between changes in the frames between.
class SdlMouseTracker
{
public:
    void onEvent(const SDL_Event& event);
    // The position and button states up to the next change of a button, or that change alone.
    void apply(ImGuiIO& io);
    // Whether events wait for later frames.
    bool hasPending() const { return !steps.empty(); }
    // When the left button's press that ImGui sees now happened: seconds of SDL's event clock.
    double lastPressSeconds() const { return pressSeconds; }

private:
    struct Step
    {
        bool known = false; // false once the pointer has left the window
        float x = 0.0f, y = 0.0f;
        int button = -1; // ImGui's index of the button that changed; -1 for a move
        bool down = false;
        std::uint32_t time = 0; // milliseconds of SDL's event clock
    };

    void push(const Step& step);
    bool lastDown(int button) const;

    Step current;           // as ImGui was last told
    bool shown[3] = {};     // left, right, middle, as ImGui was last told
    std::deque<Step> steps; // not yet handed to ImGui, oldest first
    double pressSeconds = 0.0;
};

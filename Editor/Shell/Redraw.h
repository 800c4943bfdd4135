#pragma once

#include <SDL.h>

// Whether the editor's run loop draws a frame this turn. A frame is costly (the whole scene view and interface,
// in software GL often), so the loop draws only while something asks for frames and otherwise waits for the next
// event. Every event asks for the frame that handles it; the loop asks for more while ImGui still settles hover,
// popups and window sizes, and whatever changes on its own (a fading toast, the flying camera, a held button, a
// text cursor's blink) asks again in every frame in which it still moves. Main thread only, except `wakeUp`.
class Redraw
{
public:
    static const int SETTLE_FRAMES = 1;
    // The editor's delayed tooltips show once an item has been hovered this long (seconds); the loop draws the
    // frame that shows them.
    static constexpr float TOOLTIP_DELAY = 0.5f;

    // The next `frames` turns draw.
    static void request(int frames = SETTLE_FRAMES);
    // A frame no later than `milliseconds` after `now` (SDL ticks), even without an event.
    static void requestWithin(Uint32 milliseconds, Uint32 now);
    // True when this turn draws; uses up one requested frame.
    static bool takeFrame(Uint32 now);
    // How long the loop may wait for an event before a frame falls due, at most `longest` (milliseconds); 0 while
    // frames are asked for.
    static Uint32 waitTime(Uint32 now, Uint32 longest);
    // From any thread: puts an event into SDL's queue, which ends the loop's wait and so draws frames.
    static void wakeUp();
    // No frames asked for, as before the editor starts.
    static void reset();
};

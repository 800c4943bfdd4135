/*
 * Feeds hand-made SDL events to the mouse tracker and checks what ImGui sees in the frames that
 * follow. Events are queued with onEvent as if one slow frame had gathered them; apply then hands
 * them on step by step, once before each ImGui frame. The tests cover the order of the events, the
 * time reported for a press, and a double click that opens a folder in the file dialog.
 */
#include "Editor/Shell/SdlMouseTracker.h"

#include "Libraries/Docking/HeadlessImGui.h"
#include "Platform/FileDialog.h"
#include "Support/TempFolder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

namespace
{
// The timestamp is in milliseconds, as SDL gives it, while the tracker reports press times in
// seconds.
SDL_Event button(bool down, Uint8 which, Uint32 milliseconds, int x = 10, int y = 10)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = which;
    event.button.timestamp = milliseconds;
    event.button.x = x;
    event.button.y = y;
    return event;
}

SDL_Event motion(int x, int y)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

SDL_Event leave()
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_LEAVE;
    return event;
}

// What ImGui saw in one frame: "x,y LMR" with a 1 for each held button, "?" for no position of ours.
std::string frameSeen(const ImGuiIO& io)
{
    // ImGui marks a missing position with -FLT_MAX, far below this limit. Such a value must not
    // reach the int conversion, which could not hold it.
    std::string seen = io.MousePos.x < -1e30f
                           ? std::string("?")
                           : std::to_string(int(io.MousePos.x)) + "," + std::to_string(int(io.MousePos.y));
    seen += " ";
    for (int index = 0; index < 3; ++index)
        seen += io.MouseDown[index] ? "1" : "0";
    return seen;
}
}

// Everything one slow frame held reaches ImGui in the order it happened: each change of a button in a frame of
// its own and at its own place, the moves between changes in the frames between.
TEST(SdlMouseTracker, theEventsOfASlowFrameReachImGuiInTheirOrder)
{
    struct Case
    {
        const char* name;
        std::vector<SDL_Event> events;
        std::vector<std::string> frames;
    };
    // In the first case five changes take five frames and the sixth repeats the last state. In the
    // drag case the three moves after the press fold into one frame at 50,44. A repeated press
    // takes no frame of its own, so 7,7 is not seen, and moves that return to 20,20 take none
    // either.
    const std::vector<Case> cases = {
        {"clicks of two buttons",
         {button(true, SDL_BUTTON_LEFT, 1000), button(false, SDL_BUTTON_LEFT, 1060),
          button(true, SDL_BUTTON_RIGHT, 1100), button(true, SDL_BUTTON_LEFT, 1150),
          button(false, SDL_BUTTON_LEFT, 1210)},
         {"10,10 100", "10,10 000", "10,10 010", "10,10 110", "10,10 010", "10,10 010"}},
        {"a press on a row and the drag after it",
         {motion(50, 60), button(true, SDL_BUTTON_LEFT, 1000, 50, 60), motion(50, 56), motion(50, 52), motion(50, 44)},
         {"50,60 000", "50,60 100", "50,44 100", "50,44 100"}},
        {"moves onto a row and the release there",
         {button(true, SDL_BUTTON_LEFT, 1000, 50, 60), motion(50, 50), motion(50, 40),
          button(false, SDL_BUTTON_LEFT, 1300, 50, 40)},
         {"50,60 100", "50,40 100", "50,40 000", "50,40 000"}},
        {"a press repeated without its release",
         {button(true, SDL_BUTTON_LEFT, 1000, 5, 5), button(true, SDL_BUTTON_LEFT, 1100, 7, 7), motion(9, 9)},
         {"5,5 100", "9,9 100", "9,9 100"}},
        {"moves that end where the pointer is",
         {button(true, SDL_BUTTON_LEFT, 1000, 20, 20), motion(20, 20), motion(25, 25), motion(20, 20),
          button(false, SDL_BUTTON_LEFT, 1100, 20, 20)},
         {"20,20 100", "20,20 000"}},
        {"the pointer leaving the window", {motion(30, 30), leave()}, {"? 000", "? 000"}},
    };
    for (const Case& test : cases)
    {
        HeadlessImGui gui;
        SdlMouseTracker tracker;
        // All events go in before the first apply, which is what makes them the content of one
        // slow frame.
        for (const SDL_Event& event : test.events)
            tracker.onEvent(event);
        std::vector<std::string> frames;
        for (size_t frame = 0; frame < test.frames.size(); ++frame)
        {
            ImGuiIO& io = ImGui::GetIO();
            // What ImGui's own backend polled: nothing.
            io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
            // The buttons are cleared before each apply, so a button still held in a later frame
            // shows that the tracker sets it again.
            io.MouseDown[0] = io.MouseDown[1] = io.MouseDown[2] = false;
            tracker.apply(io);
            frames.push_back(frameSeen(io));
            gui.frame([] {});
        }
        EXPECT_EQ(test.frames, frames) << test.name;
        // The listed frames must also be enough to use up the queue.
        EXPECT_FALSE(tracker.hasPending()) << test.name;
    }
}

// The time of the press that ImGui sees, for double clicks measured on the event clock.
TEST(SdlMouseTracker, thePressTimeIsThatOfThePressImGuiSeesNow)
{
    HeadlessImGui gui;
    SdlMouseTracker tracker;
    for (const SDL_Event& event : {button(true, SDL_BUTTON_LEFT, 1000), button(false, SDL_BUTTON_LEFT, 1060),
                                   button(true, SDL_BUTTON_LEFT, 1150)})
        tracker.onEvent(event);
    // Frame by frame: the press at 1000 ms gives 1.0, the release keeps it, the second press gives
    // 1.15, and the fourth frame has nothing new. The second press must not show early, although
    // it was queued from the start.
    std::vector<double> pressTimes;
    for (int frame = 0; frame < 4; ++frame)
    {
        tracker.apply(ImGui::GetIO());
        pressTimes.push_back(tracker.lastPressSeconds());
        gui.frame([] {});
    }
    EXPECT_EQ(pressTimes, (std::vector<double>{1.0, 1.0, 1.15, 1.15}));
}

// The whole road: two quick clicks on a folder during one slow frame open it.
TEST(SdlMouseTracker, aDoubleClickDuringASlowFrameOpensTheDialogsFolder)
{
    TempFolder folder("orvik-mouse-tracker");
    folder.writeFile("Scenes/level.scene", "scene");
    HeadlessImGui gui;
    SdlMouseTracker tracker;
    Platform::FileDialog dialog;
    // The clock holds a reference to the tracker, which is declared before the dialog and so
    // outlives it.
    dialog.setClickClock([&tracker] { return tracker.lastPressSeconds(); });
    dialog.open({Platform::FileDialog::Mode::OpenFile, "Open", "", folder.path()}, [](const auto&) {});
    const auto frame = [&](float seconds)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.DeltaTime = seconds;
        // Has to come before the frame, so that the dialog drawn in it sees this step of the
        // mouse.
        tracker.apply(io);
        gui.frame([&] { dialog.update(); });
    };
    // The dialog must have been drawn before the folder's row can be asked for its place.
    frame(0.02f);
    frame(0.02f);
    const Platform::FileDialog::Rect r = dialog.itemRect("Scenes");
    ASSERT_GT(r.maxX, r.minX);
    const int x = int((r.minX + r.maxX) / 2), y = int((r.minY + r.maxY) / 2);
    tracker.onEvent(motion(x, y));
    frame(0.02f);
    // The presses lie 160 ms apart on the event clock. They reach ImGui two frames apart, which is
    // 0.8 s of frame time and beyond ImGui's default double-click time of 0.3 s, so the pair
    // counts as a double click only by the event clock.
    for (const SDL_Event& event :
         {button(true, SDL_BUTTON_LEFT, 5000, x, y), button(false, SDL_BUTTON_LEFT, 5080, x, y),
          button(true, SDL_BUTTON_LEFT, 5160, x, y), button(false, SDL_BUTTON_LEFT, 5240, x, y)})
        tracker.onEvent(event);
    // Four frames carry the four button changes; the other two let the opened folder be drawn.
    for (int i = 0; i < 6; ++i)
        frame(0.4f); // each frame takes 0.4 s
    // The file lies inside Scenes, so its row has a place only once that folder is open.
    EXPECT_GT(dialog.itemRect("level.scene").maxX, 0.0f) << "the double click did not open the folder";
}

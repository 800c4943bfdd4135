#include "Editor/Shell/SdlMouseTracker.h"

#include "Libraries/Docking/HeadlessImGui.h"
#include "Platform/FileDialog.h"
#include "Support/TempFolder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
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
}

// Everything one slow frame held: each change of a button reaches ImGui in a frame of its own, in order.
TEST(SdlMouseTracker, aSlowFrameHandsEachButtonChangeOverInAFrameOfItsOwn)
{
    HeadlessImGui gui;
    SdlMouseTracker tracker;
    for (const SDL_Event& event : {button(true, SDL_BUTTON_LEFT, 1000), button(false, SDL_BUTTON_LEFT, 1060),
                                   button(true, SDL_BUTTON_RIGHT, 1100), button(true, SDL_BUTTON_LEFT, 1150),
                                   button(false, SDL_BUTTON_LEFT, 1210)})
        tracker.onEvent(event);
    std::vector<bool> left, right;
    std::vector<double> pressTimes;
    for (int frame = 0; frame < 5; ++frame)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.MouseDown[0] = io.MouseDown[1] = false; // what ImGui's own backend polled: nothing
        tracker.apply(io);
        left.push_back(io.MouseDown[0]);
        right.push_back(io.MouseDown[1]);
        pressTimes.push_back(tracker.lastPressSeconds());
        gui.frame([] {});
    }
    EXPECT_EQ(left, (std::vector<bool>{true, false, true, false, false}));
    EXPECT_EQ(right, (std::vector<bool>{true, true, true, true, true})) << "a held button stays down";
    EXPECT_EQ(pressTimes, (std::vector<double>{1.0, 1.0, 1.15, 1.15, 1.15}));
}

// The whole road: two quick clicks on a folder during one slow frame open it.
TEST(SdlMouseTracker, aDoubleClickDuringASlowFrameOpensTheDialogsFolder)
{
    TempFolder folder("orvik-mouse-tracker");
    folder.writeFile("Scenes/level.scene", "scene");
    HeadlessImGui gui;
    SdlMouseTracker tracker;
    Platform::FileDialog dialog;
    dialog.setClickClock([&tracker] { return tracker.lastPressSeconds(); });
    dialog.open({Platform::FileDialog::Mode::OpenFile, "Open", "", folder.path()}, [](const auto&) {});
    const auto frame = [&](float seconds)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.DeltaTime = seconds;
        tracker.apply(io);
        gui.frame([&] { dialog.update(); });
    };
    frame(0.02f);
    frame(0.02f);
    const Platform::FileDialog::Rect r = dialog.itemRect("Scenes");
    ASSERT_GT(r.maxX, r.minX);
    const int x = int((r.minX + r.maxX) / 2), y = int((r.minY + r.maxY) / 2);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = x;
    motion.motion.y = y;
    tracker.onEvent(motion);
    frame(0.02f);
    for (const SDL_Event& event :
         {button(true, SDL_BUTTON_LEFT, 5000, x, y), button(false, SDL_BUTTON_LEFT, 5080, x, y),
          button(true, SDL_BUTTON_LEFT, 5160, x, y), button(false, SDL_BUTTON_LEFT, 5240, x, y)})
        tracker.onEvent(event);
    for (int i = 0; i < 6; ++i)
        frame(0.4f); // each frame takes 0.4 s
    EXPECT_GT(dialog.itemRect("level.scene").maxX, 0.0f) << "the double click did not open the folder";
}

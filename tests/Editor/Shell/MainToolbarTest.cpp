/*
 * Checks the main toolbar with real pointer input, from the size menu's full-screen choice to the
 * arguments of the started player. Buttons are found by sweeping the pointer along the toolbar
 * until ImGui reports the expected id as hovered, so no button position is written down here. The
 * choice is then looked for in two places: the settings file and the console messages of the run.
 */
#include "Support/Editor/EditorSession.h"

#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/EditorIcons.h"
#include "Editor/Shell/EditorSettings.h"
#include "Editor/Shell/MainWindow.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

namespace
{
// The id of a toolbar button: its tooltip scopes the image button, whose id hashes its texture.
ImGuiID buttonId(ImGuiWindow* tools, const char* tooltip, const char* icon)
{
    // Each hash seeds the next, from window to tooltip to texture to "#image", so the order must
    // match the nesting in which the toolbar draws its buttons.
    const ImGuiID scope = ImHashStr(tooltip, 0, tools->ID);
    void* texture = EditorIcons::textureId(EditorIcons::load(icon));
    // Hashes the bytes of the handle itself, not the image behind it, so load must yield the same
    // texture that the toolbar uses.
    const ImGuiID image = ImHashData(&texture, sizeof(texture), scope);
    return ImHashStr("#image", 0, image);
}

// Hovers along the toolbar until the button is under the pointer, then clicks it.
bool clickToolbarButton(EditorSession& editor, const char* tooltip, const char* icon)
{
    ImGuiWindow* tools = ImGui::FindWindowByName("Tools");
    if (!tools)
        return false;
    const ImGuiID id = buttonId(tools, tooltip, icon);
    const int y = int(tools->Pos.y + tools->Size.y * 0.5f);
    // With the toolbar at 100 the sweep tries 102, 106, 110 and so on; a button narrower than the
    // step of four could be missed.
    for (float x = tools->Pos.x + 2.0f; x < tools->Pos.x + tools->Size.x; x += 4.0f)
    {
        SDL_WarpMouseInWindow(editor.window->getSdlWindow(), int(x), y);
        editor.hover(int(x), y);
        if (ImGui::GetCurrentContext()->HoveredId == id)
        {
            editor.press(SDL_BUTTON_LEFT, int(x), y);
            editor.release(SDL_BUTTON_LEFT, int(x), y);
            return true;
        }
    }
    return false;
}
}

TEST(MainToolbar, playRunsThePlayerAndTheSizeMenuSetsFullScreenForTheNextRun)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    editor.window->playerProgramPath = ORVIK_FAKE_PLAYER;
    // Emptied first, so that a message found at the end comes from this test.
    consoleWindow->clear();

    ASSERT_TRUE(clickToolbarButton(editor, "##screenSizes", "Icons/Toolbar/arrow_down.png"));
    editor.turns(2);
    ImGuiContext& g = *ImGui::GetCurrentContext();
    ASSERT_EQ(g.OpenPopupStack.Size, 1) << "the size menu opens";
    ImGuiWindow* popup = g.OpenPopupStack[0].Window;
    ASSERT_TRUE(popup && popup->Active);
    // "Fullscreen" is the popup's first row.
    const int x = int(popup->Pos.x + 20.0f);
    // Half a row below the top padding: with the popup at 40, padding 8 and row height 20, the
    // click lands at 58.
    const int y = int(popup->Pos.y + ImGui::GetStyle().WindowPadding.y + ImGui::GetFrameHeight() * 0.5f);
    editor.hover(x, y);
    editor.press(SDL_BUTTON_LEFT, x, y);
    editor.release(SDL_BUTTON_LEFT, x, y);
    editor.turns(1);
    EditorSettings settings;
    settings.load(settingsPath + "Editor.settings");
    EXPECT_TRUE(settings.playFullscreen) << "the choice is written at once";

    ASSERT_TRUE(clickToolbarButton(editor, "Play", "Icons/Toolbar/play.png"));
    editor.turns(2);
    bool sawFullscreen = false;
    // The whole text is compared, number included, so moving this argument to another position
    // makes the test fail.
    for (const ConsoleMessage& message : consoleWindow->messages)
        sawFullscreen = sawFullscreen || message.text == "arg 8: [true]";
    EXPECT_TRUE(sawFullscreen) << "the player ran with the full-screen choice";
}

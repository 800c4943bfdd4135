/*
 * Checks the about window without a real display: a headless ImGui context of 1280 by 800 draws it
 * frame by frame and feeds it mouse input. Link opening is replaced by a recorder, so a click
 * leaves an address in a vector. ImGui needs a frame to take in a change, so each test draws
 * before it reads positions or colours. Click points are computed from the window's padding, title
 * bar and text line heights, and therefore depend on the order of its lines.
 */
#include "Editor/Shell/AboutWindow.h"
#include "Libraries/Docking/HeadlessImGui.h"

#include <gtest/gtest.h>

#include <vector>

TEST(AboutWindowTest, versionsBecomeFourNumbersOrZeros)
{
    const std::pair<const char*, const char*> cases[] = {
        {"0.1.0", "0.1.0.0"}, {"1.2.3.4", "1.2.3.4"}, {"7", "7.0.0.0"},         {"", "0.0.0.0"},
        {"1.2.3.4.5", "0.0.0.0"}, {"1..2", "0.0.0.0"}, {"1.x", "0.0.0.0"}, {"70000.1", "0.0.0.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AboutWindow::versionText(c.first), c.second) << c.first;
}

TEST(AboutWindowTest, showOpensTheWindowCentredWithTheProgramsVersion)
{
    HeadlessImGui gui(1280, 800);
    AboutWindow about;
    std::vector<std::string> opened;
    about.openLink = [&](const std::string& address) { opened.push_back(address); };
    const auto draw = [&] { about.update(); };
    gui.frame(draw);
    EXPECT_EQ(gui.window("About Orvik Engine"), nullptr); // hidden until shown

    about.show();
    EXPECT_EQ(about.version, "0.1.0.0");
    EXPECT_EQ(about.logo, 0u); // no OGRE here: the window shows its text alone
    gui.frame(draw);
    gui.frame(draw);
    ImGuiWindow* window = gui.window("About Orvik Engine");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Size.x, 300.0f);
    EXPECT_EQ(window->Size.y, 210.0f);
    // Centred means half the display less half the window: 1280 / 2 - 300 / 2 = 490, and 400 - 105
    // = 295 below.
    EXPECT_EQ(window->Pos.x, 640.0f - 150.0f);
    EXPECT_EQ(window->Pos.y, 400.0f - 105.0f);

    // Move it away, close it, show it again: it is back in the middle.
    gui.frame([&] {
        draw();
        ImGui::SetWindowPos("About Orvik Engine", ImVec2(5, 5));
    });
    gui.frame(draw);
    ASSERT_EQ(window->Pos.x, 5.0f);
    // The close button is the third line: two text lines are skipped, then half a frame height
    // reaches its middle.
    const float closeX = window->Pos.x + window->WindowPadding.x + 10;
    const float lineHeight = ImGui::GetTextLineHeightWithSpacing();
    const float closeY = window->Pos.y + window->TitleBarHeight() + window->WindowPadding.y + 2 * lineHeight +
                         ImGui::GetFrameHeight() / 2;
    gui.click(closeX, closeY, draw);
    EXPECT_FALSE(about.visible);
    gui.frame(draw);
    // ImGui keeps a window's record after it stops being drawn, so the pointer is still valid and
    // Active tells whether it was drawn.
    EXPECT_FALSE(window->Active);
    about.show();
    gui.frame(draw);
    gui.frame(draw);
    EXPECT_EQ(window->Pos.x, 640.0f - 150.0f);
    EXPECT_EQ(window->Pos.y, 400.0f - 105.0f);
    EXPECT_TRUE(opened.empty());
}

TEST(AboutWindowTest, theLinkLightensUnderTheMouseAndOpensOnAClick)
{
    HeadlessImGui gui(1280, 800);
    AboutWindow about;
    std::vector<std::string> opened;
    about.openLink = [&](const std::string& address) { opened.push_back(address); };
    const auto draw = [&] { about.update(); };
    about.show();
    gui.frame(draw);
    gui.frame(draw);
    ImGuiWindow* window = gui.window("About Orvik Engine");
    // The link is the second text line, so one full line is skipped and half a line added.
    const float linkY = window->Pos.y + window->TitleBarHeight() + window->WindowPadding.y +
                        ImGui::GetTextLineHeightWithSpacing() + ImGui::GetTextLineHeight() / 2;
    const float linkX = window->Pos.x + window->WindowPadding.x + 20;
    gui.mouse(linkX, linkY);
    gui.frame(draw);
    EXPECT_FLOAT_EQ(about.linkColor[0], 0.7f);
    gui.click(linkX, linkY, draw);
    EXPECT_EQ(opened, (std::vector<std::string>{AboutWindow::webAddress}));
    gui.mouse(0, 0);
    gui.frame(draw);
    EXPECT_FLOAT_EQ(about.linkColor[0], 0.4f);
    EXPECT_FLOAT_EQ(about.linkColor[2], 1.0f);
}

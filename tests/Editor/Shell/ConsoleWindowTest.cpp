/*
 * Checks how the console sorts, colours, limits and draws its messages. Texts go in through log,
 * which settles a message's kind and colour; update then draws the list inside a HeadlessImGui
 * frame, where clicks can be sent and draw data counted. Tests that look at the list alone need no
 * frame. Each console is new, so the counts start from an empty list.
 */
#include "Editor/Shell/ConsoleWindow.h"
#include "Libraries/Docking/HeadlessImGui.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(ConsoleWindowTest, compilerLinesBecomeWarningsOrErrorsByTheirMarkers)
{
    struct Case
    {
        const char* line;
        int kind;
    };
    // The kinds are 1 for a warning, 3 for an error and 4 for a line that stays compiler output. A
    // marker counts in lower case with a single white space before CS. When a text holds both
    // markers the error wins, as in the third case.
    const Case cases[] = {
        {"Assets/Player.cs(12,9): warning CS0219: The variable `x' is assigned but its value is never used", 1},
        {"Assets/Player.cs(3,14): error CS1002: ; expected", 3},
        {"Assets/A.cs(1,1): warning CS0168: unused\nAssets/B.cs(2,2): error CS0103: unknown name", 3},
        {"Assets/A.cs(1,1): warning\tCS0168: a tab is white space too", 1},
        {"Assets/A.cs(1,1): Warning CS0168: capital W", 4},
        {"Assets/A.cs(1,1): warning: CS0168 after a colon", 4},
        {"Assets/A.cs(1,1): errorCS1002 without white space", 4},
        {"Assets/A.cs(1,1): error  CS1002 two blanks", 4},
        {"Compilation succeeded - 2 warning(s)", 4},
    };
    for (const Case& c : cases)
    {
        ConsoleWindow console;
        console.log(c.line, ConsoleWindow::CompilerOutput);
        ASSERT_EQ(console.messages.size(), 1u) << c.line;
        EXPECT_EQ(console.messages[0].type, c.kind) << c.line;
        EXPECT_EQ(console.messages[0].text, c.line);
        // White while it stays a compiler line, yellow for a warning, red for an error.
        const float blue = c.kind == 4 ? 1.0f : 0.0f, green = c.kind == 3 ? 0.0f : 1.0f;
        EXPECT_EQ(console.messages[0].color[0], 1.0f) << c.line;
        EXPECT_EQ(console.messages[0].color[1], green) << c.line;
        EXPECT_EQ(console.messages[0].color[2], blue) << c.line;
    }
}

TEST(ConsoleWindowTest, otherKindsKeepTheirKindAndColour)
{
    ConsoleWindow console;
    console.log("x.cs(1,1): error CS1002", ConsoleWindow::Information);
    console.log("x.cs(1,1): error CS1002", ConsoleWindow::Warning);
    console.log("Build finished", ConsoleWindow::Success);
    console.log("x.cs(1,1): warning CS0219", ConsoleWindow::Error);
    ASSERT_EQ(console.messages.size(), 4u);
    // Row i holds the colour of kind i, so the four calls above must stay in the order of the
    // kinds. The markers in their texts change nothing, as these are not logged as compiler
    // output.
    const float colors[4][4] = {{1, 1, 1, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}, {1, 0, 0, 1}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(console.messages[i].type, i);
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(console.messages[i].color[c], colors[i][c]) << i << " " << c;
    }
}

TEST(ConsoleWindowTest, emptyTextsAreDroppedAndAnyOtherOpensTheConsole)
{
    ConsoleWindow console;
    console.visible = false;
    console.log("", ConsoleWindow::Error);
    EXPECT_TRUE(console.messages.empty());
    EXPECT_FALSE(console.visible);
    EXPECT_FALSE(console.scrollToBottom);

    console.log(" ", ConsoleWindow::Information);
    EXPECT_EQ(console.messages.size(), 1u);
    EXPECT_TRUE(console.visible);
    EXPECT_TRUE(console.scrollToBottom);

    HeadlessImGui gui;
    // Drawing one frame uses up the request to scroll.
    gui.frame([&] { console.update(); });
    EXPECT_FALSE(console.scrollToBottom);
}

TEST(ConsoleWindowTest, theListKeepsTheNewest999Messages)
{
    ConsoleWindow console;
    for (int i = 1; i <= 1000; ++i)
        console.log("message " + std::to_string(i), ConsoleWindow::Information);
    // The thousandth message pushes out "message 1".
    ASSERT_EQ(console.messages.size(), 999u);
    EXPECT_EQ(console.messages.front().text, "message 2");
    EXPECT_EQ(console.messages.back().text, "message 1000");
}

TEST(ConsoleWindowTest, clearEmptiesTheListButKeepsTheSelectedRow)
{
    HeadlessImGui gui;
    ConsoleWindow console;
    console.log("one", 0);
    console.log("two", 0);
    console.selectedRow = 1;
    // This frame creates the window that is looked up below.
    gui.frame([&] { console.update(); });
    // "Clear" is the first item of the window, right under the title bar.
    ImGuiWindow* window = gui.window("Console");
    ASSERT_NE(window, nullptr);
    const ImVec2 clear(window->Pos.x + window->WindowPadding.x + 10.0f,
                       window->Pos.y + window->TitleBarHeight() + window->WindowPadding.y + 5.0f);
    gui.click(clear.x, clear.y, [&] { console.update(); });
    EXPECT_TRUE(console.messages.empty());
    // Row 1 was "two"; the index stays although the list is empty now.
    EXPECT_EQ(console.selectedRow, 1);
}

TEST(ConsoleWindowTest, textsWithPercentSignsAreShownLiterally)
{
    HeadlessImGui gui;
    ConsoleWindow console;
    console.selectedRow = -1; // no highlight, so the region holds only glyphs
    // Ten characters and no blank, which would draw no quad, so 60 indices are expected. Used as a
    // format, the closing %% alone would shrink to one character.
    const std::string text = "%s%n%d%x%%";
    console.log(text, 0);
    const auto draw = [&] {
        ImGui::SetNextWindowSize(ImVec2(600, 300));
        console.update();
    };
    gui.frame(draw); // a new window is measured in its first frame and drawn from the next
    gui.frame(draw);

    ImGuiWindow* region = nullptr;
    // ImGui builds a child window's name from its parent's and appends an ID, so just the first 19
    // characters are compared.
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
        if (std::strncmp(window->Name, "Console/##ConsoleVS", 19) == 0)
            region = window;
    ASSERT_NE(region, nullptr);
    // One quad (six indices) per character as written: nothing was expanded or swallowed.
    EXPECT_EQ(region->DrawList->IdxBuffer.Size, int(6 * text.size()));
}

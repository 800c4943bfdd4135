// The editor's small ImGui widgets in real ImGui frames with a scripted mouse (no renderer: nothing is drawn).
#include "Editor/Inspector/ImGuiWidgets.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>

namespace
{
// Each test gets its own ImGui context, so ids, hover and active state cannot carry over from one
// test to the next. With ImGui's default window padding of 8 pixels the first item of a body
// starts at (8, 8), and the fixed mouse points in the tests rely on that.
class Widgets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(400, 300);
        // With no file name ImGui neither loads nor saves window settings, so one run cannot
        // influence another.
        io.IniFilename = nullptr;
        unsigned char* pixels;
        int width, height;
        // Called for its side effect: it builds the font atlas, which NewFrame requires. The
        // pixels themselves are not used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    void TearDown() override { ImGui::DestroyContext(context); }

    // One frame of a window at the origin that runs `body`.
    void frame(ImVec2 mouse, bool down, const std::function<void()>& body)
    {
        ImGuiIO& io = ImGui::GetIO();
        // The input must be in place before NewFrame, which derives clicks from the change since
        // the previous frame.
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        io.DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 300));
        ImGui::Begin("Widgets", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        body();
        ImGui::End();
        ImGui::Render();
    }

    ImGuiContext* context = nullptr;
};
}

TEST_F(Widgets, anUnlabelledPropertyNodeTakesClicksOnlyNearItsLeftEdge)
{
    float left = 0, y = 0;
    const auto body = [&]
    {
        left = ImGui::GetCursorScreenPos().x;
        y = ImGui::GetCursorScreenPos().y + 3;
        if (ImGui::PropertyTreeNode("row", ImGuiTreeNodeFlags_Leaf, "%s", ""))
            ImGui::TreePop();
    };
    frame(ImVec2(-100, -100), false, body);
    // With the default 13-pixel font and a spacing of 8 this is 13 + 8 - 5 = 16, so the cases
    // probe 1, 15, 17 and 36 pixels, two on each side of the limit.
    const float reach = ImGui::GetFontSize() + ImGui::GetStyle().ItemSpacing.x - 5;
    const struct
    {
        float x;
        bool hovered;
    } cases[] = {{1, true}, {reach - 1, true}, {reach + 1, false}, {reach + 20, false}};
    for (const auto& entry : cases)
    {
        bool hovered = false;
        frame(ImVec2(left + entry.x, y), false,
              [&]
              {
                  body();
                  hovered = ImGui::IsItemHovered();
              });
        // This second frame overwrites the flag, so the check sees the row after the pointer has
        // rested there for one frame.
        frame(ImVec2(left + entry.x, y), false,
              [&]
              {
                  body();
                  hovered = ImGui::IsItemHovered();
              });
        EXPECT_EQ(entry.hovered, hovered) << entry.x << " pixels from the left edge";
    }
}

TEST_F(Widgets, anItemSpacerIsHoveredAndNeverClickedAndAnEmptyOneNeverHovered)
{
    const auto spacer = [&](ImVec2 size, bool& hovered, bool& result)
    {
        result = ImGui::ItemSpacer("spacer", size);
        hovered = ImGui::IsItemHovered();
    };
    // result starts as true, so the false expected below has to come from the widget.
    bool hovered = false, result = true;
    // Up, down, up makes one whole click. The spacer spans (8, 8) to (108, 48), so (30, 20) lies
    // inside it.
    for (bool down : {false, true, false})
        frame(ImVec2(30, 20), down, [&] { spacer(ImVec2(100, 40), hovered, result); });
    EXPECT_TRUE(hovered);
    EXPECT_FALSE(result) << "even when clicked";
    EXPECT_EQ(0u, ImGui::GetCurrentContext()->ActiveId) << "it never becomes active";

    // hovered is still true from the click above, so the empty spacer has to turn it off.
    for (bool down : {false, true, false})
        frame(ImVec2(8, 8), down, [&] { spacer(ImVec2(0, 0), hovered, result); });
    EXPECT_FALSE(hovered);
    EXPECT_FALSE(result);
}

TEST_F(Widgets, imageButtonsAreKnownByTheirIdNotByTheirTexture)
{
    ImGuiID first = 0, second = 0, third = 0;
    frame(ImVec2(-100, -100), false,
          [&]
          {
              ImGui::ImageButtonWithID(ImTextureID(1), ImVec2(16, 16), 7);
              // GetItemID speaks of the last submitted item, so each id is read before the next
              // button is drawn.
              first = ImGui::GetItemID();
              ImGui::ImageButtonWithID(ImTextureID(2), ImVec2(16, 16), 7);
              second = ImGui::GetItemID();
              ImGui::ImageButtonWithID(ImTextureID(1), ImVec2(16, 16), 8);
              third = ImGui::GetItemID();
          });
    EXPECT_EQ(first, second) << "same id, other texture";
    EXPECT_NE(first, third) << "same texture, other id";

    // A click reports the press in the frame it lands.
    int presses = 0;
    // The button starts at (8, 8), so the pointer is on its image. Counting over all three frames
    // catches a press reported twice as well as one missed.
    for (bool down : {false, true, false})
        frame(ImVec2(14, 14), down,
              [&]
              {
                  if (ImGui::ImageButtonWithID(ImTextureID(1), ImVec2(16, 16), 7, ImVec2(0, 0), ImVec2(1, 1), 2))
                      ++presses;
              });
    EXPECT_EQ(1, presses);
}

TEST_F(Widgets, theTwoLineListPicksAnEntryAndAnEmptyListPicksNothing)
{
    // The percent sign in the second name matters: used as a format string, it would ask for an
    // argument that nobody passed.
    std::vector<std::pair<std::string, std::string>> projects = {{"Game", "/home/a"}, {"Demo %s", "/home/b"}};
    int current = 5; // outside the list: nothing selected
    bool picked = false;
    // The list is called on the left of the ||, so it is drawn in every frame even after a pick,
    // and an earlier pick is kept.
    const auto body = [&] { picked = ImGui::TwoLineListBox("##projects", &current, projects, 4) || picked; };
    frame(ImVec2(-100, -100), false, body);
    EXPECT_FALSE(picked);
    // The second entry's band: 48 pixels each, from the list's top.
    const ImVec2 second(60, 8 + 48 + 24);
    // The point is at y = 80, the middle of the second band, which runs from 56 to 104.
    for (bool down : {false, true, false})
        frame(second, down, body);
    EXPECT_TRUE(picked);
    EXPECT_EQ(1, current);

    projects.clear();
    picked = false;
    // Index 0 has no entry in the emptied list; it must stay as it is, although the click lands
    // where a first entry would be.
    current = 0;
    for (bool down : {false, true, false})
        frame(ImVec2(60, 30), down, body);
    EXPECT_FALSE(picked);
    EXPECT_EQ(0, current);
}

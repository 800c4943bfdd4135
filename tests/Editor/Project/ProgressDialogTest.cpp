/*
 * Draws ProgressDialog in a headless ImGui context and reads ImGui's own window record back, so
 * the tests see what was submitted and not just what the dialog stores. The fixture sets up the
 * context, and its frame() wraps one update() between NewFrame and Render. The tests change the
 * dialog through its setters, show() and hide(), then draw again or read its fields. The status
 * text conversion is a static function and is tested without a context.
 */
#include "Editor/Project/ProgressDialog.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

namespace
{
// A bare ImGui context of 1000 x 600 pixels: no editor window exists, so the dialog centres on the display.
class ProgressDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1000.0f, 600.0f);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        // Asking for the pixels builds the font atlas, which NewFrame needs; no renderer is here
        // to do it.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    void TearDown() override { ImGui::DestroyContext(); }

    // Draws one frame with the dialog; returns the dialog's window when it was drawn.
    ImGuiWindow* frame()
    {
        ImGui::NewFrame();
        dialog.update();
        ImGui::Render();
        ImGuiWindow* window = ImGui::FindWindowByName(dialog.title.c_str());
        // ImGui keeps the record of a window that is no longer drawn, so finding it by name is not
        // enough: Active tells whether this frame submitted it.
        return window && window->Active ? window : nullptr;
    }

    ProgressDialog dialog;
};
}

TEST_F(ProgressDialogTest, startsHiddenAndAHiddenDialogDrawsNothing)
{
    EXPECT_EQ("Progress", dialog.title);
    EXPECT_EQ("", dialog.statusText);
    EXPECT_EQ(0.0f, dialog.fraction);
    EXPECT_FALSE(dialog.visible);
    for (int turn = 0; turn < 3; ++turn)
        EXPECT_EQ(nullptr, frame());
}

TEST_F(ProgressDialogTest, showsAFixedWindowUpAndLeftOfTheCentreThatComesBackAfterAMove)
{
    dialog.setTitle("Building project");
    dialog.show();
    ImGuiWindow* window = frame();
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(300.0f, window->Size.x);
    EXPECT_EQ(180.0f, window->Size.y);
    // Its centre on (W/2 - 150, H/2 - 90): the lower right corner on the display's centre.
    EXPECT_FLOAT_EQ(500.0f - 300.0f, window->Pos.x);
    EXPECT_FLOAT_EQ(300.0f - 180.0f, window->Pos.y);
    EXPECT_TRUE(window->Flags & ImGuiWindowFlags_NoResize);
    EXPECT_TRUE(window->Flags & ImGuiWindowFlags_NoCollapse);

    // Moves and shrinks the window behind the dialog's back; the next update() has to put back
    // both position and size.
    ImGui::SetWindowPos(window, ImVec2(10.0f, 10.0f));
    ImGui::SetWindowSize(window, ImVec2(50.0f, 50.0f));
    window = frame();
    EXPECT_FLOAT_EQ(200.0f, window->Pos.x);
    EXPECT_FLOAT_EQ(300.0f, window->Size.x);

    dialog.hide();
    EXPECT_EQ(nullptr, frame());
}

TEST_F(ProgressDialogTest, showEmptiesTheBarButKeepsTheStatusAndProgressIsStoredUnclamped)
{
    dialog.setStatusText("Packing assets...");
    EXPECT_FALSE(dialog.setProgress(0.8f)) << "without OGRE's root no frame is rendered";
    EXPECT_EQ(0.8f, dialog.fraction);
    dialog.show();
    EXPECT_EQ(0.0f, dialog.fraction);
    EXPECT_EQ("Packing assets...", dialog.statusText);
    dialog.setProgress(1.5f);
    EXPECT_EQ(1.5f, dialog.fraction);
    dialog.setProgress(-0.5f);
    EXPECT_EQ(-0.5f, dialog.fraction);
}

TEST(ProgressDialogText, theStatusLineShowsDoubledPercentSignsOnceAndNeverActsAsAFormat)
{
    struct Case
    {
        const char* status;
        const char* shown;
    };
    // Pairs of percent signs collapse from the left: "%%%" is one pair and a single sign, which
    // stays, giving "%%".
    const Case cases[] = {{"Exporting 50%% done", "Exporting 50% done"},
                          {"%s%n%d", "%s%n%d"},
                          {"100%%%%", "100%%"},
                          {"%%%", "%%"},
                          {"plain", "plain"}};
    for (const Case& c : cases)
        EXPECT_EQ(c.shown, ProgressDialog::displayedStatus(c.status)) << c.status;
}

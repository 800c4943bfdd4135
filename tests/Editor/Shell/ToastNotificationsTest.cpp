#include "Editor/Shell/ToastNotifications.h"
#include "Libraries/Docking/HeadlessImGui.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const float frameSeconds = 1.0f / 60.0f;

class ToastNotificationsTest : public testing::Test
{
protected:
    void TearDown() override { ToastNotifications::shutdown(); }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            gui.frame([] { ToastNotifications::update(frameSeconds, 0.0f, 800.0f); });
    }
    // Alpha (0 to 255) of the toast window's background as drawn this frame.
    int backgroundAlpha(const char* name)
    {
        ImGuiWindow* window = gui.window(name);
        return window && window->DrawList->VtxBuffer.Size ? int(window->DrawList->VtxBuffer[0].col >> IM_COL32_A_SHIFT) : -1;
    }

    HeadlessImGui gui{1280.0f, 800.0f};
};
}

TEST_F(ToastNotificationsTest, beforeInitNothingIsShown)
{
    ToastNotifications::addToast("Scene saved", ToastNotifications::SaveIcon);
    frames(1);
    EXPECT_TRUE(ToastNotifications::getToasts().empty());
    EXPECT_EQ(gui.window("##toastMsg_1"), nullptr);
}

TEST_F(ToastNotificationsTest, theNewestToastIsLowestAndOlderOnesMoveUp)
{
    ToastNotifications::init();
    ToastNotifications::addToast("first", ToastNotifications::NoIcon);
    // Without OGRE no icon loads: the toast shows its text only.
    ToastNotifications::addToast("second", ToastNotifications::CompileIcon);
    frames(2);
    ASSERT_EQ(ToastNotifications::getToasts().size(), 3u);
    EXPECT_EQ(ToastNotifications::getToasts()[0].text, "##dummy");
    ImGuiWindow* second = gui.window("##toastMsg_1");
    ImGuiWindow* first = gui.window("##toastMsg_2");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->Pos.x, 10.0f);
    EXPECT_EQ(second->Pos.y, 800.0f - 42.0f);
    EXPECT_EQ(first->Pos.y, 800.0f - 84.0f);
    EXPECT_EQ(ToastNotifications::getToasts()[1].text, "second");
}

TEST_F(ToastNotificationsTest, toastsStackUpFromTheGivenCornerWithAMarginAndTheHeadIsNeverDrawn)
{
    ToastNotifications::init();
    ToastNotifications::addToast("first", ToastNotifications::NoIcon);
    ToastNotifications::addToast("second", ToastNotifications::NoIcon);
    for (int i = 0; i < 2; ++i)
        gui.frame([] { ToastNotifications::update(frameSeconds, 300.0f, 500.0f); });
    ImGuiWindow* second = gui.window("##toastMsg_1");
    ImGuiWindow* first = gui.window("##toastMsg_2");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(310.0f, second->Pos.x);
    EXPECT_EQ(458.0f, second->Pos.y);
    EXPECT_EQ(416.0f, first->Pos.y);
    // The lowest toast ends above the corner, not on it.
    EXPECT_LE(second->Pos.y + second->Size.y, 500.0f - 8.0f);
    ImGuiWindow* head = gui.window("##toastMsg_0");
    EXPECT_TRUE(head == nullptr || !head->WasActive);
}

TEST_F(ToastNotificationsTest, aToastStaysOpaqueThenFadesAndIsGoneAfterTenSeconds)
{
    ToastNotifications::init();
    frames(1);
    ToastNotifications::addToast("Compiling finished", ToastNotifications::CompileIcon);
    frames(1);
    const int opaque = backgroundAlpha("##toastMsg_1");
    ASSERT_GT(opaque, 200);

    frames(7 * 60 + 28); // 7.5 s: still fully opaque
    EXPECT_EQ(backgroundAlpha("##toastMsg_1"), opaque);
    frames(75); // 8.75 s: half way through the fade
    EXPECT_NEAR(backgroundAlpha("##toastMsg_1"), opaque / 2, 3);
    frames(75); // just short of 10 s: nearly transparent, still there
    EXPECT_EQ(ToastNotifications::getToasts().size(), 2u);
    EXPECT_LT(backgroundAlpha("##toastMsg_1"), opaque / 20);
    frames(3); // its life used up at 10 s, drawn a last time and removed in the next frame
    EXPECT_EQ(ToastNotifications::getToasts().size(), 1u);
    EXPECT_EQ(ToastNotifications::getToasts()[0].text, "##dummy"); // the head never decays
    EXPECT_EQ(ToastNotifications::getToasts()[0].time, 1.0f);
}

TEST_F(ToastNotificationsTest, textsAreNeverFormats)
{
    ToastNotifications::init();
    const std::string text = "%s%n%s%n";
    ToastNotifications::addToast(text, ToastNotifications::NoIcon);
    frames(2);
    ImGuiWindow* window = gui.window("##toastMsg_1");
    ASSERT_NE(window, nullptr);
    // The window is sized to its text, so its content width is the width of the text as written.
    EXPECT_FLOAT_EQ(window->ContentSize.x, ImGui::CalcTextSize(text.c_str()).x);
}

// A toast that appears in the frame a modal window opens (the file dialog after a save's toast) or in the frame one
// modal closes and the next opens must neither end the program in ImGui's modal ordering nor take the keyboard.
TEST_F(ToastNotificationsTest, aToastAppearingAsAModalOpensOrChangesNeitherAssertsNorTakesTheFocus)
{
    struct Case
    {
        const char* name;
        const char* before; // the modal open in the frames before, or null
        const char* after;  // the modal opened in the toast's frame, or null
    };
    const Case cases[] = {
        {"a modal opens in the toast's frame", nullptr, "Open Scene"},
        {"one modal closes and another opens", "Save Scene As", "Open Scene"},
        {"a modal stays open", "Open Scene", "Open Scene"},
        {"no modal, a focused window", nullptr, nullptr},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        // Each case in a context of its own: ImGui makes a new context current only when none is.
        ImGuiContext* fixture = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(nullptr);
        HeadlessImGui local;
        ToastNotifications::init();
        const char* modal = entry.before;
        const char* closing = nullptr;
        auto draw = [&modal, &closing]
        {
            ImGui::Begin("Inspector");
            ImGui::End();
            if (closing && ImGui::BeginPopupModal(closing))
            {
                ImGui::CloseCurrentPopup();
                ImGui::EndPopup();
            }
            if (modal)
            {
                if (!ImGui::IsPopupOpen(modal))
                    ImGui::OpenPopup(modal);
                if (ImGui::BeginPopupModal(modal))
                    ImGui::EndPopup();
            }
            ToastNotifications::update(frameSeconds, 0.0f, 800.0f);
        };
        local.frame(draw);
        local.frame(draw);
        ImGui::SetWindowFocus(modal ? modal : "Inspector");
        local.frame(draw);
        ImGuiWindow* focused = GImGui->NavWindow;
        ASSERT_NE(nullptr, focused);

        if (entry.before && entry.after && std::string(entry.before) != entry.after)
            closing = entry.before;
        modal = entry.after;
        ToastNotifications::addToast("Scene saved", ToastNotifications::SaveIcon);
        local.frame(draw);
        closing = nullptr;
        local.frame(draw);
        ImGuiWindow* toast = local.window("##toastMsg_1");
        ASSERT_NE(nullptr, toast);
        EXPECT_TRUE(toast->WasActive);
        ImGuiWindow* expected = entry.after ? local.window(entry.after) : focused;
        EXPECT_EQ(expected, GImGui->NavWindow) << "the toast took the keyboard from " << expected->Name;
        ToastNotifications::shutdown();
        ImGui::SetCurrentContext(fixture);
    }
}

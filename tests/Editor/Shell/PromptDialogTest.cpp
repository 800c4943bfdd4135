/*
 * Shows a prompt dialog in a headless ImGui display, clicks and types into it, and checks what its
 * callback is given. The fixture opens one prompt with the text FOG, works out from the window's
 * metrics where its controls lie, and collects each answer in a list. The tests act on those
 * points and then read the list, the prompt's visible flag or its window.
 */
#include "Editor/Shell/PromptDialog.h"
#include "Libraries/Docking/HeadlessImGui.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
struct Answer
{
    std::string text;
    bool ok;
};

// A prompt in the middle of the display, with the positions of its field and buttons.
class PromptDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        prompt = std::make_unique<PromptDialog>();
        prompt->show("Define name", "FOG", [this](std::string text, bool ok) { answers.push_back({text, ok}); });
        // The window can be looked up and measured only once it has been drawn, so the frames come
        // first.
        frames(2);
        ImGuiWindow* window = gui.window("Define name");
        ASSERT_NE(window, nullptr);
        const float top = window->Pos.y + window->TitleBarHeight() + window->WindowPadding.y;
        field = ImVec2(window->Pos.x + 100, top + ImGui::GetFrameHeight() / 2);
        // The buttons are aimed at one framed row plus spacing below the field. Going 8 pixels in
        // from the padding lands on OK, and 40 further right on Cancel.
        okButton = ImVec2(window->Pos.x + window->WindowPadding.x + 8, top + ImGui::GetFrameHeightWithSpacing() + 8);
        cancelButton = ImVec2(okButton.x + 40, okButton.y);
    }
    void draw()
    {
        // A callback may have reset the prompt; frames after that draw nothing.
        if (prompt)
            prompt->update();
    }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            gui.frame([this] { draw(); });
    }
    void click(ImVec2 at) { gui.click(at.x, at.y, [this] { draw(); }); }

    HeadlessImGui gui{1280, 800};
    std::unique_ptr<PromptDialog> prompt;
    std::vector<Answer> answers;
    ImVec2 field, okButton, cancelButton;
};
}

TEST_F(PromptDialogTest, okAnswersTheEditedTextAndTheDialogStaysUntilItsOwnerActs)
{
    EXPECT_EQ(gui.window("Define name")->Size.x, 300.0f);
    click(field);
    // The click before gives the field the keyboard, and the typed characters land behind the
    // existing text: FOG becomes FOG_ON.
    gui.type("_ON", [this] { draw(); });
    click(okButton);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].text, "FOG_ON");
    EXPECT_TRUE(answers[0].ok);
    EXPECT_TRUE(prompt->visible);
}

TEST_F(PromptDialogTest, cancelAnswersFalseWithTheCurrentText)
{
    click(cancelButton);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].text, "FOG");
    EXPECT_FALSE(answers[0].ok);
}

TEST_F(PromptDialogTest, anEmptyTextIsAnsweredAsItIs)
{
    prompt->text.clear();
    click(okButton);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].text, "");
    EXPECT_TRUE(answers[0].ok);
}

TEST_F(PromptDialogTest, theOwnerMayDeleteThePromptInItsCallback)
{
    prompt->callback = [this](std::string text, bool ok) {
        prompt.reset();
        answers.push_back({text, ok});
    };
    click(okButton);
    EXPECT_EQ(prompt, nullptr);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].text, "FOG");
}

TEST_F(PromptDialogTest, withoutACallbackItStaysOnScreen)
{
    prompt->callback = nullptr;
    click(okButton);
    // A further frame after the click, so that Active below speaks of a window still drawn after
    // the answer.
    frames(1);
    EXPECT_TRUE(prompt->visible);
    EXPECT_TRUE(gui.window("Define name")->Active);
}

/*
 * Checks the two ways a message box ends without a window: a recorder takes title and text and
 * show succeeds, or no display is there and show fails with the text on standard error.
 */
#include "Platform/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using Platform::MessageBox;

TEST(MessageBoxTest, TheRecorderReceivesTitleAndTextInsteadOfAWindow)
{
    std::vector<std::string> calls;
    MessageBox::setRecorder([&](const std::string& title, const std::string& text)
                            { calls.push_back(title + "|" + text); });
    EXPECT_TRUE(MessageBox::show("Error", "The scene \"Main\" cannot be loaded."));
    EXPECT_TRUE(MessageBox::show("Größe", ""));
    // The recorder refers to the local calls, so it has to go before the test returns.
    MessageBox::setRecorder(nullptr);
    const std::vector<std::string> expected = {"Error|The scene \"Main\" cannot be loaded.", "Größe|"};
    EXPECT_EQ(calls, expected);
}

TEST(MessageBoxTest, WithoutADisplayShowReportsFailureInsteadOfBlocking)
{
    MessageBox::setRecorder(nullptr);
    // Both stay unset for the rest of the process.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    testing::internal::CaptureStderr();
    const bool shown = MessageBox::show("Title", "Body text");
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(shown);
    EXPECT_NE(printed.find("Body text"), std::string::npos) << printed;
}

#pragma once

#include <functional>
#include <string>

namespace Platform
{
// Error message boxes. Tests install a recorder so that nothing blocks on a window.
class MessageBox
{
public:
    using Recorder = std::function<void(const std::string& title, const std::string& text)>;
    enum class Answer
    {
        Yes,
        No,
        Cancel
    };
    using Asker = std::function<Answer(const std::string& title, const std::string& text)>;

    // Shows a modal error box (SDL_ShowSimpleMessageBox) and returns when it is closed. With a recorder
    // installed the recorder receives the call instead and nothing is shown. When no box can be shown
    // (no display), the message goes to stderr and the result is false.
    static bool show(const std::string& title, const std::string& text);

    // Installs a recorder; an empty function removes it again.
    static void setRecorder(Recorder recorder);

    // A modal question with the buttons "Yes", "No" and "Cancel"; closing the box or having no display is
    // Cancel. With an asker installed the asker answers instead.
    static Answer ask(const std::string& title, const std::string& text);
    static void setAsker(Asker asker);
    // A modal error box with the buttons "Retry" and "Cancel"; true for Retry. Closing it, or having no display, is
    // Cancel. An installed asker answers instead: Yes stands for Retry, any other answer for Cancel.
    static bool askRetryCancel(const std::string& title, const std::string& text);
};
}

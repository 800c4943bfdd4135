#pragma once

#include <functional>
#include <string>

// Asks for one line of text. Its owner shows it, draws it each frame and gets the answer through the callback,
// in which it may delete the prompt; the prompt does not hide itself.
class PromptDialog
{
public:
    using Callback = std::function<void(std::string text, bool ok)>;

    void show(std::string title, std::string text, Callback callback);
    // Draws the prompt while it is shown; "Ok" answers true, "Cancel" false, both with the edited text.
    void update();

    std::string title = "Enter text:"; // also the ImGui name of its window
    std::string text;
    bool visible = false;
    Callback callback;
};

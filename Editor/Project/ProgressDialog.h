#pragma once

#include <string>

// The small window of a long operation that runs on the main thread and blocks the run loop (game build,
// packages, baking). Every progress report renders one whole editor frame, which draws this window through its
// owner's per-frame update; it has no modality of its own, and "Cancel" stops nothing.
class ProgressDialog
{
public:
    // Shown with an empty bar; the status line of the previous operation stays until a new one is set.
    void show();
    void hide();
    // Drawn as a printf-style format: a literal percent sign is written "%%".
    void setStatusText(std::string text);
    void setTitle(std::string text);
    // Stores the fraction unclamped (the bar clamps what it fills) and renders one frame: the editor's windows over
    // the scene view's last picture (`MainWindow::renderProgressFrame`), or through OGRE's root without the editor;
    // returns that render's result (false without either).
    bool setProgress(float value);
    // Draws the window when visible; once per frame, from the owner's update.
    void update();
    // The status line as drawn: "%%" shows one "%". It is never used as a format, so a file name in it cannot
    // act as a directive.
    static std::string displayedStatus(const std::string& status);

    std::string statusText;
    std::string title = "Progress"; // also the window's ImGui identity
    float fraction = 0.0f;          // 0 to 1
    bool visible = false;
};

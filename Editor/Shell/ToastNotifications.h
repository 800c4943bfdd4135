#pragma once

#include <string>
#include <vector>

// One short confirmation.
struct Toast
{
    std::string text;
    float time = 20.0f; // remaining life; falls by twice the frame time in seconds, so it lasts 10 seconds
    bool open = true;   // the window's open flag; with no title bar nothing clears it
    int icon = 0;       // 0 none, 1 save, 2 image, 3 compile
};

// Small borderless windows stacked up from the bottom-left corner of the editor window; each fades out by itself.
// The list is process-wide: its first entry is a permanent head ("##dummy") that holds slot 0.
class ToastNotifications
{
public:
    enum Icon
    {
        NoIcon = 0,
        SaveIcon = 1,
        ImageIcon = 2,
        CompileIcon = 3
    };
    static constexpr float SlotHeight = 42.0f; // pixels between the tops of neighbouring toasts

    // Puts the head toast in place and loads the icons of group "Editor"; an icon file that is missing draws nothing.
    static void init();
    // Shows the text (as written, never as a format) lowest on the screen; before init nothing is shown.
    static void addToast(std::string text, int icon);
    // Decays, draws and removes toasts with the engine's frame time (at most a quarter second); once per frame,
    // after all other windows. While a toast is shown it asks for the next frame.
    static void update();
    // The same with an explicit frame time (seconds); the editor's window size is ImGui's display size.
    static void update(float frameSeconds);

    // The live toasts in drawing order, the head first.
    static const std::vector<Toast>& getToasts();
    // Empties the list and forgets the icons, as before init.
    static void shutdown();
};

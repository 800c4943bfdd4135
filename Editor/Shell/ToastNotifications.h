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

// Small borderless windows stacked up from a bottom-left corner that the caller chooses clear of the windows'
// text (the editor: over the scene picture); each fades out by itself. The list is process-wide: its first entry
// is a permanent head ("##dummy") that holds slot 0 and is never drawn.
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
    static constexpr float Inset = 10.0f;      // pixels from the corner's left edge to the toasts' left edge

    // Puts the head toast in place and loads the icons of group "Editor"; an icon file that is missing draws nothing.
    static void init();
    // Shows the text (as written, never as a format) lowest on the screen; before init nothing is shown.
    static void addToast(std::string text, int icon);
    // Decays, draws and removes toasts; once per frame, after all other windows. `frameSeconds` is the frame time,
    // of which at most LONGEST_FRAME_SECONDS counts; the toast in slot n has its top-left corner at
    // (left + Inset, bottom - n * SlotHeight), in window pixels, so the lowest one ends about 10 pixels above
    // `bottom`. While a toast is shown it asks for the next frame.
    static void update(float frameSeconds, float left, float bottom);

    // The live toasts in drawing order, the head first.
    static const std::vector<Toast>& getToasts();
    // Empties the list and forgets the icons, as before init.
    static void shutdown();
};

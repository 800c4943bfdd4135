#pragma once

#include <utility>
#include <vector>

class MainWindow;

// The strip of icon buttons under the main menu bar: scene files, undo and redo, the gizmo's tool, placement,
// space, snapping, and Play with the game's window size. Apart from the Play size shown while its popup is open,
// it keeps nothing: what it shows is read from the editor each frame.
class MainToolbar
{
public:
    // Draws the strip between the menu bar's bottom (pixels) and the top of the docked windows; nothing before
    // the editor's start-up has finished.
    void update(MainWindow& window, float top);

    // The snap steps of the snap popup, scene units.
    static constexpr float SNAP_STEPS[] = {0.0625f, 0.125f, 0.25f, 0.5f, 1.0f, 2.0f};

private:
    enum Icon
    {
        New,
        Open,
        Save,
        UndoIcon,
        RedoIcon,
        Select,
        Move,
        Rotate,
        Scale,
        Local,
        World,
        Magnet,
        Center,
        Pivot,
        ArrowDown,
        PlayIcon,
        ICON_COUNT
    };

    // True when clicked; white while `active`, grey otherwise.
    bool button(Icon icon, const char* tooltip, bool active, float width = 16.0f);
    void snapPopup();
    // Reads the Play size from "Editor.settings" and lists the display's sizes once.
    void openResolutionPopup();
    void resolutionPopup();

    std::vector<std::pair<int, int>> displayModes; // width and height, pixels, each size once
    int playWidth = 0;                             // pixels
    int playHeight = 0;                            // pixels
    bool playFullscreen = false;
};

#pragma once

class MainWindow;

// The strip of icon buttons under the main menu bar: scene files, undo and redo, the gizmo's tool, placement,
// space and snapping. It keeps nothing: everything it shows is read from the editor each frame, and its icons are OGRE's textures,
// which must not outlive the engine.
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
        ICON_COUNT
    };

    // True when clicked; white while `active`, grey otherwise.
    bool button(Icon icon, const char* tooltip, bool active, float width = 16.0f);
    void snapPopup();
};

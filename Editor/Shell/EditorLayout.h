#pragma once

#include "Libraries/Docking/DockSpace.h"

#include <string>

// The editor's docked windows: the dock space "HUB_DockSpace" below the menu bar and toolbar, its first-run
// arrangement, and its keeping in the project's "Settings/imgui.ini" as a "[Docking][HUB_DockSpace]" section of
// ImGui's own settings file, so that each project keeps its layout.
class EditorLayout
{
public:
    EditorLayout();

    // Scene top left over Console; Hierarchy over Assets in the middle column; Inspector (in front), Lighting and
    // Navigation as tabs at the top right, Terrain below them and Preview at the bottom right.
    void buildFirstRunLayout();
    // Makes the current ImGui context read and write its settings, the layout among them, in that file. Before the
    // context's first frame, which reads the file.
    void useSettingsFile(const std::string& path);
    // Writes the file now and lets go of it; the context no longer saves by itself.
    void saveSettingsFile();
    // Once per frame after the dock space is drawn: a changed layout is written in ImGui's usual rhythm.
    void noteChanges();

    // Height of the strip above the dock space that holds the menu bar and the main toolbar (pixels).
    static constexpr float TOP_STRIP_HEIGHT = 58.0f;

    Docking::DockSpace dock;

private:
    std::string settingsFile;
    std::string readLayout;  // the section's lines while ImGui reads the file
    std::string savedLayout; // the layout as last written or read
};

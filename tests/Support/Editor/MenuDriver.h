#pragma once

#include <string>
#include <vector>

class EditorSession;

// Clicks through the editor's real main menu bar with the mouse: the menu on the bar, then each submenu and
// the item, found by hovering down the open popup until ImGui reports the wanted item under the pointer.
// False (with the label in `missing`) when a label cannot be found.
bool clickMenu(EditorSession& editor, const std::vector<std::string>& path, std::string* missing = nullptr);
// Opens the menus of the path without clicking the last one (for screenshots); the last label is hovered.
bool openMenu(EditorSession& editor, const std::vector<std::string>& path, std::string* missing = nullptr);

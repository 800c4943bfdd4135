#pragma once

#include "Editor/Assets/AssetFolder.h"

#include <string>

// The "Assets" window: the project's assets folder as a tree. Double-clicking a ".scene" opens it.
class AssetsWindow
{
public:
    // Reads the assets folder; called once the project's folders are known.
    void init();
    // Reads the assets folder again (new, renamed and deleted files).
    void reloadFiles();
    void update();
    void clearSelection() { selectedPath.clear(); }

    const AssetEntry& getRoot() const { return root; }

    bool visible = true;

private:
    void drawEntry(const AssetEntry& entry);

    AssetEntry root;
    std::string selectedPath; // relative to the assets folder
};

extern AssetsWindow* assetsWindow;

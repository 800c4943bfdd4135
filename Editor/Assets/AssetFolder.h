#pragma once

#include <string>
#include <vector>

// One entry of the project's "Assets/" folder as the assets window shows it.
struct AssetEntry
{
    std::string name;
    std::string path; // relative to the assets folder, "/" separators; folders end in "/"
    bool isFolder = false;
    std::vector<AssetEntry> children; // sorted as the file system lists them
};

// Reads the assets folder into a tree; the model cache ("Cache/") is left out, as it is no asset.
AssetEntry scanAssetFolder(const std::string& assetsPath);

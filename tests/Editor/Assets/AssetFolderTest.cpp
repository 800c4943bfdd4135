/*
 * Scans a real temporary folder and compares the resulting tree, flattened depth first into one
 * list of paths, with the exact list and order expected.
 */
#include "Editor/Assets/AssetFolder.h"

#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> paths(const AssetEntry& folder)
{
    std::vector<std::string> all;
    for (const AssetEntry& child : folder.children)
    {
        all.push_back(child.path);
        const std::vector<std::string> below = paths(child);
        all.insert(all.end(), below.begin(), below.end());
    }
    return all;
}
}

TEST(AssetFolder, leavesOutTheModelCacheAndWhatInterruptedSavesLeftBehind)
{
    TempFolder assets("asset-folder");
    assets.writeFile("Level.scene", "scene");
    assets.writeFile(".Level.scene.tmp-4242-0", "half a scene");
    assets.writeFile("Levels/Level.scene.tmp-4242-3", "half a scene");
    assets.writeFile("Levels/.keep", "");
    assets.writeFile("Cache/model.cache", "cache");
    // The Cache/ row is missing along with its file, while .keep stays: a leading dot alone does
    // not hide a file.
    EXPECT_EQ(paths(scanAssetFolder(assets.path())),
              (std::vector<std::string>{"Level.scene", "Levels/", "Levels/.keep"}));
}

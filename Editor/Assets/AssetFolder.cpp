#include "Editor/Assets/AssetFolder.h"

#include "Engine/Core/FileSystemHelpers.h"

namespace
{
void scanInto(const std::string& assetsPath, AssetEntry& folder)
{
    FileSystemHelpers::listFiles(assetsPath + folder.path, false, {},
                                 [&](const std::string& parent, const std::string& name) {
                                     AssetEntry child;
                                     child.name = name;
                                     child.isFolder = FileSystemHelpers::isDirectory(parent + name);
                                     child.path = folder.path + name + (child.isFolder ? "/" : "");
                                     // What a killed save left behind is not an asset.
                                     if (FileSystemHelpers::isTemporaryFile(name))
                                         return;
                                     // The model cache lives in the assets folder but is not an asset.
                                     if (child.isFolder && folder.path.empty() && name == "Cache")
                                         return;
                                     if (child.isFolder)
                                         scanInto(assetsPath, child);
                                     folder.children.push_back(std::move(child));
                                 });
}
}

AssetEntry scanAssetFolder(const std::string& assetsPath)
{
    AssetEntry root;
    root.isFolder = true;
    if (FileSystemHelpers::isDirectory(assetsPath))
        scanInto(assetsPath, root);
    return root;
}

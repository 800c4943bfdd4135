#pragma once

#include "Platform/FileWatcher.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// What the watcher thread tells the main window about changes made outside the editor: files to reload at the
// next hot reload, whether the scripts must be compiled again, and the watcher's own troubles. New, deleted and
// renamed files reach the editor through the rescan that starts every hot reload, so they record nothing here.
struct AssetChangeSink
{
    std::function<void(const std::string& path)> addChangedFile;
    // A file made since the last hot reload: its rescan loads it, so its writes until then are no changes.
    std::function<void(const std::string& path)> noteCreatedFile;
    std::function<void()> setScriptsChanged;
    // Events were lost: the next hot reload must look at everything modified since the previous one.
    std::function<void()> setOverflowed;
    std::function<void()> setFolderGone;
};

// A script change: the extension is "cs" (any letter case) or contains "~" (editors' backup copies).
bool isScriptChangePath(const std::string& path);

// Records one batch of watcher events (one read of the queue). A MovedFrom and a MovedTo with the same cookie are
// one rename within the folder; either half alone is a move out of or into it. Paths under the top-level "Cache/"
// (the engine's own caches) are left out. Runs on the watcher thread; touches only the sink.
void recordAssetChanges(const std::vector<Platform::FileWatcher::Event>& batch, const AssetChangeSink& sink);

// The files below `assetsPath` (outside the top-level "Cache/") written at or after `since`, relative, "/"
// separated; what a hot reload reloads after the watcher lost events.
std::vector<std::string> assetFilesModifiedSince(const std::string& assetsPath, std::filesystem::file_time_type since);

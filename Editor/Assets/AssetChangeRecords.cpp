#include "Editor/Assets/AssetChangeRecords.h"

#include "Engine/Core/FileSystemHelpers.h"

#include <map>
#include <system_error>

using Action = Platform::FileWatcher::Action;
using Event = Platform::FileWatcher::Event;

namespace
{
bool isEngineCache(const std::string& path)
{
    return path.compare(0, 6, "Cache/") == 0;
}
}

bool isScriptChangePath(const std::string& path)
{
    const std::string extension = FileSystemHelpers::getExtension(path);
    return extension == "cs" || extension.find('~') != std::string::npos;
}

void recordAssetChanges(const std::vector<Event>& batch, const AssetChangeSink& sink)
{
    // The MovedTo of every cookie, to tell renames within the folder from moves across its border.
    std::map<uint32_t, const Event*> movedTo;
    std::map<uint32_t, const Event*> movedFrom;
    for (const Event& event : batch)
    {
        if (event.action == Action::MovedTo && event.cookie != 0)
            movedTo.emplace(event.cookie, &event);
        else if (event.action == Action::MovedFrom && event.cookie != 0)
            movedFrom.emplace(event.cookie, &event);
    }

    for (const Event& event : batch)
    {
        if (event.action == Action::Overflow)
        {
            sink.setOverflowed();
            continue;
        }
        if (event.action == Action::FolderGone)
        {
            sink.setFolderGone();
            continue;
        }
        if (isEngineCache(event.path))
            continue;
        const bool script = !event.folder && isScriptChangePath(event.path);
        switch (event.action)
        {
        case Action::Created:
        case Action::Deleted:
        case Action::Written:
            if (script)
                sink.setScriptsChanged();
            else if (event.folder)
                break;
            else if (event.action == Action::Created)
                sink.noteCreatedFile(event.path);
            else if (event.action == Action::Written)
                sink.addChangedFile(event.path);
            break;
        case Action::MovedFrom:
        {
            const auto pair = movedTo.find(event.cookie);
            if (pair == movedTo.end())
            {
                // Moved out: a script, or a folder that may hold scripts, is gone from the compile.
                if (script || event.folder)
                    sink.setScriptsChanged();
            }
            else if (script != (!pair->second->folder && isScriptChangePath(pair->second->path)))
                // Renamed into or out of the scripts ("A.cs" to "A.txt").
                sink.setScriptsChanged();
            break;
        }
        case Action::MovedTo:
            if (event.folder)
                break; // its files come as created events of their own
            if (script)
            {
                if (event.cookie == 0 || movedFrom.count(event.cookie) == 0)
                    sink.setScriptsChanged(); // moved in from outside
            }
            else
                sink.addChangedFile(event.path);
            break;
        default:
            break;
        }
    }
}

std::vector<std::string> assetFilesModifiedSince(const std::string& assetsPath, std::filesystem::file_time_type since)
{
    std::vector<std::string> files;
    std::error_code failure;
    const std::filesystem::path root(assetsPath);
    for (std::filesystem::recursive_directory_iterator it(root, failure), end; !failure && it != end;
         it.increment(failure))
    {
        const std::string path = it->path().lexically_relative(root).generic_string();
        if (path == "Cache" && it->is_directory(failure))
        {
            it.disable_recursion_pending();
            continue;
        }
        std::error_code ignored;
        if (!it->is_regular_file(ignored))
            continue;
        const auto written = it->last_write_time(ignored);
        if (!ignored && written >= since)
            files.push_back(path);
    }
    return files;
}

/*
 * Keeps a copy of each stored prefab scene by path, with the time and size of its file at that
 * moment. A lookup reads the file's stamp again and erases the entry if it differs, so the caller
 * must then read and store the prefab anew. Returned pointers belong to the cache and die with
 * their entry.
 */
#include "Engine/Scene/PrefabCache.h"

#include "Engine/Scene/SScene.h"

#include <filesystem>

namespace
{
// What tells a file apart from the one that was read: its time and size; both unknown (-1) when it is gone.
struct FileStamp
{
    std::filesystem::file_time_type time = std::filesystem::file_time_type::min();
    std::uintmax_t size = std::uintmax_t(-1);

    bool operator==(const FileStamp& other) const { return time == other.time && size == other.size; }
};

FileStamp stampOf(const std::string& path)
{
    FileStamp stamp;
    std::error_code error;
    const auto time = std::filesystem::last_write_time(path, error);
    // A failure at either step returns the untouched default, never a half-filled stamp.
    if (error)
        return stamp;
    const auto size = std::filesystem::file_size(path, error);
    if (error)
        return stamp;
    stamp.time = time;
    stamp.size = size;
    return stamp;
}
}

struct PrefabCache::Entry
{
    std::unique_ptr<SScene> scene;
    FileStamp stamp;
};

const SScene* PrefabCache::find(const std::string& path)
{
    const auto found = entries().find(path);
    if (found == entries().end())
        return nullptr;
    if (!(found->second.stamp == stampOf(path)))
    {
        entries().erase(found);
        return nullptr;
    }
    return found->second.scene.get();
}

void PrefabCache::store(const std::string& path, const SScene& scene)
{
    // Replaces an earlier entry, which invalidates pointers that find gave out for this path.
    entries()[path] = Entry{std::make_unique<SScene>(scene), stampOf(path)};
}

void PrefabCache::remove(const std::string& path)
{
    entries().erase(path);
}

std::map<std::string, PrefabCache::Entry>& PrefabCache::entries()
{
    static std::map<std::string, Entry> cache;
    return cache;
}

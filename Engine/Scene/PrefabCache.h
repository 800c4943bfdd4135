#pragma once

#include <map>
#include <memory>
#include <string>

struct SScene;

// The records of every prefab read so far, by the full path exactly as the caller passed it, so that placing a
// prefab many times reads and parses its file once. Saving a prefab drops its entry, and an entry whose file has
// changed on disk since (another time or size) is dropped when next asked for. Main thread only.
class PrefabCache
{
public:
    // The cached record of that path; null when it was never read, was saved since or its file changed.
    static const SScene* find(const std::string& path);
    static void store(const std::string& path, const SScene& scene);
    static void remove(const std::string& path);

private:
    struct Entry;
    static std::map<std::string, Entry>& entries();
};

#pragma once

#include <map>
#include <memory>
#include <string>

struct SScene;

// The records of every prefab read so far, by the full path exactly as the caller passed it, so that placing a
// prefab many times reads and parses its file once. Saving a prefab drops its entry. Main thread only.
class PrefabCache
{
public:
    // The cached record of that path; null when it was never read (or was saved since).
    static const SScene* find(const std::string& path);
    static void store(const std::string& path, const SScene& scene);
    static void remove(const std::string& path);

private:
    static std::map<std::string, std::unique_ptr<SScene>>& entries();
};

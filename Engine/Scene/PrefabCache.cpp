#include "Engine/Scene/PrefabCache.h"

#include "Engine/Scene/SScene.h"

const SScene* PrefabCache::find(const std::string& path)
{
    const auto found = entries().find(path);
    return found == entries().end() ? nullptr : found->second.get();
}

void PrefabCache::store(const std::string& path, const SScene& scene)
{
    entries()[path] = std::make_unique<SScene>(scene);
}

void PrefabCache::remove(const std::string& path)
{
    entries().erase(path);
}

std::map<std::string, std::unique_ptr<SScene>>& PrefabCache::entries()
{
    static std::map<std::string, std::unique_ptr<SScene>> cache;
    return cache;
}

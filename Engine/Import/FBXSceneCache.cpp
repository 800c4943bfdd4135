// The model's cache files, and the stamp beside each that says which model file it was made from.
#include "Engine/Import/FBXScene.h"

#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Import/MappedFile.h"
#include "Engine/Import/ModelCacheRecords.h"
#include "Engine/Import/ModelSource.h"
#include "Engine/Import/ModelSourceCache.h"
#include "Engine/Services/Engine.h"

#include <OgreLogManager.h>

#include <boost/archive/archive_exception.hpp>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace
{
// The model file's size and modification time, "<bytes> <nanoseconds>"; empty when the file cannot be seen.
std::string stampOf(const std::string& modelFile)
{
    std::error_code failure;
    const std::uintmax_t size = std::filesystem::file_size(modelFile, failure);
    if (failure)
        return "";
    const auto time = std::filesystem::last_write_time(modelFile, failure);
    if (failure)
        return "";
    return std::to_string(size) + " " + std::to_string(time.time_since_epoch().count()) + "\n";
}

std::string stampFile(const std::string& cacheFile)
{
    return cacheFile + ".source";
}

const char MESH_CACHE_MAGIC[] = "OrvikBuiltMeshes1";
const int32_t SKELETON_ENTRY = -1;
const int32_t ANIMATION_ENTRY = -2;
}

void FBXScene::readCache(const std::string& file, FBXCache& cache)
{
    if (!FileSystemHelpers::fileExists(file))
        return;
    // A cache without a stamp file beside it (as caches copied in from elsewhere come) is taken as it is; one whose
    // stamp names another version of the model file is stale.
    const std::string stamp = FileSystemHelpers::readTextFile(stampFile(file));
    if (!stamp.empty() && stamp != stampOf(path))
    {
        Ogre::LogManager::getSingleton().logMessage("FBXScene: the cache " + file + " of " + mName +
                                                    " was made from another version of the model and is rebuilt");
        return;
    }
    try
    {
        ModelCache::readFile(file, cache);
    }
    catch (const boost::archive::archive_exception& error)
    {
        Ogre::LogManager::getSingleton().logWarning("FBXScene: the cache " + file + " of " + mName +
                                                    " cannot be read (" + error.what() + ") and is rebuilt");
        cache = FBXCache();
    }
}

void FBXScene::writeCache(const std::string& file, const FBXCache& cache)
{
    FileSystemHelpers::createDirectory(FileSystemHelpers::getFilePath(file), true);
    ModelCache::writeFile(file, cache);
    const std::string stamp = stampOf(path);
    if (!stamp.empty())
        FileSystemHelpers::writeTextFile(stampFile(file), stamp);
}

std::string FBXScene::getDataCacheFileName() const
{
    return ModelCache::fileName(engine.cachePath, mName, ModelCache::DATA_SUFFIX);
}

void FBXScene::loadCache()
{
    if (dataCache)
        return;
    dataCache = std::make_unique<FBXCache>();
    readCache(getDataCacheFileName(), *dataCache);
}

void FBXScene::saveCache()
{
    if (cacheChanged && dataCache)
        writeCache(getDataCacheFileName(), *dataCache);
    cacheChanged = false;
    // Only a mesh missing from the mesh cache reads the data cache again, from its file.
    dataCache.reset();
    if (animationCacheChanged && animationCache)
        writeCache(ModelCache::fileName(engine.cachePath, mName, ModelCache::ANIMATION_SUFFIX), *animationCache);
    animationCacheChanged = false;
    if (skeletalAnimationCacheChanged && skeletalAnimationCache)
        writeCache(ModelCache::fileName(engine.cachePath, mName, ModelCache::SKELETAL_ANIMATION_SUFFIX),
                   *skeletalAnimationCache);
    skeletalAnimationCacheChanged = false;
    // The animation caches are written first, so that the mesh cache can name them as they are now.
    if (animationCachesComplete)
    {
        const std::string stamp = animationCachesStamp();
        if (stamp != builtAnimationStamp)
        {
            builtAnimationStamp = stamp;
            builtMeshesChanged = true;
        }
    }
    if (builtMeshesChanged)
        writeMeshCache();
    builtMeshesChanged = false;
}

std::string FBXScene::getSourceCacheFileName() const
{
    return ModelCache::fileName(engine.cachePath, mName, ModelCache::SOURCE_SUFFIX);
}

std::unique_ptr<ModelSource> FBXScene::readSourceCache() const
{
    const std::string file = getSourceCacheFileName();
    const std::string stamp = stampOf(path);
    if (stamp.empty() || !FileSystemHelpers::fileExists(file) ||
        FileSystemHelpers::readTextFile(stampFile(file)) != stamp)
        return nullptr;
    // The geometries stay in the mapped file: a warm import takes its meshes from the mesh cache.
    std::unique_ptr<ModelSource> model = ModelSourceCache::read(file, true);
    if (!model)
        Ogre::LogManager::getSingleton().logWarning("FBXScene: the cache " + file + " of " + mName +
                                                    " cannot be read and is rebuilt");
    return model;
}

void FBXScene::writeSourceCache() const
{
    const std::string file = getSourceCacheFileName();
    const std::string stamp = stampOf(path);
    FileSystemHelpers::createDirectory(FileSystemHelpers::getFilePath(file), true);
    if (stamp.empty() || !ModelSourceCache::write(file, *fbxScene))
        return;
    FileSystemHelpers::writeTextFile(stampFile(file), stamp);
}

std::string FBXScene::getMeshCacheFileName() const
{
    return ModelCache::fileName(engine.cachePath, mName, ModelCache::MESH_SUFFIX);
}

std::string FBXScene::animationCachesStamp() const
{
    const std::string node = stampOf(ModelCache::fileName(engine.cachePath, mName, ModelCache::ANIMATION_SUFFIX));
    const std::string skeletal =
        stampOf(ModelCache::fileName(engine.cachePath, mName, ModelCache::SKELETAL_ANIMATION_SUFFIX));
    // A model whose take moves no node but a bone still has a node cache, of empty entries.
    return node.empty() ? "" : "anim " + node + "skelanim " + (skeletal.empty() ? "none\n" : skeletal);
}

bool FBXScene::samplesTake() const
{
    return !(animationCachesComplete && wholeModel && engine.runMode == Engine::EditorMode);
}

// The meshes were built from the model file and the data cache as they are now; either changing (a new model, a
// data cache rewritten by another editor) makes them stale.
std::string FBXScene::meshCacheStamp() const
{
    const std::string model = stampOf(path), data = stampOf(getDataCacheFileName());
    return model.empty() || data.empty() ? "" : model + data;
}

// "OrvikBuiltMeshes1", then per entry a key (int32) and size (uint64) and its bytes: a mesh in OGRE's mesh format
// under its node list position, the skeleton in OGRE's skeleton format under SKELETON_ENTRY, and under
// ANIMATION_ENTRY `animationCachesStamp` from when the animation caches last held the whole take.
void FBXScene::readMeshCache()
{
    if (builtMeshesRead)
        return;
    builtMeshesRead = true;
    builtMeshes.clear();
    builtMeshBytes.clear();
    meshCacheMapping.reset();
    lastSharingKey = {};
    builtSkeleton.clear();
    builtAnimationStamp.clear();
    const std::string file = getMeshCacheFileName();
    const std::string stamp = meshCacheStamp();
    if (stamp.empty() || !FileSystemHelpers::fileExists(file) ||
        FileSystemHelpers::readTextFile(stampFile(file)) != stamp)
        return;
    // The meshes are read in place: a large model's buffers are copied only into the meshes made of them.
    std::shared_ptr<const MappedFile> mapping = MappedFile::open(file);
    if (!mapping)
        return;
    const std::string_view bytes = mapping->bytes();
    if (bytes.size() < sizeof MESH_CACHE_MAGIC || std::memcmp(bytes.data(), MESH_CACHE_MAGIC, sizeof MESH_CACHE_MAGIC))
        return;
    std::map<int, std::string_view> meshes;
    for (size_t at = sizeof MESH_CACHE_MAGIC; at < bytes.size();)
    {
        int32_t node = 0;
        uint64_t size = 0;
        if (bytes.size() - at < sizeof node + sizeof size)
            return;
        std::memcpy(&node, bytes.data() + at, sizeof node);
        std::memcpy(&size, bytes.data() + at + sizeof node, sizeof size);
        at += sizeof node + sizeof size;
        if (size > bytes.size() - at)
            return;
        meshes[node] = bytes.substr(at, size);
        at += size;
    }
    auto skeleton = meshes.find(SKELETON_ENTRY);
    if (skeleton != meshes.end())
    {
        builtSkeleton = std::string(skeleton->second);
        meshes.erase(skeleton);
    }
    auto animation = meshes.find(ANIMATION_ENTRY);
    if (animation != meshes.end())
    {
        builtAnimationStamp = std::string(animation->second);
        meshes.erase(animation);
    }
    builtMeshes = std::move(meshes);
    meshCacheMapping = std::move(mapping);
}

void FBXScene::writeMeshCache()
{
    const std::string file = getMeshCacheFileName();
    const std::string stamp = meshCacheStamp();
    if (stamp.empty())
        return;
    FileSystemHelpers::createDirectory(FileSystemHelpers::getFilePath(file), true);
    const auto writeEntries = [this](std::ostream& out)
    {
        out.write(MESH_CACHE_MAGIC, sizeof MESH_CACHE_MAGIC);
        auto entry = [&out](int32_t key, std::string_view bytes)
        {
            const uint64_t size = bytes.size();
            out.write(reinterpret_cast<const char*>(&key), sizeof key);
            out.write(reinterpret_cast<const char*>(&size), sizeof size);
            out.write(bytes.data(), static_cast<std::streamsize>(size));
        };
        if (!builtAnimationStamp.empty())
            entry(ANIMATION_ENTRY, builtAnimationStamp);
        if (!builtSkeleton.empty())
            entry(SKELETON_ENTRY, builtSkeleton);
        for (const auto& [node, bytes] : builtMeshes)
            entry(node, bytes);
    };
    // Renamed over the old file, which the meshes read so far may still be mapped from.
    if (replaceCacheFile(file, writeEntries))
    {
        FileSystemHelpers::writeTextFile(stampFile(file), stamp);
        return;
    }
    FileSystemHelpers::deleteFile(file);
}

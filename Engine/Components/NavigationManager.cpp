/*
 * Looks after the scene's navigation mesh outside its building: checks the build settings against
 * a table, loads and saves the mesh as compressed tile layers, and applies obstacle changes and
 * agent movement each frame. Loading runs from a file or archive entry into readNavMeshBuffer(),
 * which expands each layer into a mesh tile and swaps the finished mesh, query and cache in
 * together. Saving stores the cache's layers, not the polygons, so loading has to rebuild them.
 * Tile builds share one scratch allocator, which is enlarged when a tile runs out of it.
 */
#include "Engine/Components/NavigationManager.h"

#include "Engine/Components/NavMeshAgent.h"
#include "Engine/Components/NavMeshFile.h"
#include "Engine/Components/NavMeshObstacle.h"
#include "Engine/Components/NavigationPlugins.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Core/ZipArchive.h"
#include "Engine/Services/Engine.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>
#include <OgreSceneManager.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace
{
// What a build can use of each setting, in the navigation window's order with its row names. The limits lie far
// beyond any level's needs and keep Recast's cell counts within its integers.
struct SettingRange
{
    const char* label;
    float NavigationManager::*setting;
    // The constructor writes this through resetSettings(), so it overrides the initial value that
    // the member has in the class.
    float fallback; // the default
    float lowest;
    float highest;
};

// Table order decides which setting unusableSetting() names first. Only the two cell sizes have a
// lowest value above zero, since Recast divides by them to turn world units into cells.
const SettingRange SETTING_RANGES[] = {
    {"Walkable slope angle", &NavigationManager::walkableSlopeAngle, 45.0f, 0.0f, 90.0f},
    {"Walkable height", &NavigationManager::walkableHeight, 2.0f, 0.0f, 1000.0f},
    {"Walkable climb", &NavigationManager::walkableClimb, 3.9f, 0.0f, 1000.0f},
    {"Walkable radius", &NavigationManager::walkableRadius, 1.6f, 0.0f, 1000.0f},
    {"Max edge length", &NavigationManager::maxEdgeLength, 12.0f, 0.0f, 10000.0f},
    {"Max simplification error", &NavigationManager::maxSimplificationError, 3.0f, 0.0f, 1000.0f},
    {"Min region area", &NavigationManager::minRegionArea, 4.0f, 0.0f, 10000.0f},
    {"Merge region area", &NavigationManager::mergeRegionArea, 20.0f, 0.0f, 10000.0f},
    {"Cell size", &NavigationManager::cellSize, 1.0f, 0.001f, 1000.0f},
    {"Cell height", &NavigationManager::cellHeight, 0.2f, 0.001f, 1000.0f},
};

// A stream prints up to six significant digits and no trailing zeros, so 3.9f reads "3.9" where
// std::to_string would give "3.900000".
std::string number(float value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

bool usable(float value, const SettingRange& range)
{
    return std::isfinite(value) && value >= range.lowest && value <= range.highest;
}

std::string rangeText(const SettingRange& range)
{
    return "from " + number(range.lowest) + " to " + number(range.highest);
}
}

NavigationManager::NavigationManager()
    : navMeshQuery(dtAllocNavMeshQuery()), allocator(new LinearAllocator(ALLOCATOR_CAPACITY)),
      compressor(new FastLZCompressor()), meshProcess(new MeshProcess()), buildContext(new BuildContext())
{
    resetSettings();
}

NavigationManager::~NavigationManager()
{
    // Goes first because its destructor waits for an open batch and joins the threads, so no task
    // runs while the objects below are freed.
    delete buildWorkers;
    for (NavMeshObstacle* obstacle : obstacles)
        obstacle->obstacleRef = 0;
    dtFreeNavMeshQuery(navMeshQuery);
    dtFreeTileCache(tileCache);
    dtFreeNavMesh(navMesh);
    // Detour's tile cache keeps bare pointers to the allocator, compressor and mesh process
    // without owning them, so they are released here, after it.
    delete allocator;
    delete compressor;
    delete meshProcess;
    delete buildContext;
}

void NavigationManager::resetSettings()
{
    for (const SettingRange& range : SETTING_RANGES)
        this->*range.setting = range.fallback;
}

std::vector<std::string> NavigationManager::replaceUnusableSettings()
{
    std::vector<std::string> lines;
    for (const SettingRange& range : SETTING_RANGES)
    {
        float& value = this->*range.setting;
        if (usable(value, range))
            continue;
        const float fallback = range.fallback;
        lines.push_back("The scene's navigation setting \"" + std::string(range.label) + "\" (" + number(value) +
                        ") is not " + rangeText(range) + "; the default " + number(fallback) + " is used");
        value = fallback;
    }
    return lines;
}

// Changes nothing, unlike replaceUnusableSettings(). With a cell size of 0 and the rest at their
// defaults it returns: the setting "Cell size" (0) must be from 0.001 to 1000.
std::string NavigationManager::unusableSetting() const
{
    for (const SettingRange& range : SETTING_RANGES)
    {
        const float value = this->*range.setting;
        if (!usable(value, range))
            return "the setting \"" + std::string(range.label) + "\" (" + number(value) + ") must be " +
                   rangeText(range);
    }
    return std::string();
}

void NavigationManager::clearNavMesh()
{
    dtFreeNavMesh(navMesh);
    navMesh = nullptr;
    clearDebugMesh();
}

std::string NavigationManager::navMeshFilePath() const
{
    if (scenePath.empty())
        return std::string();
    // Slashes are unified first, so "D:\Game\Levels\Town.scene" gives
    // "D:/Game/Levels/Town/Town.navmesh" and loadNavMesh() can compare the start of the path with
    // the assets path.
    const std::string path = FileSystemHelpers::backslashesToSlashes(scenePath);
    const std::string name = FileSystemHelpers::getFileNameWithoutExtension(path);
    return FileSystemHelpers::getFilePath(path) + name + "/" + name + ".navmesh";
}

void NavigationManager::loadNavMesh()
{
    // Comes before the early returns, so a scene without a file does not keep the mesh of the one
    // before.
    clearNavMesh();
    const std::string path = navMeshFilePath();
    if (path.empty())
        return;
    std::string error;
    bool read = false;
    if (engine.useUnpackedResources)
    {
        if (!FileSystemHelpers::fileExists(path))
            return;
        read = readNavMeshFile(path, error);
    }
    else
    {
        // A built game keeps its assets in one archive, by their paths inside the assets folder.
        const std::string& assets = engine.assetsPath;
        // Only a path inside the assets folder can name an archive entry. With the assets path
        // "D:/Game/Assets/", the file "D:/Game/Assets/Levels/Town/Town.navmesh" becomes
        // "Levels/Town/Town.navmesh".
        if (assets.empty() || path.compare(0, assets.size(), assets) != 0)
            return;
        const std::string entry = path.substr(assets.size());
        if (!ZipArchive::hasEntry(engine.assetsArchive, entry))
            return;
        std::int32_t size = 0;
        const std::unique_ptr<char[]> bytes = ZipArchive::readEntry(engine.assetsArchive, entry, size);
        if (!bytes)
            error = "the archive entry cannot be read";
        else
            read = readNavMeshBuffer(reinterpret_cast<const unsigned char*>(bytes.get()),
                                     static_cast<std::size_t>(size), error);
    }
    if (!read)
    {
        report("NavigationManager: the navigation mesh " + path + " cannot be loaded: " + error);
        return;
    }
    if (engine.runMode == Engine::EditorMode)
        buildDebugMesh();
}

bool NavigationManager::readNavMeshFile(const std::string& path, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "the file cannot be opened";
        return false;
    }
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
    {
        error = "the file cannot be read";
        return false;
    }
    return readNavMeshBuffer(bytes.data(), bytes.size(), error);
}

bool NavigationManager::readNavMeshBuffer(const unsigned char* bytes, std::size_t size, std::string& error)
{
    NavMeshFile::Contents contents;
    if (!NavMeshFile::read(bytes, size, contents, error))
        return false;

    // Everything is built aside and only then replaces the manager's objects, so a tile that fails leaves nothing
    // half-built behind.
    dtNavMesh* mesh = dtAllocNavMesh();
    dtTileCache* cache = dtAllocTileCache();
    // The failures below end through this, which frees both new objects; either may still be null,
    // which Detour's free functions accept.
    auto fail = [&](const std::string& reason)
    {
        dtFreeTileCache(cache);
        dtFreeNavMesh(mesh);
        error = reason;
        return false;
    };
    if (!mesh || !cache)
        return fail("out of memory");
    if (dtStatusFailed(mesh->init(&contents.meshParams)))
        return fail("the navigation mesh cannot be set up from the file's parameters");
    meshProcess->geometry = nullptr;
    if (dtStatusFailed(cache->init(&contents.cacheParams, allocator, compressor, meshProcess)))
        return fail("the tile cache cannot be set up from the file's parameters");
    for (std::size_t index = 0; index < contents.tiles.size(); ++index)
    {
        NavMeshFile::Tile& tile = contents.tiles[index];
        const int dataSize = static_cast<int>(tile.data.size());
        // The cache later releases this block with dtFree, so it has to come from dtAlloc; the
        // vector's own memory cannot be handed over.
        auto* data = static_cast<unsigned char*>(dtAlloc(dataSize, DT_ALLOC_PERM));
        if (!data)
            return fail("out of memory");
        std::memcpy(data, tile.data.data(), tile.data.size());
        dtCompressedTileRef reference = 0;
        // With DT_COMPRESSEDTILE_FREE_DATA the block belongs to the cache once addTile succeeds.
        // After a failure it is still ours, so it is freed separately before fail() drops the
        // cache.
        if (dtStatusFailed(cache->addTile(data, dataSize, DT_COMPRESSEDTILE_FREE_DATA, &reference)))
        {
            dtFree(data);
            return fail("tile " + std::to_string(index) + " is not a tile layer or its place is taken");
        }
        dtStatus built = cache->buildNavMeshTile(reference, mesh);
        // Retries only a tile that ran out of scratch memory. grow() enlarges the buffer and
        // clears `exhausted`, so a tile that then fails for another reason ends the loop, as does
        // a buffer that can grow no further.
        while (dtStatusFailed(built) && allocator->exhausted && allocator->grow())
            built = cache->buildNavMeshTile(reference, mesh);
        if (dtStatusFailed(built))
            return fail("tile " + std::to_string(index) + " is damaged");
    }

    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    if (!query || dtStatusFailed(query->init(mesh, QUERY_NODES)))
    {
        dtFreeNavMeshQuery(query);
        return fail("the navigation mesh query cannot be set up");
    }
    // No step from here on can fail, so mesh, query and cache change together. A query is bound to
    // one mesh, hence the new one.
    dtFreeNavMesh(navMesh);
    dtFreeNavMeshQuery(navMeshQuery);
    navMesh = mesh;
    navMeshQuery = query;
    replaceTileCache(cache);
    return true;
}

bool NavigationManager::writeNavMeshFile(const std::string& path) const
{
    if (!tileCache || !navMesh || path.empty())
        return false;
    NavMeshFile::Contents contents;
    contents.meshParams = *navMesh->getParams();
    contents.cacheParams = *tileCache->getParams();
    for (int slot = 0; slot < tileCache->getTileCount(); ++slot)
    {
        const dtCompressedTile* tile = tileCache->getTile(slot);
        if (!tile || !tile->header || tile->dataSize <= 0)
            continue;
        NavMeshFile::Tile record;
        // Stored with the layer, but readNavMeshBuffer() works with the new reference that addTile
        // gives out on loading.
        record.reference = tileCache->getTileRef(tile);
        record.data.assign(tile->data, tile->data + tile->dataSize);
        contents.tiles.push_back(std::move(record));
    }
    const std::string folder = FileSystemHelpers::getFilePath(path);
    try
    {
        if (!folder.empty() && !FileSystemHelpers::isDirectory(folder))
            FileSystemHelpers::createDirectory(folder, false);
    }
    catch (const std::exception& failure)
    {
        report(std::string("NavigationManager: cannot create ") + folder + ": " + failure.what());
        return false;
    }
    return FileSystemHelpers::writeTextFile(path, NavMeshFile::write(contents));
}

void NavigationManager::replaceTileCache(dtTileCache* cache)
{
    dtFreeTileCache(tileCache);
    tileCache = cache;
    updateFailed = false;
    // With obstacles registered, the editor has to draw another frame so that update() can add
    // them to the new cache; with none there is nothing to wait for.
    pendingWork = !obstacles.empty();
    // Obstacles of the old cache hold references that mean nothing to this one; the next update adds them anew.
    for (NavMeshObstacle* obstacle : obstacles)
        obstacle->obstacleRef = 0;
}

void NavigationManager::report(const std::string& text) const
{
    engine.report(Engine::ReportError, text);
}

void NavigationManager::update()
{
    if (!navMesh)
        return;
    for (NavMeshObstacle* obstacle : obstacles.items())
        obstacle->update();
    // Stays true without a tile cache, so no work counts as pending and a dirty overlay need not
    // wait.
    bool upToDate = true;
    if (tileCache)
    {
        const dtStatus status = tileCache->update(engine.deltaTime, navMesh, &upToDate);
        const bool failed = dtStatusFailed(status);
        if (failed && allocator->exhausted)
            allocator->grow(); // the tile waits for the obstacle's next change; later ones have room
        // Reports the first of a run of failures: if updates 1 to 3 fail, 4 succeeds and 5 fails,
        // the console gets two lines, at 1 and 5.
        if (failed && !updateFailed)
            report("NavigationManager: the navigation mesh could not take an obstacle change (status " +
                   std::to_string(status) + ")");
        updateFailed = failed;
    }
    pendingWork = !upToDate;
    if (engine.runMode == Engine::RuntimeMode)
    {
        // Agents move after the tile cache's update, on the mesh as this frame's changes left it.
        // The overlay is not redrawn in this mode.
        for (NavMeshAgent* agent : agents.items())
            agent->update();
        return;
    }
    // The tile cache rebuilds one tile per update: the overlay waits until all of them are done.
    if (debugMeshDirty && upToDate)
    {
        // Cleared even when no visible overlay is there to redraw; otherwise hasPendingWork()
        // would stay true and the editor would keep asking for frames.
        debugMeshDirty = false;
        Ogre::SceneManager* scene = engine.sceneManager;
        if (scene && scene->hasSceneNode(DEBUG_NODE_NAME))
        {
            Ogre::SceneNode* node = scene->getSceneNode(DEBUG_NODE_NAME);
            if (node->numAttachedObjects() > 0 && node->getAttachedObject(0)->isVisible())
            {
                clearDebugMesh();
                buildDebugMesh();
            }
        }
    }
}

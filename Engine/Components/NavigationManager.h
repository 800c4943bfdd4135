#pragma once

#include "Engine/Components/ComponentRegistry.h"

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class BuildContext;
class LinearAllocator;
class FastLZCompressor;
class MeshProcess;
class NavigationWorkers;
class NavMeshAgent;
class NavMeshObstacle;
class dtNavMesh;
class dtNavMeshQuery;
class dtTileCache;
struct NavigationGeometry;

// What a navigation build did. A build whose settings or set-up fail leaves no navigation mesh; one that lost
// layers or tiles, or whose file could not be written, keeps what it built in memory and is still a failure, so
// nothing is shown as whole or saved that is not.
struct NavigationBuildResult
{
    bool succeeded = false;
    std::string error;   // the first problem, empty on success
    int tileColumns = 0; // of 48 cells each
    int tileRows = 0;
    int triangles = 0;     // input triangles
    int layers = 0;        // compressed layers kept in the tile cache
    int droppedLayers = 0; // layers refused for want of room (tile cache or navigation mesh capacity)
    int excessLayers = 0;  // layers Recast found beyond the MAX_LAYERS_PER_TILE one tile keeps
    int failedTiles = 0;   // tiles whose layers or navigation tiles could not be built
    int navMeshTiles = 0;  // navigation tiles holding polygons
    int polygons = 0;
    std::string filePath; // the ".navmesh" written, empty when none was
};

// Owns the engine's one navigation mesh with its query, tile cache and Recast/Detour plug-ins, builds it from the
// scene on worker threads, reads and writes the scene's ".navmesh" file, drives obstacles and agents each frame
// and draws the mesh as an overlay in the editor.
class NavigationManager
{
public:
    static constexpr std::size_t ALLOCATOR_CAPACITY = 32000; // bytes; grows when a tile needs more
    static constexpr int TILE_CELLS = 48;                    // cells along a tile's side
    static constexpr int QUERY_NODES = 2048;                 // search nodes of the path query
    static constexpr int MAX_OBSTACLES = 128;
    static constexpr int MAX_LAYERS_PER_TILE = 32;
    static constexpr const char* DEBUG_MATERIAL_NAME = "NavMeshMaterial";
    static constexpr const char* DEBUG_OBJECT_NAME = "NavigationMesh_gizmo";
    static constexpr const char* DEBUG_NODE_NAME = "NavigationMesh_node_gizmo";

    // The ten settings at their defaults; creates the query (uninitialised), the build context, the allocator,
    // the compressor and the mesh process. No navigation mesh, no tile cache.
    NavigationManager();
    // Releases the query, the tile cache, the navigation mesh and the plug-ins; registered components stay (they
    // forget their obstacles: the tile cache is gone). The overlay goes with the scene manager.
    ~NavigationManager();
    NavigationManager(const NavigationManager&) = delete;
    NavigationManager& operator=(const NavigationManager&) = delete;

    // The ten build settings back to their defaults (what scene clearing writes).
    void resetSettings();
    // Each build setting that is not a number within what a build can use (a scene's record may hold anything)
    // goes back to its default; one line per such setting, in the user's words, for the console.
    std::vector<std::string> replaceUnusableSettings();
    // The first build setting a build cannot use, in the user's words; empty when every one is usable.
    std::string unusableSetting() const;
    // Frees the navigation mesh and removes its overlay; the tile cache, the query and the lists stay.
    void clearNavMesh();
    void setScenePath(const std::string& path) { scenePath = path; }

    // Building (main thread). Progress gets (percent, total tiles, tiles done) after each tile row, on the main
    // thread; an empty function is not called. Collects the scene's geometry, builds, writes the ".navmesh" file
    // and redraws the overlay; failures are reported to the engine's console and in the result.
    NavigationBuildResult buildNavMesh(std::function<void(int percent, int total, int done)> progress);
    // The triangles of the scene's navigation-static entities (query flags 2, editor objects skipped) and of its
    // terrains, in world space, with their bounds. Main thread: it reads OGRE's meshes.
    void collectNavigationGeometry(NavigationGeometry& geometry) const;
    // The build from collected geometry, without file or overlay: replaces the tile cache, the navigation mesh
    // and the query. On failure there is no navigation mesh.
    NavigationBuildResult buildFromGeometry(const NavigationGeometry& geometry,
                                            const std::function<void(int, int, int)>& progress);

    // "<folder of the scene>/<scene name>/<scene name>.navmesh"; empty without a scene path.
    std::string navMeshFilePath() const;
    // Frees the navigation mesh, then loads the scene's file when there is one. Without a file nothing is loaded
    // and nothing is said; a damaged file is reported and leaves no navigation mesh.
    void loadNavMesh();
    // Reads a file into a new navigation mesh and tile cache. False (with `error` set) for a file that cannot be
    // read or is damaged: then nothing of it is kept, and the previous tile cache stays.
    bool readNavMeshFile(const std::string& path, std::string& error);
    bool readNavMeshBuffer(const unsigned char* bytes, std::size_t size, std::string& error);
    // Writes the tile cache's layers (creating the scene's folder) through a temporary file, so a failed write
    // keeps the previous file. False without a mesh and tile cache or when writing fails.
    bool writeNavMeshFile(const std::string& path) const;

    // Per frame, before rendering: obstacle changes, the tile cache's pending work, agent movement (runtime mode)
    // and the overlay when it is marked dirty (editor mode). Does nothing without a navigation mesh.
    void update();
    // The last update left tiles to rebuild or the overlay to redraw: the editor, which otherwise draws only on
    // input, asks for frames until they are done.
    bool hasPendingWork() const { return navMesh && (pendingWork || debugMeshDirty); }

    // The overlay "NavigationMesh_gizmo" (editor mode only): drawn only while a navigation mesh exists.
    void buildDebugMesh();
    void clearDebugMesh();

    void registerAgent(NavMeshAgent* agent) { agents.add(agent); }
    void unregisterAgent(NavMeshAgent* agent) { agents.remove(agent); }
    void registerObstacle(NavMeshObstacle* obstacle) { obstacles.add(obstacle); }
    void unregisterObstacle(NavMeshObstacle* obstacle) { obstacles.remove(obstacle); }

    dtNavMesh* navMesh = nullptr;
    dtNavMeshQuery* navMeshQuery = nullptr;
    dtTileCache* tileCache = nullptr;
    LinearAllocator* allocator = nullptr;
    FastLZCompressor* compressor = nullptr;
    MeshProcess* meshProcess = nullptr;
    std::string scenePath; // full path of the open scene file
    bool debugMeshDirty = false;

    // The build settings of the navigation window, in its order.
    float walkableSlopeAngle = 45.0f;    // degrees; steepest walkable triangle
    float walkableHeight = 2.0f;         // world units; agent height
    float walkableClimb = 3.9f;          // world units; highest step an agent climbs
    float walkableRadius = 1.6f;         // world units; agent radius (erosion)
    float maxEdgeLength = 12.0f;         // world units
    float maxSimplificationError = 3.0f; // cells
    float minRegionArea = 4.0f;          // cells; squared in the Recast configuration
    float mergeRegionArea = 20.0f;       // cells; squared in the Recast configuration
    float cellSize = 1.0f;               // world units; horizontal voxel size
    float cellHeight = 0.2f;             // world units; vertical voxel size

    // Worker threads of a build; 0 for one per processor plus one.
    int workerCount = 0;

    BuildContext* buildContext = nullptr;
    ComponentRegistry<NavMeshAgent> agents;       // not owned
    ComponentRegistry<NavMeshObstacle> obstacles; // not owned

private:
    // Every obstacle's reference belonged to the old cache: they are taken as not added, so the next update adds
    // them to the new one.
    void replaceTileCache(dtTileCache* cache);
    void report(const std::string& text) const;

    NavigationWorkers* buildWorkers = nullptr; // made by the first build, kept for the next ones
    bool updateFailed = false; // the last tile-cache update failed (reported once)
    bool pendingWork = false;  // the last tile-cache update left work for the next
};

#pragma once

#include "Engine/Components/ComponentRegistry.h"

#include <cstddef>
#include <string>
#include <vector>

class BuildContext;
class LinearAllocator;
class LZ4Compressor;
class MeshProcess;
class NavMeshAgent;
class NavMeshObstacle;
class dtNavMesh;
class dtNavMeshQuery;
class dtTileCache;

// Owns the engine's one navigation mesh with its query, tile cache and Recast/Detour plug-ins, and reads and
// writes the scene's ".navmesh" file. Building and the debug drawing come later.
class NavigationManager
{
public:
    static constexpr std::size_t ALLOCATOR_CAPACITY = 32000; // bytes

    // The ten settings at their defaults; creates the query (uninitialised), the build context, the allocator,
    // the compressor and the mesh process. No navigation mesh, no tile cache.
    NavigationManager();
    // Releases the query, the tile cache, the navigation mesh and the plug-ins; registered components stay.
    ~NavigationManager();
    NavigationManager(const NavigationManager&) = delete;
    NavigationManager& operator=(const NavigationManager&) = delete;

    // The ten build settings back to their defaults (what scene clearing writes).
    void resetSettings();
    // Frees the navigation mesh and removes its debug drawing; the tile cache, the query and the lists stay.
    void clearNavMesh();
    // Removes the debug drawing of the navigation mesh. Nothing is drawn yet, so there is nothing to remove.
    void clearDebugMesh();
    void setScenePath(const std::string& path) { scenePath = path; }

    // "<folder of the scene>/<scene name>/<scene name>.navmesh"; empty without a scene path.
    std::string navMeshFilePath() const;
    // Frees the navigation mesh, then loads the scene's file when there is one. Without a file nothing is loaded
    // and nothing is said; a damaged file is logged and leaves no navigation mesh.
    void loadNavMesh();
    // Reads a file into a new navigation mesh and tile cache. False (with `error` set) for a file that cannot be
    // read or is damaged: then nothing of it is kept, and the previous tile cache stays.
    bool readNavMeshFile(const std::string& path, std::string& error);
    bool readNavMeshBuffer(const unsigned char* bytes, std::size_t size, std::string& error);
    // Writes the tile cache's layers beside the scene (creating the scene's folder) through a temporary file, so a
    // failed write keeps the previous file. False without a mesh and tile cache or when writing fails.
    bool writeNavMeshFile(const std::string& path) const;

    dtNavMesh* navMesh = nullptr;
    dtNavMeshQuery* navMeshQuery = nullptr;
    dtTileCache* tileCache = nullptr;
    LinearAllocator* allocator = nullptr;
    LZ4Compressor* compressor = nullptr;
    MeshProcess* meshProcess = nullptr;
    std::string scenePath; // full path of the open scene file
    bool debugMeshDirty = false;

    // The build settings of the navigation window, in its order.
    float walkableSlopeAngle = 45.0f;     // degrees; steepest walkable triangle
    float walkableHeight = 2.0f;          // world units; agent height
    float walkableClimb = 3.9f;           // world units; highest step an agent climbs
    float walkableRadius = 1.6f;          // world units; agent radius (erosion)
    float maxEdgeLength = 12.0f;          // world units
    float maxSimplificationError = 3.0f;  // cells
    float minRegionArea = 4.0f;           // cells; squared in the Recast configuration
    float mergeRegionArea = 20.0f;        // cells; squared in the Recast configuration
    float cellSize = 1.0f;                // world units; horizontal voxel size
    float cellHeight = 0.2f;              // world units; vertical voxel size

    BuildContext* buildContext = nullptr;
    ComponentRegistry<NavMeshAgent> agents;       // not owned
    ComponentRegistry<NavMeshObstacle> obstacles; // not owned
};

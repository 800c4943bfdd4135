// The navigation mesh build: the scene's geometry collected on the main thread, the tiles' layers rasterised on
// worker threads into the shared tile cache, the navigation tiles assembled on the main thread.
#include "Engine/Components/EntityGeometry.h"
#include "Engine/Components/NavigationGeometry.h"
#include "Engine/Components/NavigationManager.h"
#include "Engine/Components/NavigationPlugins.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"
#include "Engine/Terrain/VegetationManager.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>
#include <Recast.h>

#include <OgreEntity.h>
#include <OgreSceneManager.h>
#include <Terrain/OgreTerrain.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <thread>

namespace
{
// Compared for equality and not as a mask, so an entity with any further flag set is not
// collected.
constexpr unsigned int SCENE_MESH_QUERY_FLAGS = 2;
constexpr int MAX_TILE_CACHE_TILES = 1 << 20; // what a ".navmesh" file may hold

// Appends the node's mesh, then walks its children. An editor object cuts off its whole subtree,
// while a node that is merely not `navigationStatic` is passed over and its children are still
// visited. Only the first attached object is looked at.
void collectNode(Ogre::SceneNode* node, NavigationGeometry& geometry)
{
    if (Engine::isEditorObject(node))
        return;
    const GameObject* object = asGameObject(node);
    if (object && object->navigationStatic && node->numAttachedObjects() > 0)
    {
        Ogre::MovableObject* first = node->getAttachedObject(0);
        if (first->getMovableType() == "Entity" && first->getQueryFlags() == SCENE_MESH_QUERY_FLAGS)
        {
            auto* entity = static_cast<Ogre::Entity*>(first);
            if (entity->getMesh())
            {
                const EntityGeometry mesh = extractEntityGeometry(
                    entity, node->_getDerivedPosition(), node->_getDerivedOrientation(), node->_getDerivedScale());
                // Read before this mesh's vertices are appended, as its indices count from its own
                // first vertex: with 100 vertices already collected, triangle 0, 1, 2 becomes 100,
                // 101, 102.
                const int base = geometry.vertexCount();
                const int count = static_cast<int>(mesh.vertices.size());
                for (const Ogre::Vector3& vertex : mesh.vertices)
                    geometry.vertices.insert(geometry.vertices.end(), {vertex.x, vertex.y, vertex.z});
                // The bound leaves out an incomplete triangle at the end of the index list.
                for (std::size_t corner = 0; corner + 2 < mesh.indices.size(); corner += 3)
                {
                    const int* triangle = &mesh.indices[corner];
                    // An index past the vertices would send the rasteriser off the end of the array.
                    if (std::any_of(triangle, triangle + 3, [count](int index) { return index < 0 || index >= count; }))
                        continue;
                    // A skipped triangle leaves its vertices in the array, so the offsets of the
                    // remaining triangles still hold.
                    for (int k = 0; k < 3; ++k)
                        geometry.triangles.push_back(base + triangle[k]);
                }
            }
        }
    }
    for (unsigned short index = 0; index < node->numChildren(); ++index)
        collectNode(static_cast<Ogre::SceneNode*>(node->getChild(index)), geometry);
}

// Turns the height grid into two triangles per cell, with three fresh vertices each. Row 0 lies at
// the box's greatest z and rows run towards smaller z: with 3 points a side and a world size of 10
// the step is 5, and the rows lie at maxZ, maxZ - 5 and maxZ - 10.
void collectTerrain(const Ogre::Terrain* terrain, NavigationGeometry& geometry)
{
    const int n = terrain->getSize();
    const float* heights = terrain->getHeightData();
    if (n < 2 || !heights)
        return;
    const float step = terrain->getWorldSize() / static_cast<float>(n - 1);
    const Ogre::AxisAlignedBox box = terrain->getWorldAABB();
    const float minX = box.getMinimum().x;
    const float maxZ = box.getMaximum().z;
    // Six corners of three coordinates make 18 floats a cell; a 513-point terrain adds 512 * 512 *
    // 18 = 4,718,592 floats.
    geometry.vertices.reserve(geometry.vertices.size() + std::size_t(n - 1) * (n - 1) * 18);
    const auto corner = [&](int r, int c)
    {
        // The index is taken before the vertex goes in, so it is the index of the vertex about to
        // be added.
        geometry.triangles.push_back(geometry.vertexCount());
        geometry.vertices.insert(geometry.vertices.end(),
                                 {minX + c * step, heights[std::size_t(r) * n + c], maxZ - r * step});
    };
    for (int r = 0; r + 1 < n; ++r)
    {
        for (int c = 1; c < n; ++c)
        {
            // Both triangles wind so that their normals point up. With the opposite winding
            // `rcMarkWalkableTriangles` would leave the terrain unwalkable.
            corner(r, c - 1), corner(r, c), corner(r + 1, c - 1);
            corner(r, c), corner(r + 1, c), corner(r + 1, c - 1);
        }
    }
}

struct Layer
{
    // Allocated by Detour, so it is released with `dtFree` unless the tile cache takes it over.
    unsigned char* data = nullptr;
    int size = 0;
};

// What a worker makes of one tile: its compressed layers (the caller owns them), or the reason it made none.
struct TileLayers
{
    std::vector<Layer> layers;
    int excess = 0; // layers beyond what one tile keeps, left out
    std::string error;
};

// A tile's compact heightfield and layer set: Recast sizes their arrays to each tile, so they are made per tile;
// the heightfield, the largest part, is the worker's own.
struct RecastObjects
{
    // Both start null, so the destructor can run from any early return, whichever of the two had
    // been allocated.
    rcCompactHeightfield* compact = nullptr;
    rcHeightfieldLayerSet* layers = nullptr;
    ~RecastObjects()
    {
        rcFreeCompactHeightfield(compact);
        rcFreeHeightfieldLayerSet(layers);
    }
};

// Takes one tile through Recast on a worker: rasterise, compact, erode by the agent's radius,
// split into layers, compress each layer. The scene geometry is only read, so workers share it;
// what is written lives in the worker's own workspace or in this call. No layers and an empty
// `error` means there was nothing in the tile.
TileLayers buildTileLayers(int tx, int ty, const rcConfig& config, const NavigationGeometry& geometry,
                           const TileTriangles& tiles, rcContext* context, TileWorkspace& space)
{
    TileLayers result;
    const auto fail = [&](const std::string& message)
    {
        // Layers compressed before the failure are freed here, so the caller gets either all the
        // kept layers of a tile or none.
        for (Layer& layer : result.layers)
            dtFree(layer.data);
        result.layers.clear();
        result.error = message;
        return result;
    };
    const float tileWorld = static_cast<float>(config.tileSize) * config.cs;
    const float border = static_cast<float>(config.borderSize) * config.cs;
    float bmin[3], bmax[3];
    rcVcopy(bmin, config.bmin);
    rcVcopy(bmax, config.bmax);
    // The tile's square is widened by the border on all four sides, while y keeps the whole
    // scene's range. With 48-cell tiles, a cell size of 0.5 and a 5-cell border, tile 1 covers 24
    // to 48 from the scene's edge and is rasterised from 21.5 to 50.5, which is 29 units or 58
    // cells, the value of `config.width`.
    bmin[0] = config.bmin[0] + tx * tileWorld - border;
    bmin[2] = config.bmin[2] + ty * tileWorld - border;
    bmax[0] = config.bmin[0] + (tx + 1) * tileWorld + border;
    bmax[2] = config.bmin[2] + (ty + 1) * tileWorld + border;

    const int* first = tiles.begin(tx, ty);
    const int* last = tiles.end(tx, ty);
    // A tile without triangles is no failure: it returns before any Recast object is made.
    if (first == last)
        return result;

    RecastObjects recast;
    if (!space.resetHeightfield(context, config.width, config.height, bmin, bmax, config.cs, config.ch))
        return fail("buildNavigation: Could not create solid heightfield.");
    rcHeightfield& solid = *space.solid;
    // The tile's triangles go through Recast in one call: many small calls cost more in Recast's shared timers
    // than the triangles they carry.
    std::vector<int>& triangles = space.triangles;
    // The buffer belongs to the workspace and keeps its capacity, so it allocates again only for a
    // tile with more triangles than those before it.
    triangles.resize(static_cast<std::size_t>(last - first) * 3);
    int* corner = triangles.data();
    for (const int* triangle = first; triangle != last; ++triangle, corner += 3)
        std::memcpy(corner, &geometry.triangles[static_cast<std::size_t>(*triangle) * 3], sizeof(int) * 3);
    const int triangleCount = static_cast<int>(last - first);
    std::vector<unsigned char>& areas = space.areas;
    // Cleared for each tile because `rcMarkWalkableTriangles` only sets the entries of walkable
    // triangles; a value left from the previous tile would make a steep triangle walkable.
    areas.assign(static_cast<std::size_t>(triangleCount), 0);
    const float* vertices = geometry.vertices.data();
    const int vertexCount = geometry.vertexCount();
    rcMarkWalkableTriangles(context, config.walkableSlopeAngle, vertices, vertexCount, triangles.data(), triangleCount,
                            areas.data());
    // Triangles too steep to walk on go in as well, with area 0, so that they still block the
    // space they fill.
    if (!rcRasterizeTriangles(context, vertices, vertexCount, triangles.data(), areas.data(), triangleCount, solid,
                              config.walkableClimb))
        return fail("buildNavigation: Could not rasterize triangles.");
    recast.compact = rcAllocCompactHeightfield();
    if (!recast.compact)
        return fail("buildNavigation: Out of memory 'chf'.");
    if (!rcBuildCompactHeightfield(context, config.walkableHeight, config.walkableClimb, solid, *recast.compact))
        return fail("buildNavigation: Could not build compact data.");
    // Erosion takes the agent's radius off the walkable cells before the layers are cut, so that
    // paths can later treat the agent as a point.
    if (!rcErodeWalkableArea(context, config.walkableRadius, *recast.compact))
        return fail("buildNavigation: Could not erode.");
    recast.layers = rcAllocHeightfieldLayerSet();
    if (!recast.layers)
        return fail("buildNavigation: Out of memory 'lset'.");
    if (!rcBuildHeightfieldLayers(context, *recast.compact, config.borderSize, config.walkableHeight, *recast.layers))
        return fail("buildNavigation: Could not build heighfield layers.");

    // With a limit of 4, a tile of six layers keeps the first four and reports an excess of 2.
    const int count = std::min(recast.layers->nlayers, NavigationManager::MAX_LAYERS_PER_TILE);
    result.excess = recast.layers->nlayers - count;
    for (int index = 0; index < count; ++index)
    {
        const rcHeightfieldLayer& layer = recast.layers->layers[index];
        // `index` becomes the layer number in the header. It must differ within a tile, as the
        // tile cache refuses a second layer at the same x, y and layer.
        dtTileCacheLayerHeader header = tileCacheLayerHeader(layer, tx, ty, index);
        Layer built;
        // The result is a compressed copy, so Recast's layer set can be freed when this function
        // returns.
        if (dtStatusFailed(dtBuildTileCacheLayer(&space.compressor, &header, layer.heights, layer.areas, layer.cons,
                                                 &built.data, &built.size)))
            return fail("buildNavigation: Could not compress a tile layer.");
        result.layers.push_back(built);
    }
    return result;
}

// The navigation tile of one compressed layer, made the way the tile cache makes it when no obstacle touches the
// tile, with the caller's allocator, so that every worker assembles its own tiles. Null data for an empty tile.
dtStatus buildNavMeshData(LinearAllocator& allocator, FastLZCompressor& compressor, MeshProcess& process,
                          const dtTileCacheParams& params, unsigned char* layerData, int layerSize,
                          unsigned char** navData, int* navDataSize)
{
    *navData = nullptr;
    *navDataSize = 0;
    // Drops everything the previous call took from this allocator, which is also what lets a
    // caller simply call again after growing it. The finished `navData` is not affected, because
    // `dtCreateNavMeshData` takes it from Detour's general allocator.
    allocator.reset();
    // Null until made, so that `release` can be called from any stage.
    dtTileCacheLayer* layer = nullptr;
    dtTileCacheContourSet* contours = nullptr;
    dtTileCachePolyMesh* mesh = nullptr;
    const auto release = [&](dtStatus status)
    {
        dtFreeTileCachePolyMesh(&allocator, mesh);
        dtFreeTileCacheContourSet(&allocator, contours);
        dtFreeTileCacheLayer(&allocator, layer);
        return status;
    };
    // World units to whole height cells, cut down: a climb of 0.9 at a cell height of 0.2 is 4.5,
    // so 4.
    const int walkableClimb = static_cast<int>(params.walkableClimb / params.ch);
    // Only reads `layerData`; the compressed bytes remain the caller's and go into the tile cache
    // afterwards.
    dtStatus status = dtDecompressTileCacheLayer(&allocator, &compressor, layerData, layerSize, &layer);
    if (dtStatusFailed(status))
        return release(status);
    status = dtBuildTileCacheRegions(&allocator, *layer, walkableClimb);
    if (dtStatusFailed(status))
        return release(status);
    contours = dtAllocTileCacheContourSet(&allocator);
    if (!contours)
        return release(DT_FAILURE | DT_OUT_OF_MEMORY);
    status = dtBuildTileCacheContours(&allocator, *layer, walkableClimb, params.maxSimplificationError, *contours);
    if (dtStatusFailed(status))
        return release(status);
    mesh = dtAllocTileCachePolyMesh(&allocator);
    if (!mesh)
        return release(DT_FAILURE | DT_OUT_OF_MEMORY);
    status = dtBuildTileCachePolyMesh(&allocator, *contours, *mesh);
    // A layer without polygons returns the success status with `navData` still null. Callers must
    // therefore test the pointer as well as the status.
    if (dtStatusFailed(status) || mesh->npolys == 0)
        return release(status);

    dtNavMeshCreateParams create;
    // The zeroed fields tell Detour that there is no detail mesh and there are no off-mesh
    // connections; it then makes plain detail triangles from the polygons.
    std::memset(&create, 0, sizeof create);
    create.verts = mesh->verts;
    create.vertCount = mesh->nverts;
    create.polys = mesh->polys;
    create.polyAreas = mesh->areas;
    create.polyFlags = mesh->flags;
    create.polyCount = mesh->npolys;
    create.nvp = DT_VERTS_PER_POLYGON;
    create.walkableHeight = params.walkableHeight;
    create.walkableRadius = params.walkableRadius;
    create.walkableClimb = params.walkableClimb;
    // The navigation tile takes the same x, y and layer as the compressed one. The tile cache
    // finds the tile to replace by these three when an obstacle makes it rebuild.
    create.tileX = layer->header->tx;
    create.tileY = layer->header->ty;
    create.tileLayer = layer->header->tlayer;
    create.cs = params.cs;
    create.ch = params.ch;
    // Without the tree, box queries go through a tile's polygons one after another.
    create.buildBvTree = false;
    dtVcopy(create.bmin, layer->header->bmin);
    dtVcopy(create.bmax, layer->header->bmax);
    // Has to run before `dtCreateNavMeshData`, which copies the areas and flags. The workers share
    // one `MeshProcess`, so this call runs on several threads at once and must not keep anything
    // about a single tile in the object.
    process.process(&create, mesh->areas, mesh->flags);
    if (!dtCreateNavMeshData(&create, navData, navDataSize))
        return release(DT_FAILURE | DT_OUT_OF_MEMORY);
    return release(DT_SUCCESS);
}

// The number of bits that index at least `tiles` tiles, 14 at most: 100 tiles round up to 128 and
// need 7 bits, while 40,000 would need 16 and get 14. A count of 0 is treated as 1 and gives 0
// bits.
int tileBitsFor(int tiles)
{
    const unsigned int power = dtNextPow2(static_cast<unsigned int>(std::max(tiles, 1)));
    return std::min(static_cast<int>(dtIlog2(power)), 14);
}
}

void NavigationManager::collectNavigationGeometry(NavigationGeometry& geometry) const
{
    geometry = NavigationGeometry();
    if (engine.sceneManager)
    {
        Ogre::SceneNode* root = engine.sceneManager->getRootSceneNode();
        // Starts at the root's children; objects attached to the root itself are not collected.
        for (unsigned short index = 0; index < root->numChildren(); ++index)
            collectNode(static_cast<Ogre::SceneNode*>(root->getChild(index)), geometry);
    }
    if (engine.vegetationManager)
    {
        for (const auto& [terrain, file] : engine.vegetationManager->terrainFiles)
            collectTerrain(terrain, geometry);
    }
    // Comes last, since the bounds must cover both the meshes and the terrains; they set the
    // origin and size of the tile grid.
    geometry.computeBounds();
}

// Checks the settings and the geometry, sets up an empty tile cache and mesh, then lets the
// workers make the tiles while the calling thread adds them row by row. The early checks and the
// setup end through `fail` and leave `navMesh` null. Trouble with single tiles or layers is only
// noted in `result`: the mesh stays with whatever could be added, and `succeeded` is false.
NavigationBuildResult NavigationManager::buildFromGeometry(const NavigationGeometry& geometry,
                                                           const std::function<void(int, int, int)>& progress)
{
    NavigationBuildResult result;
    result.triangles = geometry.triangleCount();
    // The old mesh goes before any check, so a build refused for its settings leaves none behind.
    dtFreeNavMesh(navMesh);
    navMesh = nullptr;
    const auto fail = [&](const std::string& message)
    {
        dtFreeNavMesh(navMesh);
        navMesh = nullptr;
        result.succeeded = false;
        result.error = message;
        return result;
    };

    const float cs = cellSize;
    const float ch = cellHeight;
    // Written as a negated comparison so that NaN is refused too; both values are divisors further
    // down.
    if (!(cs > 0.0f) || !(ch > 0.0f) || !std::isfinite(cs) || !std::isfinite(ch))
        return fail("the cell size and the cell height must be above 0");
    const std::string unusable = unusableSetting();
    if (!unusable.empty())
        return fail(unusable);
    // `hardware_concurrency` may return 0 when the count is unknown. On 8 processors the default
    // is 9 threads; a positive `workerCount` replaces it.
    const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int threads = std::max(1, workerCount > 0 ? workerCount : processors + 1);
    // The pool outlives the build, so its workspaces can serve the next one.
    if (!buildWorkers)
        buildWorkers = new NavigationWorkers();
    NavigationWorkers& pool = *buildWorkers;
    // A million triangles carry millions of coordinates: the workers look at them in slices.
    const std::size_t coordinates = geometry.vertices.size();
    // One slice for every started 65,536 coordinates, at most four a thread: 300,000 coordinates
    // give 4 + 1 = 5. Empty geometry still gives one slice, which divides by 1 and checks an empty
    // range.
    const int coordinateSlices = static_cast<int>(std::min<std::size_t>(threads * 4, coordinates / 65536 + 1));
    // Several workers may clear this at once, and none sets it back to true.
    std::atomic<bool> finite{true};
    pool.forEach(threads, coordinateSlices,
                 [&](int slice)
                 {
                     // Each slice ends where the next begins and the last ends at the total, so no
                     // remainder is left out: 10 coordinates in 3 slices are 0 to 3, 3 to 6 and 6
                     // to 10.
                     const float* first = geometry.vertices.data() + coordinates * slice / coordinateSlices;
                     const float* last = geometry.vertices.data() + coordinates * (slice + 1) / coordinateSlices;
                     if (!std::all_of(first, last, [](float value) { return std::isfinite(value); }))
                         finite = false;
                 });
    if (!finite)
        return fail("the scene's navigation geometry has a coordinate that is not a finite number");
    // Recast's grid size, in double precision so that a tiny cell size cannot overflow it.
    const double gw = std::floor((double(geometry.bmax[0]) - geometry.bmin[0]) / cs + 0.5);
    const double gh = std::floor((double(geometry.bmax[2]) - geometry.bmin[2]) / cs + 0.5);
    // Part tiles count as whole ones: with 48-cell tiles, 333 cells give (333 + 47) / 48, cut down
    // to 7 columns.
    const double columns = std::floor((gw + TILE_CELLS - 1) / TILE_CELLS);
    const double rows = std::floor((gh + TILE_CELLS - 1) / TILE_CELLS);
    // Has to pass before the conversions to int below, which could not hold a huge count. The
    // factor 4 is the same as in `cacheParams.maxTiles`, so at most 262,144 tiles are accepted.
    if (!(columns * rows * 4 <= MAX_TILE_CACHE_TILES))
        return fail("the scene needs " + std::to_string(static_cast<long long>(columns * rows)) +
                    " tiles at this cell size; a larger cell size makes fewer");
    // A layer's grid, the tile and a border of the agent's radius around it, is at most 255 cells wide.
    const double borderCells = std::ceil(double(walkableRadius) / cs) + 3;
    if (TILE_CELLS + borderCells * 2 > 255)
        return fail("the walkable radius is " + std::to_string(static_cast<long long>(borderCells - 3)) +
                    " cells at this cell size, and a tile takes at most 100; a larger cell size or a smaller radius "
                    "fits");
    const int tw = static_cast<int>(columns);
    const int th = static_cast<int>(rows);
    result.tileColumns = tw;
    result.tileRows = th;

    rcConfig config;
    std::memset(&config, 0, sizeof config);
    config.cs = cs;
    config.ch = ch;
    config.walkableSlopeAngle = walkableSlopeAngle;
    // Height and radius round up and climb rounds down, so the cells never promise more than the
    // agent can do. At a cell height of 0.25, a height of 1.8 is 7.2 and becomes 8 cells, and a
    // climb of 0.6 is 2.4 and becomes 2.
    config.walkableHeight = static_cast<int>(std::ceil(walkableHeight / ch));
    config.walkableClimb = static_cast<int>(std::floor(walkableClimb / ch));
    config.walkableRadius = static_cast<int>(std::ceil(walkableRadius / cs));
    config.maxEdgeLen = static_cast<int>(maxEdgeLength / cs);
    config.maxSimplificationError = maxSimplificationError;
    config.minRegionArea = static_cast<int>(minRegionArea * minRegionArea);
    config.mergeRegionArea = static_cast<int>(mergeRegionArea * mergeRegionArea);
    config.maxVertsPerPoly = 6;
    config.tileSize = TILE_CELLS;
    // Erosion at a tile's edge must see the obstacles in the neighbouring tile, so the border has
    // to be wider than the radius.
    config.borderSize = config.walkableRadius + 3;
    config.width = config.tileSize + config.borderSize * 2;
    config.height = config.tileSize + config.borderSize * 2;
    config.detailSampleDist = cs * 6.0f;
    config.detailSampleMaxError = ch;
    rcVcopy(config.bmin, geometry.bmin);
    rcVcopy(config.bmax, geometry.bmax);

    dtTileCacheParams cacheParams;
    std::memset(&cacheParams, 0, sizeof cacheParams);
    rcVcopy(cacheParams.orig, geometry.bmin);
    cacheParams.cs = cs;
    cacheParams.ch = ch;
    cacheParams.width = TILE_CELLS;
    cacheParams.height = TILE_CELLS;
    // These stay in world units, unlike the cell counts in `config`; `buildNavMeshData` converts
    // the climb itself.
    cacheParams.walkableHeight = walkableHeight;
    cacheParams.walkableRadius = walkableRadius;
    cacheParams.walkableClimb = walkableClimb;
    cacheParams.maxSimplificationError = maxSimplificationError;
    // Room for four layers a tile on average. A tile may use more if others use fewer; once the
    // cache is full, `addTile` refuses layers and they are counted as dropped.
    cacheParams.maxTiles = tw * th * 4;
    cacheParams.maxObstacles = MAX_OBSTACLES;

    dtNavMeshParams meshParams;
    std::memset(&meshParams, 0, sizeof meshParams);
    rcVcopy(meshParams.orig, geometry.bmin);
    // Must equal the cache's cells times the cell size, with the same origin, or a tile's x and y
    // would mean different places in the mesh and in the cache.
    meshParams.tileWidth = cs * TILE_CELLS;
    meshParams.tileHeight = cs * TILE_CELLS;
    const int tileBits = tileBitsFor(tw * th * 4);
    meshParams.maxTiles = 1 << tileBits;
    // Tile and polygon numbers share 22 bits of a reference: 100 tiles ask for 400 slots, rounded
    // to 512 or 9 bits, which leaves 13 bits or 8192 polygons a tile. With 32-bit references the
    // remaining 10 bits are the least `dtNavMesh::init` accepts for its salt.
    meshParams.maxPolys = 1 << (22 - tileBits);

    meshProcess->geometry = nullptr;
    dtTileCache* cache = dtAllocTileCache();
    // Until `replaceTileCache` takes it, the new cache belongs to this function, so a failed one
    // is freed here.
    if (!cache || dtStatusFailed(cache->init(&cacheParams, allocator, compressor, meshProcess)))
    {
        dtFreeTileCache(cache);
        return fail("the tile cache could not be set up");
    }
    replaceTileCache(cache);
    navMesh = dtAllocNavMesh();
    if (!navMesh || dtStatusFailed(navMesh->init(&meshParams)))
        return fail("the navigation mesh could not be set up");
    // The query holds a pointer to the mesh and must be bound again each time a new mesh is
    // allocated.
    if (dtStatusFailed(navMeshQuery->init(navMesh, QUERY_NODES)))
        return fail("the navigation mesh query could not be set up");
    buildContext->resetTimers();

    // Workers take tiles in row order from one counter; the main thread reports each row once all of its tiles
    // are in the cache. One worker per processor plus one, as many as there are tiles at most.
    const int total = tw * th;
    // A scene narrower than half a cell in x or z rounds to no cells and so to no columns or rows,
    // and the whole tile stage is skipped.
    if (total > 0)
    {
        // Four slices a worker, so that a worker the system holds back delays the sort by a quarter of its share.
        TileTriangles tiles;
        const float corner[2] = {config.bmin[0], config.bmin[2]};
        // The border goes into the sort because a triangle just outside a tile must also be listed
        // for that tile; otherwise the rasterised border would be empty.
        tiles.build(geometry, corner, static_cast<float>(config.tileSize) * cs,
                    static_cast<float>(config.borderSize) * cs, tw, th, threads * 4,
                    [&](int count, const std::function<void(int)>& task) { pool.forEach(threads, count, task); });
        // What a worker made of one tile, waiting for the main thread to add it: the tile cache and the mesh take
        // tiles in tile order whatever order the workers finish in, so the same scene always gives the same
        // cache slots, references and file.
        struct BuiltLayer
        {
            // Both blocks belong to this record until the tile cache and the mesh accept them.
            Layer layer;
            unsigned char* navData = nullptr;
            int navDataSize = 0;
            dtStatus status = DT_SUCCESS;
        };
        struct BuiltTile
        {
            std::vector<BuiltLayer> layers;
            int excess = 0;
            std::string error;
        };
        // Sized once, before the workers start. Each worker writes only its own tile's element, so
        // the elements need no lock, but the vector must not be resized while work runs.
        std::vector<BuiltTile> built(static_cast<std::size_t>(total));
        std::mutex doneLock;
        std::condition_variable doneSignal;
        std::vector<int> doneInRow(static_cast<std::size_t>(th), 0);
        std::size_t largestTileNeed = 0; // bytes of the allocator, under doneLock
        // Tiles go to the workers in row order, one at a time.
        const auto work = [&](int tile, int worker)
        {
            TileWorkspace& space = pool.workspace(worker, ALLOCATOR_CAPACITY);
            // This tile's need, not an earlier one's.
            space.scratch.reset();
            space.scratch.high = 0;
            // Tiles are numbered row by row: with 7 columns, tile 17 is column 3 of row 2.
            const int x = tile % tw;
            const int y = tile / tw;
            BuiltTile& out = built[static_cast<std::size_t>(tile)];
            // The exception must not escape: the tile has to be counted in `doneInRow` even when
            // it failed, or the main thread would wait for its row forever.
            try
            {
                TileLayers layers = buildTileLayers(x, y, config, geometry, tiles, buildContext, space);
                out.excess = layers.excess;
                out.error = layers.error;
                // Reserved up front so that `push_back` below cannot throw while `item` alone
                // holds the blocks.
                out.layers.reserve(layers.layers.size());
                for (Layer& layer : layers.layers)
                {
                    // The navigation tile is made here, on the worker; only the additions are one at a time.
                    BuiltLayer item;
                    item.layer = layer;
                    item.status = buildNavMeshData(space.scratch, space.compressor, *meshProcess, cacheParams,
                                                   layer.data, layer.size, &item.navData, &item.navDataSize);
                    // Only a full allocator is worth another try. The loop ends when the tile
                    // fits, when it fails for another reason or when the allocator can grow no
                    // further.
                    while (dtStatusFailed(item.status) && space.scratch.exhausted && space.scratch.grow())
                        item.status = buildNavMeshData(space.scratch, space.compressor, *meshProcess, cacheParams,
                                                       layer.data, layer.size, &item.navData, &item.navDataSize);
                    // A failed status travels with the layer: its compressed data still goes into
                    // the tile cache, and `addTile` reports the failure.
                    out.layers.push_back(item);
                }
            }
            catch (const std::bad_alloc&)
            {
                out.error = "buildNavigation: Out of memory.";
            }
            // The lock also makes what was written to `out` visible to the main thread, which
            // reads it after seeing the row's count under the same lock.
            std::lock_guard<std::mutex> lock(doneLock);
            largestTileNeed = std::max({largestTileNeed, space.scratch.high, space.scratch.top});
            // The main thread waits for whole rows: only the row's last tile wakes it.
            if (++doneInRow[static_cast<std::size_t>(y)] == tw)
                doneSignal.notify_one();
        };
        int firstExcessTile = -1;
        int addedRows = 0;
        // Runs on the main thread only. The compressed layer goes first into the tile cache and
        // then its navigation tile into the mesh; the two free flags pass the blocks to them on
        // success, and after a refusal they are freed here.
        const auto addTile = [&](int tile)
        {
            BuiltTile& item = built[static_cast<std::size_t>(tile)];
            int failed = 0;
            dtStatus failure = 0;
            for (BuiltLayer& layer : item.layers)
            {
                if (dtStatusFailed(tileCache->addTile(layer.layer.data, layer.layer.size,
                                                      DT_COMPRESSEDTILE_FREE_DATA, nullptr)))
                {
                    // A layer the cache refuses does not reach the mesh either, since the cache
                    // could not rebuild its tile when an obstacle changes. It counts as dropped
                    // and not as a failed tile.
                    dtFree(layer.layer.data);
                    dtFree(layer.navData);
                    ++result.droppedLayers;
                    continue;
                }
                ++result.layers;
                dtStatus status = layer.status;
                // Success without data is a layer with no polygons: it stays in the cache and adds
                // nothing to the mesh.
                if (dtStatusSucceed(status) && layer.navData)
                    status = navMesh->addTile(layer.navData, layer.navDataSize, DT_TILE_FREE_DATA, 0, nullptr);
                if (dtStatusFailed(status))
                {
                    dtFree(layer.navData);
                    ++failed;
                    failure = status;
                }
            }
            if (item.excess > 0 && firstExcessTile < 0)
                firstExcessTile = tile;
            result.excessLayers += item.excess;
            // A tile counts once however many of its layers failed. Only the first message is
            // kept, and as tiles are added in order, it does not depend on which worker finished
            // first.
            if (!item.error.empty() || failed > 0)
            {
                const int x = tile % tw;
                const int y = tile / tw;
                ++result.failedTiles;
                if (result.error.empty() && !item.error.empty())
                    result.error = item.error + " (tile " + std::to_string(x) + ", " + std::to_string(y) + ")";
                else if (result.error.empty())
                    result.error = "the navigation tiles at (" + std::to_string(x) + ", " + std::to_string(y) +
                                   ") could not be built (status " + std::to_string(failure) + ")";
            }
        };
        // A progress call that throws leaves the build here: the workers stop taking tiles and are waited for,
        // and what they made that was not added is freed, before the frame that owns it all unwinds.
        struct Finish
        {
            std::function<void()> run;
            // Also runs at the normal end of the block. `addedRows` then equals `th`, so the loop
            // starts at the end of `built` and frees nothing.
            ~Finish() { run(); }
        } finish{[&]
                 {
                     pool.cancel();
                     pool.finish();
                     // Starts at the first tile not yet added: after 3 rows of 7 columns that is
                     // tile 21. Earlier tiles have handed over or freed their blocks.
                     for (std::size_t tile = static_cast<std::size_t>(addedRows) * tw; tile < built.size(); ++tile)
                     {
                         for (BuiltLayer& layer : built[tile].layers)
                         {
                             dtFree(layer.layer.data);
                             dtFree(layer.navData);
                         }
                     }
                 }};
        pool.begin(std::min(threads, total), total, work);
        for (int y = 0; y < th; ++y)
        {
            {
                std::unique_lock<std::mutex> lock(doneLock);
                // The condition is checked before waiting and after each wake-up, so a row that
                // finished early passes straight through and a signal for another row does no
                // harm.
                doneSignal.wait(lock, [&] { return doneInRow[static_cast<std::size_t>(y)] == tw; });
            }
            // Done without the lock, so workers can go on reporting; nobody writes to this row any
            // more.
            for (int x = 0; x < tw; ++x)
                addTile(y * tw + x);
            // Set before `progress` is called: if that throws, `Finish` must not free the rows
            // whose blocks were already handed over.
            addedRows = y + 1;
            const int done = std::min(total, (y + 1) * tw);
            // With 7 columns and 6 rows the first report is 7 / 42, cut down to 16 percent.
            const int percent =
                std::min(static_cast<int>(static_cast<float>((y + 1) * tw) / static_cast<float>(total) * 100.0f), 100);
            if (progress)
                progress(percent, total, done);
        }
        // With the workers done, `largestTileNeed` can be read below without `doneLock`.
        pool.finish();
        // The tile cache rebuilds tiles itself when obstacles change, with its one allocator: it gets room for the
        // largest tile now, twice over since an obstacle's outline adds contours, so that the first obstacle over
        // a dense tile does not fail for want of it.
        while (allocator->capacity < largestTileNeed * 2 && allocator->grow())
        {
        }
        if (firstExcessTile >= 0)
        {
            const std::string excess = std::to_string(result.excessLayers) + " tile layers beyond the " +
                                       std::to_string(MAX_LAYERS_PER_TILE) +
                                       " one tile holds were left out (first in tile " +
                                       std::to_string(firstExcessTile % tw) + ", " +
                                       std::to_string(firstExcessTile / tw) + ")";
            // Added after an earlier message and not in place of it. Any text here makes the
            // result count as not succeeded, though the mesh is kept.
            result.error = result.error.empty() ? excess : result.error + "; " + excess;
        }
    }

    for (int index = 0; index < navMesh->getMaxTiles(); ++index)
    {
        // The cast picks the public const overload; on a non-const mesh the call would resolve to
        // Detour's private one.
        const dtMeshTile* tile = static_cast<const dtNavMesh*>(navMesh)->getTile(index);
        // A slot no tile uses has a null header.
        if (tile && tile->header && tile->header->polyCount > 0)
        {
            ++result.navMeshTiles;
            result.polygons += tile->header->polyCount;
        }
    }
    if (result.droppedLayers > 0)
    {
        const std::string dropped = std::to_string(result.droppedLayers) +
                                    " tile layers found no room in the tile "
                                    "cache (capacity " +
                                    std::to_string(cacheParams.maxTiles) + ")";
        result.error = result.error.empty() ? dropped : result.error + "; " + dropped;
    }
    result.succeeded = result.error.empty();
    return result;
}

// The whole build on the calling thread: clear, collect, build, write the file, and in the editor
// refresh the debug mesh. Even an incomplete mesh is written and shown, with the reason in
// `error`.
NavigationBuildResult NavigationManager::buildNavMesh(std::function<void(int percent, int total, int done)> progress)
{
    clearNavMesh();
    NavigationGeometry geometry;
    collectNavigationGeometry(geometry);
    NavigationBuildResult result = buildFromGeometry(geometry, progress);
    // Null when the build ended through `fail`; there is then nothing to write and the error is
    // already set.
    if (navMesh)
    {
        const std::string path = navMeshFilePath();
        if (path.empty())
        {
            // The build's own error takes precedence over the missing file.
            if (result.error.empty())
                result.error = "the scene has not been saved, so the navigation mesh has no file";
        }
        else if (writeNavMeshFile(path))
            result.filePath = path;
        else if (result.error.empty())
            result.error = "the navigation mesh could not be written to " + path;
        else
            result.error += "; the navigation mesh could not be written to " + path;
        if (engine.runMode == Engine::EditorMode)
            buildDebugMesh();
    }
    // Worked out again because writing the file may have added an error since `buildFromGeometry`
    // set it.
    result.succeeded = result.error.empty();
    if (!result.succeeded)
        report("NavigationManager: the navigation mesh build failed: " + result.error);
    return result;
}

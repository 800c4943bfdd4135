// Builds the navigation mesh of a generated level of over a million triangles on 1, 2, 4 and all worker threads
// and prints the times, speed-ups and CPU time, next to a plain single-threaded Recast and DetourTileCache build of
// the same level. The layer builds are independent per tile, so they should scale with the cores; collecting is
// not timed (the level is generated), assembling the navigation tiles is.
#include "Engine/Components/NavigationGeometry.h"
#include "Engine/Components/NavigationManager.h"
#include "Engine/Components/NavigationPlugins.h"
#include "Libraries/FastLZ/FastLZ.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

namespace
{
// Rolling ground of `cells` × `cells` unit quads with a grid of walls.
NavigationGeometry generateLevel(int cells)
{
    // With 720 cells the ground has 721 x 721 = 519,841 vertices and 720 x 720 x 2 = 1,036,800
    // triangles. The 12 walls and 2,773 pillars add ten triangles each, which makes 1,064,650. The
    // level has no random part, so each run builds the same one.
    NavigationGeometry geometry;
    const auto height = [](float x, float z) { return 2.0f * std::sin(x * 0.05f) * std::cos(z * 0.04f); };
    geometry.vertices.reserve(std::size_t(cells + 1) * (cells + 1) * 3);
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
            geometry.vertices.insert(geometry.vertices.end(), {float(x), height(float(x), float(z)), float(z)});
    geometry.triangles.reserve(std::size_t(cells) * cells * 6);
    for (int z = 0; z < cells; ++z)
    {
        for (int x = 0; x < cells; ++x)
        {
            // a and b are neighbours along x, c and d the same pair one row further in z. For x =
            // 0, z = 1 and 720 cells they are 721, 722, 1442 and 1443. The order a, c, b makes the
            // normals point up. Recast judges walkability by the normal's upward part, so the
            // reverse winding would leave no walkable ground.
            const int a = z * (cells + 1) + x, b = a + 1, c = a + cells + 1, d = c + 1;
            geometry.triangles.insert(geometry.triangles.end(), {a, c, b, b, c, d});
        }
    }
    // Walls, and pillars every 12 units between them: holes, regions and contours in every tile, as in a town.
    const auto block = [&](float x0, float z0, float x1, float z1, float top)
    {
        // Read before the block's vertices are appended, so that base + 0 to base + 7 are its own
        // corners: 0 to 3 the lower ring, 4 to 7 the upper one. The lower ring lies at -3, under
        // the ground's lowest possible height of -2, so no gap opens below a block.
        const int base = geometry.vertexCount();
        for (float y : {-3.0f, top})
            geometry.vertices.insert(geometry.vertices.end(), {x0, y, z0, x1, y, z0, x1, y, z1, x0, y, z1});
        // The top and four sides; the underside is buried and left out. Each quad is emitted as 0,
        // 2, 1 and 0, 3, 2, which turns the listed order round so that the top faces up.
        const int faces[][4] = {{4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
        for (const auto& f : faces)
            geometry.triangles.insert(geometry.triangles.end(),
                                      {base + f[0], base + f[2], base + f[1], base + f[0], base + f[3], base + f[2]});
    };
    // Each wall stops 10 units short of both edges, so the strips between walls stay connected
    // around its ends.
    for (int wall = 30; wall + 10 < cells; wall += 60)
        block(float(wall), 10.0f, float(wall) + 2.0f, float(cells - 10), 6.0f);
    // x % 60 takes the values 6, 18, 30, 42 and 54 here. The condition drops 30, the column that
    // would stand inside a wall.
    for (int z = 6; z + 6 < cells; z += 12)
        for (int x = 6; x + 6 < cells; x += 12)
            if (x % 60 < 24 || x % 60 > 36)
                block(float(x), float(z), float(x) + 1.5f, float(z) + 1.5f, 6.0f);
    // Has to follow the last block: plainSeconds takes its grid and tile origin from these bounds.
    geometry.computeBounds();
    return geometry;
}

// The same build without the engine: a plain loop over the tiles that sorts the triangles into them, calls Recast
// for each tile's layers and lets DetourTileCache build each tile's navigation tiles, on one thread, with the
// engine's settings and its layer codec (the layers' format). What one engine worker should come close to.
struct PlainCompressor : dtTileCacheCompressor
{
    int maxCompressedSize(const int size) override
    {
        // Detour sizes the output buffer of a layer by this value, so it must cover the codec's
        // worst case. The larger of the codec's own bound and 5% over the input is taken: 1,000
        // bytes reserve at least 1,050.
        return static_cast<int>(std::max<std::size_t>(FastLZ::maxCompressedSize(size), std::size_t(size * 1.05f)));
    }
    dtStatus compress(const unsigned char* in, const int size, unsigned char* out, const int capacity,
                      int* written) override
    {
        *written = static_cast<int>(FastLZ::compress(in, size, out, capacity));
        return DT_SUCCESS;
    }
    dtStatus decompress(const unsigned char* in, const int size, unsigned char* out, const int capacity,
                        int* produced) override
    {
        const long made = FastLZ::decompress(in, size, out, capacity);
        *produced = static_cast<int>(made);
        // The codec reports a failure as a negative length, which becomes Detour's failure status.
        return made < 0 ? DT_FAILURE : DT_SUCCESS;
    }
};

struct PlainProcess : dtTileCacheMeshProcess
{
    // The tile cache calls this for each navigation tile before it creates the tile's data. Plain
    // walkable ground becomes area 0 and other areas keep their number. The flag must not be 0,
    // because Detour's query filter rejects polygons that share no flag with it.
    void process(dtNavMeshCreateParams* params, unsigned char* areas, unsigned short* flags) override
    {
        for (int polygon = 0; polygon < params->polyCount; ++polygon)
        {
            if (areas[polygon] == DT_TILECACHE_WALKABLE_AREA)
                areas[polygon] = 0;
            flags[polygon] = 1;
        }
    }
};

// Returns the wall time from the settings to the last navigation tile, sorting the triangles into
// tiles included. Counting the polygons and freeing the structures come after the clock stops.
// polygons is overwritten on each call.
double plainSeconds(const NavigationGeometry& geometry, const NavigationManager& settings, int& polygons)
{
    const auto start = std::chrono::steady_clock::now();
    const int tileCells = NavigationManager::TILE_CELLS;
    const float cs = settings.cellSize, ch = settings.cellHeight;
    rcConfig config{};
    config.cs = cs;
    config.ch = ch;
    config.walkableSlopeAngle = settings.walkableSlopeAngle;
    // Height and radius round up and climb rounds down, so rounding to whole cells never lets the
    // agent through a tighter place or up a higher step. A climb of 0.5 with cells of 0.2 gives 2
    // cells, not 3.
    config.walkableHeight = static_cast<int>(std::ceil(settings.walkableHeight / ch));
    config.walkableClimb = static_cast<int>(std::floor(settings.walkableClimb / ch));
    config.walkableRadius = static_cast<int>(std::ceil(settings.walkableRadius / cs));
    config.tileSize = tileCells;
    // The border gives each tile its neighbours' geometry, so that erosion by the radius comes out
    // right at the tile's edge. It lies on both sides, so a radius of 2 cells makes the
    // heightfield 10 cells wider than the tile.
    config.borderSize = config.walkableRadius + 3;
    config.width = config.height = tileCells + config.borderSize * 2;
    rcVcopy(config.bmin, geometry.bmin);
    rcVcopy(config.bmax, geometry.bmax);
    int gw = 0, gh = 0;
    rcCalcGridSize(config.bmin, config.bmax, cs, &gw, &gh);
    // Rounds up so that a partly filled last tile counts: 100 cells in tiles of 48 give (100 + 47)
    // / 48 = 3.
    const int tw = (gw + tileCells - 1) / tileCells, th = (gh + tileCells - 1) / tileCells;

    dtTileCacheParams cacheParams{};
    rcVcopy(cacheParams.orig, geometry.bmin);
    cacheParams.cs = cs;
    cacheParams.ch = ch;
    cacheParams.width = cacheParams.height = tileCells;
    // Unlike rcConfig above, the tile cache takes these three in world units and converts them
    // itself.
    cacheParams.walkableHeight = settings.walkableHeight;
    cacheParams.walkableRadius = settings.walkableRadius;
    cacheParams.walkableClimb = settings.walkableClimb;
    cacheParams.maxSimplificationError = settings.maxSimplificationError;
    cacheParams.maxTiles = tw * th * 4;
    cacheParams.maxObstacles = NavigationManager::MAX_OBSTACLES;
    dtNavMeshParams meshParams{};
    rcVcopy(meshParams.orig, geometry.bmin);
    meshParams.tileWidth = meshParams.tileHeight = cs * tileCells;
    // Tile and polygon indices share 22 bits of a polygon reference, so more tiles leave fewer
    // polygons per tile. A need of 1,000 tiles rounds up to 1,024, or 10 bits, and leaves 12 bits,
    // 4,096 polygons. At the cap of 14 bits there are 16,384 tiles of 256 polygons.
    const int tileBits = std::min(static_cast<int>(dtIlog2(dtNextPow2(tw * th * 4))), 14);
    meshParams.maxTiles = 1 << tileBits;
    meshParams.maxPolys = 1 << (22 - tileBits);
    // The cache keeps pointers to these three objects, so they must live until it is freed at the
    // end of the function.
    dtTileCacheAlloc allocator;
    PlainCompressor compressor;
    PlainProcess process;
    dtTileCache* cache = dtAllocTileCache();
    dtNavMesh* mesh = dtAllocNavMesh();
    cache->init(&cacheParams, &allocator, &compressor, &process);
    mesh->init(&meshParams);

    // Each triangle into every tile whose box, border included, its x-z bounds touch.
    const float tileWorld = cs * tileCells, border = cs * config.borderSize;
    std::vector<std::vector<int>> bins(static_cast<std::size_t>(tw) * th);
    for (int triangle = 0; triangle < geometry.triangleCount(); ++triangle)
    {
        float low[2] = {INFINITY, INFINITY}, high[2] = {-INFINITY, -INFINITY};
        for (int k = 0; k < 3; ++k)
        {
            const float* v = &geometry.vertices[geometry.triangles[triangle * 3 + k] * 3];
            low[0] = std::min(low[0], v[0] - geometry.bmin[0]), high[0] = std::max(high[0], v[0] - geometry.bmin[0]);
            low[1] = std::min(low[1], v[2] - geometry.bmin[2]), high[1] = std::max(high[1], v[2] - geometry.bmin[2]);
        }
        // Ceil minus one, not floor, so that a triangle that just touches a tile's border is
        // included. With tiles of 10 and a border of 1, a lowest x of 21 gives ceil(2) - 1 = 1, as
        // tile 1 reaches to 20 + 1. Floor would start at tile 2. The clamps keep the border from
        // leading outside the grid.
        const int x0 = std::max(0, static_cast<int>(std::ceil((low[0] - border) / tileWorld)) - 1);
        const int x1 = std::min(tw - 1, static_cast<int>(std::floor((high[0] + border) / tileWorld)));
        const int y0 = std::max(0, static_cast<int>(std::ceil((low[1] - border) / tileWorld)) - 1);
        const int y1 = std::min(th - 1, static_cast<int>(std::floor((high[1] + border) / tileWorld)));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                bins[static_cast<std::size_t>(y) * tw + x].push_back(triangle);
    }

    // Passing false turns off Recast's logging and timers, which would otherwise add to the
    // measured time.
    rcContext context(false);
    // Declared outside the loops so that their memory is reused from tile to tile.
    std::vector<int> triangles;
    std::vector<unsigned char> areas;
    for (int ty = 0; ty < th; ++ty)
    {
        for (int tx = 0; tx < tw; ++tx)
        {
            const std::vector<int>& bin = bins[static_cast<std::size_t>(ty) * tw + tx];
            // A tile no triangle touches has nothing to build and adds no layer to the cache.
            if (bin.empty())
                continue;
            float bmin[3], bmax[3];
            rcVcopy(bmin, config.bmin);
            rcVcopy(bmax, config.bmax);
            // Only x and z are narrowed to the tile and widened by the border. The height range
            // stays that of the whole level.
            bmin[0] = config.bmin[0] + tx * tileWorld - border;
            bmin[2] = config.bmin[2] + ty * tileWorld - border;
            bmax[0] = config.bmin[0] + (tx + 1) * tileWorld + border;
            bmax[2] = config.bmin[2] + (ty + 1) * tileWorld + border;
            triangles.clear();
            for (int triangle : bin)
                triangles.insert(triangles.end(), &geometry.triangles[triangle * 3], &geometry.triangles[triangle * 3 + 3]);
            const int count = static_cast<int>(bin.size());
            // Must be zeroed for each tile: rcMarkWalkableTriangles sets the walkable entries and
            // leaves the others untouched, so marks of the tile before would otherwise stay.
            areas.assign(bin.size(), 0);
            rcHeightfield* solid = rcAllocHeightfield();
            rcCreateHeightfield(&context, *solid, config.width, config.height, bmin, bmax, cs, ch);
            rcMarkWalkableTriangles(&context, config.walkableSlopeAngle, geometry.vertices.data(),
                                    geometry.vertexCount(), triangles.data(), count, areas.data());
            rcRasterizeTriangles(&context, geometry.vertices.data(), geometry.vertexCount(), triangles.data(),
                                 areas.data(), count, *solid, config.walkableClimb);
            // Each stage reads the one before it, which is freed as soon as it has been consumed,
            // so a tile's structures do not pile up. The erosion has to come before the layers are
            // cut, since these take over the areas as they are then.
            rcCompactHeightfield* compact = rcAllocCompactHeightfield();
            rcBuildCompactHeightfield(&context, config.walkableHeight, config.walkableClimb, *solid, *compact);
            rcFreeHeightField(solid);
            rcErodeWalkableArea(&context, config.walkableRadius, *compact);
            rcHeightfieldLayerSet* layers = rcAllocHeightfieldLayerSet();
            rcBuildHeightfieldLayers(&context, *compact, config.borderSize, config.walkableHeight, *layers);
            rcFreeCompactHeightfield(compact);
            // Layers above the limit are dropped, not reported.
            for (int index = 0; index < std::min(layers->nlayers, NavigationManager::MAX_LAYERS_PER_TILE); ++index)
            {
                const rcHeightfieldLayer& layer = layers->layers[index];
                dtTileCacheLayerHeader header = tileCacheLayerHeader(layer, tx, ty, index);
                unsigned char* data = nullptr;
                int size = 0;
                // Detour allocates data here. The free-data flag in the next call hands it to the
                // cache, so this loop does not release it.
                dtBuildTileCacheLayer(&compressor, &header, layer.heights, layer.areas, layer.cons, &data, &size);
                cache->addTile(data, size, DT_COMPRESSEDTILE_FREE_DATA, nullptr);
            }
            rcFreeHeightfieldLayerSet(layers);
            // Builds from all layers the cache holds at this column, so it has to wait until the
            // loop above has added the last one.
            cache->buildNavMeshTilesAt(tx, ty, mesh);
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    polygons = 0;
    // The cast to const picks the public getTile, as the non-const overload is private to
    // dtNavMesh. Slots without a header are unused and do not count.
    for (int index = 0; index < mesh->getMaxTiles(); ++index)
        if (const dtMeshTile* tile = static_cast<const dtNavMesh*>(mesh)->getTile(index); tile && tile->header)
            polygons += tile->header->polyCount;
    dtFreeTileCache(cache);
    dtFreeNavMesh(mesh);
    return seconds;
}

// The clock decides whose time is read: the whole process, all threads together, or just the
// calling thread. Only differences between two readings mean anything here.
double cpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}
}

int main()
{
    const NavigationGeometry geometry = generateLevel(720);
    // hardware_concurrency may return 0 when the count is unknown, which is taken as one core.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("navigation build: %d triangles, %d vertices, %d cores, load %.1f %.1f %.1f\n",
                geometry.triangleCount(), geometry.vertexCount(), cores, load[0], load[1], load[2]);
    // Odd, so that index RUNS / 2 = 3 of the seven sorted times is the true middle.
    constexpr int RUNS = 7;
    const NavigationManager defaults;
    // A start value far above any real time, so the first run replaces it. The fastest run is
    // kept, as other load can only lengthen a run.
    double plain = 1e9;
    int plainPolygons = 0;
    for (int run = 0; run < RUNS; ++run)
        plain = std::min(plain, plainSeconds(geometry, defaults, plainPolygons));
    std::printf("plain Recast and DetourTileCache loop, one thread: %7.3f s  (%d polygons)\n", plain, plainPolygons);
    // Each worker count bakes with one manager, as the editor does: its first build makes the threads, the
    // later ones reuse them.
    // The main thread's own CPU time in a build is what does not run on the workers (set-up, its share of the
    // sort, adding tiles, most of it while the workers build): over the one-worker CPU time, a bound of the serial
    // share that the machine's load does not change, unlike Amdahl's share from the speed-up.
    std::printf("workers   first    best  median  speed-up  CPU s/build  main-thread CPU  serial (Amdahl)  "
                "1-worker/plain\n");
    double single = 0.0;
    // One worker must come first, because its best time is the base of every later speed-up.
    for (int workers : {1, 2, 4, cores + 1})
    {
        NavigationManager manager;
        manager.workerCount = workers;
        std::vector<double> wall, cpu, own;
        NavigationBuildResult result;
        // Runs one build more than RUNS: the first one also makes the threads and is split off
        // below, which leaves seven.
        for (int run = 0; run <= RUNS; ++run)
        {
            // The CPU clocks are read outside the wall clock, so reading them does not count
            // towards the wall time. The process time includes the main thread's own.
            const double cpuStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
            const double ownStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            const auto start = std::chrono::steady_clock::now();
            result = manager.buildFromGeometry(geometry, {});
            wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            own.push_back(cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - ownStart);
            cpu.push_back(cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart);
        }
        // The first build is reported on its own and removed from all three lists, so that best
        // and medians cover only builds with the threads in place.
        const double first = wall[0];
        wall.erase(wall.begin());
        cpu.erase(cpu.begin());
        own.erase(own.begin());
        std::sort(own.begin(), own.end());
        std::vector<double> sorted = wall;
        std::sort(sorted.begin(), sorted.end());
        std::sort(cpu.begin(), cpu.end());
        const double best = sorted.front();
        if (workers == 1)
            single = best;
        // Amdahl's serial share from the speed-up on the cores the workers can use.
        const double speedUp = single / best;
        // Workers beyond the core count cannot add speed, so the formula uses the smaller number.
        // For 4 workers and a speed-up of 3.2 the serial share is (4 / 3.2 - 1) / 3, about 0.08.
        // With one core in use the divisor would be zero, so the share is set to 1.
        const int parallel = std::min(workers, cores);
        const double serial = parallel > 1 ? (parallel / speedUp - 1.0) / (parallel - 1) : 1.0;
        std::printf("%7d %7.3f %7.3f %7.3f %9.2f %12.3f %10.4f s %3.0f%% %16.3f", workers, first, best,
                    sorted[RUNS / 2], speedUp, cpu[RUNS / 2], own[RUNS / 2], 100.0 * own[RUNS / 2] / cpu[RUNS / 2],
                    serial);
        // Only the one-worker row compares fairly with the single-threaded loop. A value of 2
        // would mean that the engine took twice as long.
        if (workers == 1)
            std::printf(" %15.2f", best / plain);
        // The counts come from the last build of this worker count. They should match from row to
        // row, since the level and settings are the same.
        std::printf("   (%d x %d tiles, %d layers, %d navigation tiles, %d polygons%s)\n", result.tileColumns,
                    result.tileRows, result.layers, result.navMeshTiles, result.polygons,
                    result.succeeded ? "" : ", FAILED");
    }
    // Read again so that load which arose during the runs shows up next to the figure from the
    // start.
    getloadavg(load, 3);
    std::printf("load at the end %.1f %.1f %.1f\n", load[0], load[1], load[2]);
    return 0;
}

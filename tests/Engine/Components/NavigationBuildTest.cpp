#include "Engine/Components/NavMeshFile.h"
#include "Engine/Components/NavigationGeometry.h"
#include "Engine/Components/NavigationManager.h"
#include "Engine/Components/NavigationPlugins.h"

#include "Support/TempFolder.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <stdexcept>
#include <thread>
#include <iterator>
#include <map>
#include <mutex>
#include <ostream>
#include <tuple>
#include <vector>

namespace
{
void addQuad(NavigationGeometry& geometry, float x0, float z0, float x1, float z1, float y)
{
    const int base = geometry.vertexCount();
    geometry.vertices.insert(geometry.vertices.end(), {x0, y, z0, x1, y, z0, x1, y, z1, x0, y, z1});
    geometry.triangles.insert(geometry.triangles.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
}

// A closed box standing on the ground: walls agents walk around.
void addBlock(NavigationGeometry& geometry, float x0, float z0, float x1, float z1, float height)
{
    const int base = geometry.vertexCount();
    for (float y : {0.0f, height})
        geometry.vertices.insert(geometry.vertices.end(), {x0, y, z0, x1, y, z0, x1, y, z1, x0, y, z1});
    const int faces[][4] = {{4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    for (const auto& face : faces)
        geometry.triangles.insert(geometry.triangles.end(), {base + face[0], base + face[2], base + face[1],
                                                             base + face[0], base + face[3], base + face[2]});
}

// Ground of `columns` × `rows` tiles of 48 cells (at cell size 1) at `origin`, divided into 4 × 4 unit quads so
// (or `quad`) that tiles hold many triangles, with a few blocks on it.
NavigationGeometry level(int columns, int rows, float originX = 0.0f, float originZ = 0.0f, float quad = 4.0f)
{
    NavigationGeometry geometry;
    const float width = columns * 48.0f, depth = rows * 48.0f;
    for (float z = 0; z < depth; z += quad)
        for (float x = 0; x < width; x += quad)
            addQuad(geometry, originX + x, originZ + z, originX + x + quad, originZ + z + quad, 0.0f);
    for (float x = 20.0f; x + 12.0f < width; x += 40.0f)
        addBlock(geometry, originX + x, originZ + 10.0f, originX + x + 6.0f, originZ + depth - 10.0f, 5.0f);
    geometry.computeBounds();
    return geometry;
}

std::string readBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

template <typename Value> Value get(const std::string& bytes, std::size_t at)
{
    Value value;
    std::memcpy(&value, &bytes[at], sizeof value);
    return value;
}

// (column, row, layer, polygons) of every navigation tile.
std::vector<std::tuple<int, int, int, int>> meshTiles(const dtNavMesh& mesh)
{
    std::vector<std::tuple<int, int, int, int>> tiles;
    for (int index = 0; index < mesh.getMaxTiles(); ++index)
    {
        const dtMeshTile* tile = mesh.getTile(index);
        if (tile && tile->header)
            tiles.emplace_back(tile->header->x, tile->header->y, tile->header->layer, tile->header->polyCount);
    }
    std::sort(tiles.begin(), tiles.end());
    return tiles;
}
}

TEST(NavigationBuild, progressIsReportedAfterEveryTileRow)
{
    NavigationManager manager;
    std::vector<std::tuple<int, int, int>> reports;
    const NavigationBuildResult result = manager.buildFromGeometry(level(4, 3), [&](int percent, int total, int done)
                                                                   { reports.emplace_back(percent, total, done); });
    EXPECT_TRUE(result.succeeded) << result.error;
    EXPECT_EQ(result.tileColumns, 4);
    EXPECT_EQ(result.tileRows, 3);
    EXPECT_EQ(reports, (std::vector<std::tuple<int, int, int>>{{33, 12, 4}, {66, 12, 8}, {100, 12, 12}}));
    EXPECT_GE(result.navMeshTiles, 12) << "the ground of every tile, and the tops of the blocks";
    EXPECT_GT(result.polygons, 12);
    EXPECT_EQ(result.droppedLayers, 0);
    EXPECT_EQ(result.failedTiles, 0);
}

// The grid starts where the geometry does: a level far from the origin gets tiles over itself only.
TEST(NavigationBuild, theGridStartsAtTheGeometryNotAtTheOrigin)
{
    NavigationManager manager;
    const NavigationGeometry far = level(2, 1, 5000.0f, -3000.0f);
    const NavigationBuildResult result = manager.buildFromGeometry(far, {});
    ASSERT_TRUE(result.succeeded) << result.error;
    EXPECT_EQ(result.tileColumns, 2);
    EXPECT_EQ(result.tileRows, 1);
    ASSERT_NE(manager.navMesh, nullptr);
    const float* origin = manager.navMesh->getParams()->orig;
    EXPECT_EQ(std::vector<float>(origin, origin + 3), (std::vector<float>{5000.0f, 0.0f, -3000.0f}));
    EXPECT_EQ(std::memcmp(manager.tileCache->getParams()->orig, origin, sizeof(float) * 3), 0);
    // And a path query finds the ground there.
    const float centre[3] = {5040.0f, 0.0f, -2976.0f}, extents[3] = {2, 4, 2};
    dtQueryFilter filter;
    dtPolyRef polygon = 0;
    float nearest[3];
    ASSERT_TRUE(dtStatusSucceed(manager.navMeshQuery->findNearestPoly(centre, extents, &filter, &polygon, nearest)));
    EXPECT_NE(polygon, 0u);
}

TEST(NavigationBuild, anEmptyBuildWritesTheHeaderAloneAndLoadsAsAnEmptyMesh)
{
    TempFolder folder("navbuild");
    NavigationManager manager;
    std::vector<int> calls;
    const NavigationBuildResult result =
        manager.buildFromGeometry(NavigationGeometry(), [&](int percent, int, int) { calls.push_back(percent); });
    EXPECT_TRUE(result.succeeded) << result.error;
    EXPECT_TRUE(calls.empty()) << "no tile row, no progress";
    ASSERT_TRUE(manager.writeNavMeshFile(folder.path() + "Empty/Empty.navmesh"));
    const std::string bytes = readBytes(folder.path() + "Empty/Empty.navmesh");
    ASSERT_EQ(bytes.size(), 92u);
    EXPECT_EQ(bytes.substr(0, 12), std::string("TEST\x01\x00\x00\x00\x00\x00\x00\x00", 12));
    EXPECT_EQ(get<std::int32_t>(bytes, 84), 0) << "no tile columns or rows";
    EXPECT_EQ(get<std::int32_t>(bytes, 88), 128);

    NavigationManager loaded;
    std::string error;
    ASSERT_TRUE(loaded.readNavMeshFile(folder.path() + "Empty/Empty.navmesh", error)) << error;
    ASSERT_NE(loaded.navMesh, nullptr);
    EXPECT_TRUE(meshTiles(*loaded.navMesh).empty());
}

TEST(NavigationBuild, aBuiltLevelIsWrittenWithItsParametersAndReloadsToTheSameTiles)
{
    TempFolder folder("navbuild");
    NavigationManager manager;
    const NavigationBuildResult result = manager.buildFromGeometry(level(3, 2, -20.0f, 7.0f), {});
    ASSERT_TRUE(result.succeeded) << result.error;
    ASSERT_TRUE(manager.writeNavMeshFile(folder.path() + "Level.navmesh"));
    const std::string bytes = readBytes(folder.path() + "Level.navmesh");
    ASSERT_GT(bytes.size(), 92u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("TEST\x01\x00\x00\x00", 8));
    EXPECT_EQ(get<std::int32_t>(bytes, 8), result.layers);
    const struct
    {
        std::size_t offset;
        float value;
    } floats[] = {{12, -20.0f}, {16, 0.0f}, {20, 7.0f}, {24, 48.0f}, {28, 48.0f}, {40, -20.0f}, {44, 0.0f},
                  {48, 7.0f},   {52, 1.0f}, {56, 0.2f}, {68, 2.0f},  {72, 1.6f},  {76, 3.9f},   {80, 3.0f}};
    for (const auto& field : floats)
        EXPECT_EQ(get<float>(bytes, field.offset), field.value) << "offset " << field.offset;
    // 3 × 2 tiles × 4 layers = 24 cache tiles: 5 tile bits, so 32 mesh tiles of 2^17 polygons.
    const struct
    {
        std::size_t offset;
        std::int32_t value;
    } ints[] = {{32, 32}, {36, 1 << 17}, {60, 48}, {64, 48}, {84, 24}, {88, 128}};
    for (const auto& field : ints)
        EXPECT_EQ(get<std::int32_t>(bytes, field.offset), field.value) << "offset " << field.offset;
    // Every layer is a tile-cache layer whose cells are one FastLZ level 1 block.
    std::size_t at = 92;
    for (int tile = 0; tile < result.layers; ++tile)
    {
        ASSERT_LE(at + 8, bytes.size());
        EXPECT_NE(get<std::uint32_t>(bytes, at), 0u);
        const auto size = static_cast<std::size_t>(get<std::int32_t>(bytes, at + 4));
        EXPECT_EQ(bytes.substr(at + 8, 4), "RLTD");
        EXPECT_EQ(static_cast<unsigned char>(bytes[at + 8 + 56]) >> 5, 0);
        at += 8 + size;
    }
    EXPECT_EQ(at, bytes.size());

    NavigationManager loaded;
    std::string error;
    ASSERT_TRUE(loaded.readNavMeshFile(folder.path() + "Level.navmesh", error)) << error;
    ASSERT_NE(loaded.navMesh, nullptr);
    EXPECT_EQ(meshTiles(*loaded.navMesh), meshTiles(*manager.navMesh));
    EXPECT_EQ(meshTiles(*loaded.navMesh).size(), static_cast<std::size_t>(result.navMeshTiles));
}

// One worker or many, the tile cache ends up with the same layers.
TEST(NavigationBuild, theWorkerCountDoesNotChangeTheResult)
{
    const NavigationGeometry geometry = level(5, 3);
    NavigationManager single;
    single.workerCount = 1;
    ASSERT_TRUE(single.buildFromGeometry(geometry, {}).succeeded);
    NavigationManager many;
    many.workerCount = 16;
    ASSERT_TRUE(many.buildFromGeometry(geometry, {}).succeeded);
    EXPECT_EQ(meshTiles(*many.navMesh), meshTiles(*single.navMesh));
}

TEST(NavigationBuild, settingsThatCannotMakeAGridFailWithoutAMesh)
{
    const NavigationGeometry geometry = level(1, 1);
    const struct
    {
        const char* name;
        float NavigationManager::*setting;
        float value;
        const char* error;
    } cases[] = {
        {"zero cell size", &NavigationManager::cellSize, 0.0f, "the cell size and the cell height must be above 0"},
        {"negative cell height", &NavigationManager::cellHeight, -0.2f,
         "the cell size and the cell height must be above 0"},
        {"not a number", &NavigationManager::cellSize, NAN, "the cell size and the cell height must be above 0"},
        {"tiny cell size", &NavigationManager::cellSize, 1e-30f,
         "the setting \"Cell size\" (1e-30) must be from 0.001 to 1000"},
        {"too many tiles", &NavigationManager::cellSize, 0.001f,
         "the scene needs 1000000 tiles at this cell size; a larger cell size makes fewer"},
        {"radius not a number", &NavigationManager::walkableRadius, NAN,
         "the setting \"Walkable radius\" (nan) must be from 0 to 1000"},
        {"radius infinite", &NavigationManager::walkableRadius, INFINITY,
         "the setting \"Walkable radius\" (inf) must be from 0 to 1000"},
        {"huge radius", &NavigationManager::walkableRadius, 1e30f,
         "the setting \"Walkable radius\" (1e+30) must be from 0 to 1000"},
        {"radius wider than a tile's border", &NavigationManager::walkableRadius, 101.0f,
         "the walkable radius is 101 cells at this cell size, and a tile takes at most 100; a larger cell size or a "
         "smaller radius fits"},
        {"slope past upright", &NavigationManager::walkableSlopeAngle, 91.0f,
         "the setting \"Walkable slope angle\" (91) must be from 0 to 90"},
        {"negative region area", &NavigationManager::minRegionArea, -1.0f,
         "the setting \"Min region area\" (-1) must be from 0 to 10000"},
    };
    for (const auto& item : cases)
    {
        NavigationManager manager;
        manager.*item.setting = item.value;
        const NavigationBuildResult result = manager.buildFromGeometry(geometry, {});
        EXPECT_FALSE(result.succeeded) << item.name;
        EXPECT_EQ(result.error, item.error) << item.name;
        EXPECT_EQ(manager.navMesh, nullptr) << item.name;
    }
    // A radius of 100 cells still fits; geometry that is not finite cannot be built at all.
    NavigationManager widest;
    widest.walkableRadius = 100.0f;
    EXPECT_TRUE(widest.buildFromGeometry(geometry, {}).error.find("walkable radius") == std::string::npos);
    // The workers look at a large level's coordinates in slices: the first, a middle and the last one count.
    NavigationManager manager;
    manager.workerCount = 16;
    const NavigationGeometry large = level(8, 8, 0.0f, 0.0f, 1.0f);
    ASSERT_GT(large.vertices.size(), 16u * 65536u) << "many slices";
    for (const auto& [geometryName, source] :
         {std::pair<const char*, const NavigationGeometry*>{"small", &geometry}, {"large", &large}})
    {
        for (const std::size_t at : {std::size_t(4), source->vertices.size() / 2 + 1, source->vertices.size() - 1})
        {
            for (const float value : {NAN, INFINITY})
            {
                NavigationGeometry broken = *source;
                broken.vertices[at] = value;
                broken.computeBounds();
                const NavigationBuildResult result = manager.buildFromGeometry(broken, {});
                EXPECT_FALSE(result.succeeded) << geometryName << " " << at;
                EXPECT_EQ(result.error, "the scene's navigation geometry has a coordinate that is not a finite number")
                    << geometryName << " " << at;
                EXPECT_EQ(manager.navMesh, nullptr);
            }
        }
    }
}

// A tile cache too small for the layers reports the ones it refused instead of dropping them unseen.
TEST(NavigationBuild, layersBeyondTheCapacityAreReported)
{
    // Floors stacked 3 units apart (more than the agent's height) make one layer each in every tile: twelve
    // floors over one tile need twelve slots where the cache keeps four per tile.
    NavigationGeometry geometry;
    for (int floor = 0; floor < 12; ++floor)
        addQuad(geometry, 0.0f, 0.0f, 40.0f, 40.0f, floor * 3.0f);
    geometry.computeBounds();
    NavigationManager manager;
    const NavigationBuildResult result = manager.buildFromGeometry(geometry, {});
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.layers, 4);
    EXPECT_EQ(result.droppedLayers, 8);
    EXPECT_EQ(result.error, "8 tile layers found no room in the tile cache (capacity 4)");
    ASSERT_NE(manager.navMesh, nullptr) << "what fitted is kept";
    EXPECT_EQ(meshTiles(*manager.navMesh).size(), 4u);
}

// Recast may find more layers in a tile than a tile keeps: the ones left out make the build a failure that says
// how many, instead of a success with floors missing.
TEST(NavigationBuild, layersBeyondWhatATileHoldsAreCountedAndReported)
{
    // Forty floors 3 units apart over the first tile, plain ground over eleven more: the cache has room for 48
    // layers, so only the tile's own limit of 32 leaves any out.
    NavigationGeometry geometry;
    for (int floor = 0; floor < 40; ++floor)
        addQuad(geometry, 0.0f, 0.0f, 40.0f, 40.0f, floor * 3.0f);
    addQuad(geometry, 48.0f, 0.0f, 576.0f, 40.0f, 0.0f);
    geometry.computeBounds();
    NavigationManager manager;
    const NavigationBuildResult result = manager.buildFromGeometry(geometry, {});
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.tileColumns, 12);
    EXPECT_EQ(result.excessLayers, 8);
    EXPECT_EQ(result.droppedLayers, 0);
    EXPECT_EQ(result.layers, 32 + 11);
    EXPECT_EQ(result.error, "8 tile layers beyond the 32 one tile holds were left out (first in tile 0, 0)");
    ASSERT_NE(manager.navMesh, nullptr) << "what fitted is kept";
}

// The tile cache takes the layers in tile order whatever the workers' order, so an unchanged scene bakes to the
// same file byte for byte.
TEST(NavigationBuild, twoBuildsOfTheSameGeometryWriteTheSameBytes)
{
    const NavigationGeometry geometry = level(6, 4);
    TempFolder folder("orvik-navigation-bytes");
    std::vector<std::string> files;
    for (int build = 0; build < 3; ++build)
    {
        NavigationManager manager;
        manager.workerCount = 16;
        ASSERT_TRUE(manager.buildFromGeometry(geometry, {}).succeeded);
        const std::string path = folder.path() + std::to_string(build) + ".navmesh";
        ASSERT_TRUE(manager.writeNavMeshFile(path));
        files.push_back(readBytes(path));
    }
    ASSERT_GT(files[0].size(), 92u);
    EXPECT_TRUE(files[1] == files[0]) << "the second build differs";
    EXPECT_TRUE(files[2] == files[0]) << "the third build differs";
}

// Floors over floors make layers joined by portals, whose cells the layer builder raises to the next floor: such
// a level's file passes the reader's cell checks.
TEST(NavigationBuild, aLevelOfBridgesAndRampsReloadsThroughTheCellChecks)
{
    NavigationGeometry geometry = level(3, 2);
    for (float z : {20.0f, 60.0f})
    {
        // A bridge 4 units up across the whole level, with ramps down to the ground at both ends.
        addQuad(geometry, 20.0f, z, 124.0f, z + 8.0f, 4.0f);
        for (float x : {0.0f, 124.0f})
        {
            const int base = geometry.vertexCount();
            const float low = x == 0.0f ? 0.0f : 4.0f, high = x == 0.0f ? 4.0f : 0.0f;
            geometry.vertices.insert(geometry.vertices.end(),
                                     {x, low, z, x + 20.0f, high, z, x + 20.0f, high, z + 8.0f, x, low, z + 8.0f});
            geometry.triangles.insert(geometry.triangles.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
        }
    }
    geometry.computeBounds();
    NavigationManager manager;
    const NavigationBuildResult result = manager.buildFromGeometry(geometry, {});
    ASSERT_TRUE(result.succeeded) << result.error;
    EXPECT_GT(result.layers, result.tileColumns * result.tileRows) << "the bridges make layers of their own";
    TempFolder folder("orvik-navigation-bridges");
    ASSERT_TRUE(manager.writeNavMeshFile(folder.path() + "Bridges.navmesh"));
    NavigationManager loaded;
    std::string error;
    ASSERT_TRUE(loaded.readNavMeshFile(folder.path() + "Bridges.navmesh", error)) << error;
    EXPECT_EQ(meshTiles(*loaded.navMesh), meshTiles(*manager.navMesh));
}

namespace
{
// A town of `cells` × `cells` unit quads on rolling ground, with walls, pillars and a bridge with ramps: holes,
// regions, contours and layers over layers in every tile.
NavigationGeometry town(int cells)
{
    NavigationGeometry geometry;
    const auto height = [](float x, float z) { return 2.0f * std::sin(x * 0.05f) * std::cos(z * 0.04f); };
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
            geometry.vertices.insert(geometry.vertices.end(), {float(x), height(float(x), float(z)), float(z)});
    for (int z = 0; z < cells; ++z)
    {
        for (int x = 0; x < cells; ++x)
        {
            const int a = z * (cells + 1) + x, b = a + 1, c = a + cells + 1, d = c + 1;
            geometry.triangles.insert(geometry.triangles.end(), {a, c, b, b, c, d});
        }
    }
    for (int wall = 30; wall + 10 < cells; wall += 60)
        addBlock(geometry, float(wall), 10.0f, float(wall) + 2.0f, float(cells - 10), 6.0f);
    for (int z = 6; z + 6 < cells; z += 12)
        for (int x = 6; x + 6 < cells; x += 12)
            if (x % 60 < 24 || x % 60 > 36)
                addBlock(geometry, float(x), float(z), float(x) + 1.5f, float(z) + 1.5f, 6.0f);
    addQuad(geometry, 20.0f, 40.0f, float(cells - 20), 48.0f, 7.0f);
    geometry.computeBounds();
    return geometry;
}

std::uint64_t fnv1a(const std::string& bytes)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char byte : bytes)
        hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ull;
    return hash;
}

// What a build made: its counts, the vertices of its navigation tiles, and its file's size and digest.
struct Baked
{
    int layers, navMeshTiles, polygons, vertices;
    std::size_t fileSize;
    std::uint64_t fileDigest;
    bool operator==(const Baked& other) const
    {
        return std::tie(layers, navMeshTiles, polygons, vertices, fileSize, fileDigest) ==
               std::tie(other.layers, other.navMeshTiles, other.polygons, other.vertices, other.fileSize,
                        other.fileDigest);
    }
};

std::ostream& operator<<(std::ostream& out, const Baked& baked)
{
    return out << "{" << baked.layers << ", " << baked.navMeshTiles << ", " << baked.polygons << ", "
               << baked.vertices << ", " << baked.fileSize << "u, 0x" << std::hex << baked.fileDigest << std::dec
               << "ull}";
}

Baked bake(NavigationManager& manager, const NavigationGeometry& geometry, const std::string& path)
{
    const NavigationBuildResult result = manager.buildFromGeometry(geometry, {});
    EXPECT_TRUE(result.succeeded) << result.error;
    Baked baked{result.layers, result.navMeshTiles, result.polygons, 0, 0, 0};
    if (!manager.navMesh)
        return baked;
    const dtNavMesh& mesh = *manager.navMesh;
    for (int index = 0; index < mesh.getMaxTiles(); ++index)
        if (const dtMeshTile* tile = mesh.getTile(index); tile && tile->header)
            baked.vertices += tile->header->vertCount;
    EXPECT_TRUE(manager.writeNavMeshFile(path));
    const std::string bytes = readBytes(path);
    baked.fileSize = bytes.size();
    baked.fileDigest = fnv1a(bytes);
    return baked;
}
}

// The file, tiles, polygons and vertices of a town are what the build made before its workers were kept from one
// build to the next, at any number of workers, and again when the same manager builds it once more.
TEST(NavigationBuild, aTownBakesToTheSavedResultAtAnyNumberOfWorkers)
{
    const NavigationGeometry geometry = town(200);
    const Baked saved{29, 29, 848, 1139, 38207u, 0xfc77b485a6a95f4ull};
    TempFolder folder("orvik-navigation-town");
    for (const int workers : {1, 2, 16})
    {
        NavigationManager manager;
        manager.workerCount = workers;
        for (int build = 0; build < 2; ++build)
            EXPECT_EQ(bake(manager, geometry, folder.path() + "Town.navmesh"), saved)
                << workers << " workers, build " << build + 1;
    }
}

// A manager that bakes again keeps its workers, their heightfields and scratch memory: each bake, with another
// number of workers or a radius that widens the tiles' border (and so the heightfield), is what a fresh manager
// bakes with the same settings.
TEST(NavigationBuild, aManagerBakesAgainAsAFreshOneDoes)
{
    const NavigationGeometry geometry = town(150);
    TempFolder folder("orvik-navigation-again");
    NavigationManager kept;
    const struct
    {
        int workers;
        float radius;
    } steps[] = {{16, 1.6f}, {2, 1.6f}, {16, 3.0f}, {1, 0.5f}, {3, 1.6f}, {16, 1.6f}};
    for (const auto& step : steps)
    {
        kept.workerCount = step.workers;
        kept.walkableRadius = step.radius;
        NavigationManager fresh;
        fresh.workerCount = 1;
        fresh.walkableRadius = step.radius;
        const Baked expected = bake(fresh, geometry, folder.path() + "Fresh.navmesh");
        EXPECT_EQ(bake(kept, geometry, folder.path() + "Kept.navmesh"), expected)
            << step.workers << " workers, radius " << step.radius;
    }
}

// A progress call that throws leaves the build at once: the workers stop, what they made and was not added is
// freed (the memory checker sees a leak otherwise), and the same manager bakes again as before.
TEST(NavigationBuild, aProgressCallThatThrowsStopsTheBuildAndTheManagerBakesAgain)
{
    const NavigationGeometry geometry = town(200);
    TempFolder folder("orvik-navigation-throw");
    for (const int workers : {1, 16})
    {
        NavigationManager manager;
        manager.workerCount = workers;
        int rows = 0;
        EXPECT_THROW(manager.buildFromGeometry(geometry,
                                               [&](int, int, int)
                                               {
                                                   if (++rows == 2)
                                                       throw std::runtime_error("stop");
                                               }),
                     std::runtime_error);
        EXPECT_EQ(rows, 2) << workers << " workers";
        EXPECT_EQ(bake(manager, geometry, folder.path() + "Town.navmesh"),
                  (Baked{29, 29, 848, 1139, 38207u, 0xfc77b485a6a95f4ull}))
            << workers << " workers";
    }
}

namespace
{
// Runs `work` on a thread of its own and fails the test, ending the program, when it has not returned in time:
// a pool that never wakes its threads or never returns must not hang the suite.
void within(int seconds, const std::function<void()>& work, const char* what)
{
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread runner(
        [&]
        {
            work();
            done.set_value();
        });
    if (finished.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready)
    {
        ADD_FAILURE() << what << " did not finish within " << seconds << " s";
        std::fprintf(stderr, "%s did not finish within %d s\n", what, seconds);
        std::abort();
    }
    runner.join();
}
}

// The pool makes threads once: a later batch of as many or fewer workers runs on the same threads, each worker
// number on the thread it had; every task runs once; a cancelled batch leaves out the tasks not yet taken.
TEST(NavigationWorkers, laterBatchesRunOnTheThreadsOfTheFirst)
{
    within(
        60,
        [&]
        {
            NavigationWorkers pool;
            std::mutex lock;
            std::map<int, std::thread::id> first, second;
            std::vector<std::atomic<int>> runs(40);
            const auto record = [&](std::map<int, std::thread::id>& threads, int index, int worker)
            {
                ++runs[static_cast<std::size_t>(index)];
                std::lock_guard<std::mutex> guard(lock);
                const auto [at, added] = threads.emplace(worker, std::this_thread::get_id());
                EXPECT_EQ(at->second, std::this_thread::get_id()) << "worker " << worker << " changed threads";
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            };
            pool.begin(4, 40, [&](int index, int worker) { record(first, index, worker); });
            pool.finish();
            EXPECT_EQ(pool.threadCount(), 4);
            pool.begin(2, 40, [&](int index, int worker) { record(second, index, worker); });
            pool.finish();
            EXPECT_EQ(pool.threadCount(), 4) << "no thread was made for the second batch";
            for (std::size_t index = 0; index < runs.size(); ++index)
                EXPECT_EQ(runs[index], 2) << "task " << index;
            for (const auto& [worker, thread] : second)
            {
                EXPECT_LT(worker, 2);
                EXPECT_EQ(thread, first[worker]) << "worker " << worker;
            }
            for (const auto& [worker, thread] : first)
                EXPECT_NE(thread, std::this_thread::get_id()) << "the caller only starts a batch";

            std::atomic<int> ran{0};
            pool.begin(2, 1000,
                       [&](int index, int)
                       {
                           ++ran;
                           if (index == 0)
                               pool.cancel();
                           else
                               std::this_thread::sleep_for(std::chrono::milliseconds(1));
                       });
            pool.finish();
            EXPECT_GE(ran, 1);
            EXPECT_LT(ran, 1000) << "the tasks after the cancel were left out";

            for (int round = 0; round < 50; ++round)
            {
                std::vector<std::atomic<int>> each(37);
                pool.forEach(round % 6 + 1, 37, [&](int index) { ++each[static_cast<std::size_t>(index)]; });
                for (std::size_t index = 0; index < each.size(); ++index)
                    ASSERT_EQ(each[index], 1) << "round " << round << ", index " << index;
            }
            EXPECT_EQ(pool.threadCount(), 5) << "forEach of six runs five on the pool and one on the caller";
            // A pool destroyed with a batch it did not finish waits for it first.
            pool.begin(3, 3, [&](int, int) { std::this_thread::sleep_for(std::chrono::milliseconds(20)), ++ran; });
        },
        "the pool's batches");
}

// Every tile gets exactly the triangles that touch its box, border included, in input order, whatever the number
// of threads that sort them out.
TEST(NavigationGeometry, eachTileGetsTheTrianglesThatTouchItsBoxInInputOrder)
{
    const NavigationGeometry geometry = level(4, 3, -10.0f, 25.0f, 1.0f); // enough triangles for seven slices
    const float origin[2] = {geometry.bmin[0], geometry.bmin[2]};
    const float tile = 48.0f, border = 5.0f;
    TileTriangles one, many;
    one.build(geometry, origin, tile, border, 4, 3, 1);
    // The slices run backwards, one after another: the lists must not depend on which slice runs first.
    std::vector<int> ran;
    many.build(geometry, origin, tile, border, 4, 3, 7,
               [&](int count, const std::function<void(int)>& task)
               {
                   for (int slice = count - 1; slice >= 0; --slice)
                       task(slice), ran.push_back(slice);
               });
    EXPECT_EQ(ran, (std::vector<int>{6, 5, 4, 3, 2, 1, 0, 6, 5, 4, 3, 2, 1, 0, 6, 5, 4, 3, 2, 1, 0}))
        << "the vertices' ranges, the counts, then the lists";
    std::size_t total = 0;
    for (int y = 0; y < 3; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            const float boxMin[2] = {origin[0] + x * tile - border, origin[1] + y * tile - border};
            const float boxMax[2] = {origin[0] + (x + 1) * tile + border, origin[1] + (y + 1) * tile + border};
            std::vector<int> expected;
            for (int t = 0; t < geometry.triangleCount(); ++t)
            {
                float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
                for (int k = 0; k < 3; ++k)
                {
                    const float* v = &geometry.vertices[static_cast<std::size_t>(geometry.triangles[t * 3 + k]) * 3];
                    minX = std::min(minX, v[0]), maxX = std::max(maxX, v[0]);
                    minZ = std::min(minZ, v[2]), maxZ = std::max(maxZ, v[2]);
                }
                if (!(minX > boxMax[0] || maxX < boxMin[0] || minZ > boxMax[1] || maxZ < boxMin[1]))
                    expected.push_back(t);
            }
            std::vector<int> fromOne, fromMany;
            one.gather(x, y, fromOne);
            many.gather(x, y, fromMany);
            EXPECT_EQ(fromOne, expected) << x << ", " << y;
            EXPECT_EQ(fromMany, expected) << x << ", " << y;
            total += expected.size();
        }
    }
    EXPECT_EQ(one.entries(), total);
    EXPECT_GT(total, static_cast<std::size_t>(geometry.triangleCount())) << "triangles on borders are in two tiles";
}

TEST(NavigationGeometry, boundsAreThoseOfTheVerticesOrTheOriginWithoutAny)
{
    NavigationGeometry geometry;
    geometry.computeBounds();
    EXPECT_EQ(std::vector<float>(geometry.bmin, geometry.bmin + 3), (std::vector<float>{0, 0, 0}));
    addQuad(geometry, 10.0f, 20.0f, 30.0f, 40.0f, 5.0f);
    geometry.computeBounds();
    EXPECT_EQ(std::vector<float>(geometry.bmin, geometry.bmin + 3), (std::vector<float>{10, 5, 20}));
    EXPECT_EQ(std::vector<float>(geometry.bmax, geometry.bmax + 3), (std::vector<float>{30, 5, 40}));
}

namespace
{
size_t poolCount(const rcHeightfield& solid)
{
    size_t count = 0;
    for (const rcSpanPool* pool = solid.pools; pool; pool = pool->next)
        ++count;
    return count;
}

// Fills every column with one span more than the last, so a tile takes several pools.
void fillColumns(rcContext& context, rcHeightfield& solid)
{
    for (int z = 0; z < solid.height; ++z)
        for (int x = 0; x < solid.width; ++x)
            for (int span = 0; span < 4; ++span)
                ASSERT_TRUE(rcAddSpan(&context, solid, x, z, static_cast<unsigned short>(span * 4),
                                      static_cast<unsigned short>(span * 4 + 2), RC_WALKABLE_AREA, 1));
}
}

// A worker's heightfield goes from tile to tile and from one grid size to another: the spans of the last tile come
// back each time, so its pools stay as many as the largest tile needed.
TEST(NavigationBuild, aWorkspaceHeightfieldReusesItsSpansAcrossTilesAndGridSizes)
{
    rcContext context(false);
    TileWorkspace workspace(1024);
    const float bmin[3] = {0, 0, 0};
    const float bmax[3] = {10, 10, 10};
    ASSERT_TRUE(workspace.resetHeightfield(&context, 64, 64, bmin, bmax, 0.3f, 0.2f));
    fillColumns(context, *workspace.solid);
    const size_t pools = poolCount(*workspace.solid);
    ASSERT_GT(pools, 1u);
    for (int round = 0; round < 4; ++round)
    {
        const int side = round % 2 ? 64 : 48;
        ASSERT_TRUE(workspace.resetHeightfield(&context, side, side, bmin, bmax, 0.3f, 0.2f));
        EXPECT_EQ(workspace.solid->width, side);
        fillColumns(context, *workspace.solid);
        EXPECT_EQ(poolCount(*workspace.solid), pools) << "round " << round << ", grid " << side;
    }
}

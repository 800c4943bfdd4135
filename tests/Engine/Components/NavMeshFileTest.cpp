#include "Engine/Components/NavMeshFile.h"
#include "Engine/Components/NavigationManager.h"
#include "Engine/Components/NavigationPlugins.h"

#include "Support/TempFolder.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace
{
constexpr int CELLS = 48;

// A manager holding a tile cache and mesh of `columns` flat, walkable tiles built from hand-made layers.
void buildFlatTiles(NavigationManager& manager, int columns)
{
    dtTileCacheParams cache{};
    cache.cs = 1.0f;
    cache.ch = 0.2f;
    cache.width = CELLS;
    cache.height = CELLS;
    cache.walkableHeight = 2.0f;
    cache.walkableRadius = 1.6f;
    cache.walkableClimb = 3.9f;
    cache.maxSimplificationError = 3.0f;
    cache.maxTiles = columns * 4;
    cache.maxObstacles = 128;
    manager.tileCache = dtAllocTileCache();
    ASSERT_TRUE(dtStatusSucceed(manager.tileCache->init(&cache, manager.allocator, manager.compressor,
                                                        manager.meshProcess)));
    dtNavMeshParams mesh{};
    mesh.tileWidth = mesh.tileHeight = CELLS;
    mesh.maxTiles = 16;
    mesh.maxPolys = 1 << 18;
    manager.navMesh = dtAllocNavMesh();
    ASSERT_TRUE(dtStatusSucceed(manager.navMesh->init(&mesh)));

    for (int column = 0; column < columns; ++column)
    {
        dtTileCacheLayerHeader header{};
        header.magic = DT_TILECACHE_MAGIC;
        header.version = DT_TILECACHE_VERSION;
        header.tx = column;
        header.bmin[0] = column * CELLS;
        header.bmax[0] = (column + 1) * CELLS;
        header.bmax[1] = 1.0f;
        header.bmax[2] = CELLS;
        header.width = header.height = CELLS;
        header.maxx = header.maxy = CELLS - 1;
        std::vector<unsigned char> heights(CELLS * CELLS, 0), areas(CELLS * CELLS, DT_TILECACHE_WALKABLE_AREA),
            cons(CELLS * CELLS, 0);
        for (int y = 0; y < CELLS; ++y)
        {
            for (int x = 0; x < CELLS; ++x)
            {
                unsigned char& c = cons[y * CELLS + x];
                c |= x > 0 ? 1 : 0;
                c |= y < CELLS - 1 ? 2 : 0;
                c |= x < CELLS - 1 ? 4 : 0;
                c |= y > 0 ? 8 : 0;
            }
        }
        unsigned char* data = nullptr;
        int size = 0;
        ASSERT_TRUE(dtStatusSucceed(dtBuildTileCacheLayer(manager.compressor, &header, heights.data(), areas.data(),
                                                          cons.data(), &data, &size)));
        dtCompressedTileRef reference = 0;
        ASSERT_TRUE(dtStatusSucceed(manager.tileCache->addTile(data, size, DT_COMPRESSEDTILE_FREE_DATA, &reference)));
        ASSERT_TRUE(dtStatusSucceed(manager.tileCache->buildNavMeshTile(reference, manager.navMesh)));
    }
}

int meshTiles(const dtNavMesh* mesh)
{
    int count = 0;
    for (int index = 0; index < mesh->getMaxTiles(); ++index)
    {
        const dtMeshTile* tile = mesh->getTile(index);
        count += tile && tile->header && tile->header->polyCount > 0 ? 1 : 0;
    }
    return count;
}

std::string readBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}
}

TEST(NavMeshFile, aWrittenFileReadsBackWithTheSameTilesAndParameters)
{
    TempFolder folder("navmesh");
    NavigationManager written;
    buildFlatTiles(written, 2);
    written.setScenePath(folder.path() + "Levels/Town.scene");
    const std::string path = written.navMeshFilePath();
    EXPECT_EQ(path, folder.path() + "Levels/Town/Town.navmesh");
    folder.writeFile("Levels/Town.scene", "");
    ASSERT_TRUE(written.writeNavMeshFile(path));

    const std::string bytes = readBytes(path);
    ASSERT_GE(bytes.size(), NavMeshFile::HEADER_SIZE);
    EXPECT_EQ(bytes.substr(0, 8), std::string("TEST\x01\x00\x00\x00", 8));
    EXPECT_EQ(bytes.substr(8, 4), std::string("\x02\x00\x00\x00", 4)) << "two tiles";

    NavigationManager read;
    read.setScenePath(written.scenePath);
    read.loadNavMesh();
    ASSERT_NE(read.navMesh, nullptr);
    ASSERT_NE(read.tileCache, nullptr);
    EXPECT_EQ(meshTiles(read.navMesh), 2);
    EXPECT_EQ(std::memcmp(read.tileCache->getParams(), written.tileCache->getParams(), sizeof(dtTileCacheParams)), 0);
    EXPECT_EQ(std::memcmp(read.navMesh->getParams(), written.navMesh->getParams(), sizeof(dtNavMeshParams)), 0);
    // The same layers, byte for byte: writing the loaded mesh again gives the same file.
    ASSERT_TRUE(read.writeNavMeshFile(folder.path() + "Again/Town.navmesh"));
    EXPECT_EQ(readBytes(folder.path() + "Again/Town.navmesh"), bytes);
}

TEST(NavMeshFile, aDamagedFileIsAnErrorAndLeavesNoNavigationMesh)
{
    TempFolder folder("navmesh");
    NavigationManager written;
    buildFlatTiles(written, 2);
    ASSERT_TRUE(written.writeNavMeshFile(folder.path() + "good.navmesh"));
    const std::string good = readBytes(folder.path() + "good.navmesh");

    std::string hugeCount = good;
    hugeCount[8] = '\xff', hugeCount[9] = '\xff', hugeCount[10] = '\xff', hugeCount[11] = '\x7f';
    std::string hugeTile = good;
    hugeTile[NavMeshFile::HEADER_SIZE + 4] = '\xff', hugeTile[NavMeshFile::HEADER_SIZE + 7] = '\x7f';
    std::string flipped = good;
    flipped[good.size() - 3] ^= 0x5a; // inside the last layer's compressed bytes
    std::string badLayer = good;
    badLayer[NavMeshFile::HEADER_SIZE + 8] ^= 0x01; // the first layer's magic
    std::string hugeMesh = good;
    hugeMesh[32] = '\xff', hugeMesh[33] = '\xff', hugeMesh[34] = '\xff', hugeMesh[35] = '\x7f';
    const struct
    {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "the header is cut short"},
        {"short header", good.substr(0, 91), "the header is cut short"},
        {"wrong magic", "XEST" + good.substr(4), "it is not a navigation mesh file"},
        {"wrong version", good.substr(0, 4) + std::string("\x02\x00\x00\x00", 4) + good.substr(8), "unknown version 2"},
        {"cut in a tile", good.substr(0, good.size() - 10), "tile 1 is cut short or damaged"},
        {"missing tile", good.substr(0, good.size() - (good.size() - NavMeshFile::HEADER_SIZE) / 2),
         "tile 1 of 2 is missing"},
        {"huge tile count", hugeCount, "the tile count 2147483647 is out of range"},
        {"huge tile size", hugeTile, "tile 0 is cut short or damaged"},
        {"huge mesh", hugeMesh, "a mesh limit is out of range"},
        {"damaged layer", flipped, "tile 1 is damaged"},
        {"not a layer", badLayer, "tile 0 is not a tile layer or its place is taken"},
    };
    for (const auto& item : cases)
    {
        NavigationManager manager;
        std::string error;
        EXPECT_FALSE(manager.readNavMeshBuffer(reinterpret_cast<const unsigned char*>(item.bytes.data()),
                                               item.bytes.size(), error))
            << item.name;
        EXPECT_EQ(error, item.reason) << item.name;
        EXPECT_EQ(manager.navMesh, nullptr) << item.name;
        EXPECT_EQ(manager.tileCache, nullptr) << item.name;
    }
}

TEST(NavMeshFile, withoutAFileNothingIsLoadedAndTheOldMeshIsFreed)
{
    TempFolder folder("navmesh");
    NavigationManager manager;
    buildFlatTiles(manager, 1);
    manager.setScenePath(folder.path() + "Empty.scene");
    manager.loadNavMesh();
    EXPECT_EQ(manager.navMesh, nullptr);
    EXPECT_NE(manager.tileCache, nullptr) << "the previous tile cache stays";
    NavigationManager fresh;
    fresh.loadNavMesh(); // no scene path at all
    EXPECT_EQ(fresh.navMesh, nullptr);
}

/*
 * Builds small navigation meshes by hand, writes them to files and checks that they read back
 * unchanged, and that a damaged file is refused with an exact reason and leaves the manager
 * without a mesh. Most tests start from one good file, change a few bytes at known offsets or
 * repack a tile's cells, and pass the result to a fresh `NavigationManager`. The offsets follow
 * the file's layout: a file header, then for each tile a short tile header and Detour's layer,
 * which is a layer header and a compressed block of cells. The last tests of loading go through
 * the scene path, from disk and from the packed archive.
 */
#include "Engine/Components/NavMeshFile.h"
#include "Engine/Components/NavigationManager.h"
#include "Engine/Components/NavigationPlugins.h"
#include "Engine/Services/Engine.h"
#include "Libraries/FastLZ/FastLZ.h"

#include "Support/TempFolder.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

namespace
{
// Cells along each side of a tile. With a cell size of 1 it is the tile's width in world units
// too, which is why the code uses it for both. The damage tables further down are written for 48.
constexpr int CELLS = 48;

// A manager holding a tile cache and mesh of `columns` flat, walkable tiles built from hand-made layers.
void buildFlatTiles(NavigationManager& manager, int columns)
{
    // Zeroed first, so the origin is 0, 0, 0 and the whole struct can be compared by memory later.
    dtTileCacheParams cache{};
    cache.cs = 1.0f;
    cache.ch = 0.2f;
    cache.width = CELLS;
    cache.height = CELLS;
    cache.walkableHeight = 2.0f;
    cache.walkableRadius = 1.6f;
    // Climb over cell height is 3.9 / 0.2 = 19.5, so a step is 19 whole cells; the tests of
    // damaged cells depend on that limit.
    cache.walkableClimb = 3.9f;
    cache.maxSimplificationError = 3.0f;
    cache.maxTiles = columns * 4;
    cache.maxObstacles = 128;
    // The cache works with the manager's own allocator, compressor and mesh process, and keeps
    // pointers to them, so it must not outlive the manager.
    manager.tileCache = dtAllocTileCache();
    // A failed ASSERT leaves only this helper, which is why it returns nothing; the calling test
    // goes on with whatever was built so far.
    ASSERT_TRUE(
        dtStatusSucceed(manager.tileCache->init(&cache, manager.allocator, manager.compressor, manager.meshProcess)));
    dtNavMeshParams mesh{};
    // Must equal cell size times grid width, 1.0 * 48, because the reader refuses a file in which
    // the two disagree.
    mesh.tileWidth = mesh.tileHeight = CELLS;
    mesh.maxTiles = 16;
    // 16 tiles take 4 bits and this takes 18. In Detour's 32-bit references that leaves 10 bits
    // for the salt, the fewest its `init` accepts, so raising either limit would make it fail.
    mesh.maxPolys = 1 << 18;
    manager.navMesh = dtAllocNavMesh();
    ASSERT_TRUE(dtStatusSucceed(manager.navMesh->init(&mesh)));

    for (int column = 0; column < columns; ++column)
    {
        // Fields not set below stay zero: the tile row, the layer number, the lower height bound,
        // the height range and the start of the usable area.
        dtTileCacheLayerHeader header{};
        header.magic = DT_TILECACHE_MAGIC;
        header.version = DT_TILECACHE_VERSION;
        header.tx = column;
        // Tiles lie side by side along x: column 0 covers 0 to 48 and column 1 covers 48 to 96.
        header.bmin[0] = column * CELLS;
        header.bmax[0] = (column + 1) * CELLS;
        header.bmax[1] = 1.0f;
        header.bmax[2] = CELLS;
        header.width = header.height = CELLS;
        // The last usable cell, counted inclusively, so it is 47 and not 48.
        header.maxx = header.maxy = CELLS - 1;
        std::vector<unsigned char> heights(CELLS * CELLS, 0), areas(CELLS * CELLS, DT_TILECACHE_WALKABLE_AREA),
            cons(CELLS * CELLS, 0);
        for (int y = 0; y < CELLS; ++y)
        {
            for (int x = 0; x < CELLS; ++x)
            {
                // The low four bits say which neighbours can be reached: 1 for x - 1, 2 for y + 1,
                // 4 for x + 1 and 8 for y - 1. A cell inside the grid gets 15, the corner 0, 0
                // gets 2 + 4 = 6. No bit may point off the grid, and the high four bits, the
                // portals to other tiles, stay clear.
                unsigned char& c = cons[y * CELLS + x];
                c |= x > 0 ? 1 : 0;
                c |= y < CELLS - 1 ? 2 : 0;
                c |= x < CELLS - 1 ? 4 : 0;
                c |= y > 0 ? 8 : 0;
            }
        }
        // Detour allocates the block and returns it here. Adding it with the free-data flag passes
        // it to the tile cache, so it must not be freed in this function.
        unsigned char* data = nullptr;
        int size = 0;
        ASSERT_TRUE(dtStatusSucceed(dtBuildTileCacheLayer(manager.compressor, &header, heights.data(), areas.data(),
                                                          cons.data(), &data, &size)));
        dtCompressedTileRef reference = 0;
        ASSERT_TRUE(dtStatusSucceed(manager.tileCache->addTile(data, size, DT_COMPRESSEDTILE_FREE_DATA, &reference)));
        // Builds the mesh tile at once, so the helper needs no update calls before the mesh can be
        // used.
        ASSERT_TRUE(dtStatusSucceed(manager.tileCache->buildNavMeshTile(reference, manager.navMesh)));
    }
}

// Goes over all the slots, as Detour keeps a fixed array in which an unused slot has no header. A
// tile without polygons is not counted, so the result shows that the layers really became walkable
// mesh.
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

// Binary mode keeps the bytes as they are on each platform. A file that cannot be opened gives an
// empty string.
std::string readBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Copies the value's bytes over, since an offset in the file need not be aligned for its type.
// Nothing is checked or grown: `at + sizeof value` must lie within the string. Callers name the
// type, because it decides how many bytes are replaced.
template <typename Value> void put(std::string& bytes, std::size_t at, Value value)
{
    std::memcpy(&bytes[at], &value, sizeof value);
}

// The counterpart of `put`, with the same condition on the offset.
template <typename Value> Value get(const std::string& bytes, std::size_t at)
{
    Value value;
    std::memcpy(&value, &bytes[at], sizeof value);
    return value;
}

// Where tile `index`'s layer starts in a file's bytes.
std::size_t layerStart(const std::string& bytes, int index)
{
    // Sizes differ from tile to tile, so the way to a tile leads over the ones before it: bytes 4
    // to 7 of a tile header hold the length of its layer. The sizes must still be intact, so
    // callers work out the place before they damage a file.
    std::size_t at = NavMeshFile::HEADER_SIZE;
    for (int tile = 0; tile < index; ++tile)
        at += NavMeshFile::TILE_HEADER_SIZE + get<std::uint32_t>(bytes, at + 4);
    return at + NavMeshFile::TILE_HEADER_SIZE;
}

// Detour rounds the layer header up to a multiple of 4 before the cells begin. Its fields take 54
// bytes and the struct is padded to 56, which is why the tables below find the block at offset 56.
constexpr std::size_t LAYER_HEADER = (sizeof(dtTileCacheLayerHeader) + 3) & ~std::size_t(3);

// The cells of a layer (heights, areas, connections), as Detour decompresses them.
struct Cells
{
    // Three planes one after the other, each of 48 * 48 = 2304 bytes, row by row. The connection
    // of cell 5, 5 is thus byte 2 * 2304 + 5 * 48 + 5 = 4853.
    std::vector<unsigned char> bytes;
    unsigned char& height(int x, int y) { return bytes[std::size_t(y * CELLS + x)]; }
    unsigned char& area(int x, int y) { return bytes[std::size_t(CELLS * CELLS + y * CELLS + x)]; }
    unsigned char& connection(int x, int y) { return bytes[std::size_t(2 * CELLS * CELLS + y * CELLS + x)]; }
};

// The file with tile `index`'s cells changed behind its sound header, compressed again as the writer does.
std::string withCells(const std::string& file, int index, void (*change)(Cells&))
{
    // Goes through the file's own reader and writer, so tile sizes come out right for the new
    // block and the cells are the only damage. The checks are EXPECT and not ASSERT, as the
    // function returns a value.
    NavMeshFile::Contents contents;
    std::string error;
    EXPECT_TRUE(NavMeshFile::read(reinterpret_cast<const unsigned char*>(file.data()), file.size(), contents, error))
        << error;
    std::vector<unsigned char>& layer = contents.tiles.at(std::size_t(index)).data;
    Cells cells;
    cells.bytes.resize(CELLS * CELLS * 3);
    // The block must unpack to exactly the three planes, 6912 bytes; otherwise the accessors of
    // `Cells` would look in the wrong places.
    EXPECT_EQ(FastLZ::decompress(layer.data() + LAYER_HEADER, layer.size() - LAYER_HEADER, cells.bytes.data(),
                                 cells.bytes.size()),
              long(cells.bytes.size()));
    change(cells);
    // Room for the worst case first; `compress` returns the length it used, and the block is cut
    // to that.
    std::vector<unsigned char> block(FastLZ::maxCompressedSize(cells.bytes.size()));
    block.resize(FastLZ::compress(cells.bytes.data(), cells.bytes.size(), block.data(), block.size()));
    // Drops the old block but keeps the layer header as it was, then the new block goes behind it.
    layer.resize(LAYER_HEADER);
    layer.insert(layer.end(), block.begin(), block.end());
    return NavMeshFile::write(contents);
}

// Reads a file's bytes straight from memory into the manager. False means refused, with the reason
// in `error`.
bool readBack(NavigationManager& manager, const std::string& bytes, std::string& error)
{
    return manager.readNavMeshBuffer(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), error);
}
}

// The scene path picks the file: "Levels/Town.scene" has its mesh in "Levels/Town/Town.navmesh".
// One manager writes there, another finds it by the scene path alone, and writing the loaded mesh
// once more must give the same bytes.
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
    // Four letters, then the version as a little-endian 32-bit number. The length 8 is given
    // because the text contains zero bytes, at which a plain literal would end.
    EXPECT_EQ(bytes.substr(0, 8), std::string("TEST\x01\x00\x00\x00", 8));
    EXPECT_EQ(bytes.substr(8, 4), std::string("\x02\x00\x00\x00", 4)) << "two tiles";

    NavigationManager read;
    read.setScenePath(written.scenePath);
    read.loadNavMesh();
    ASSERT_NE(read.navMesh, nullptr);
    ASSERT_NE(read.tileCache, nullptr);
    EXPECT_EQ(meshTiles(read.navMesh), 2);
    // The parameters are compared as raw memory, so each field must survive the file bit for bit,
    // not just roughly.
    EXPECT_EQ(std::memcmp(read.tileCache->getParams(), written.tileCache->getParams(), sizeof(dtTileCacheParams)), 0);
    EXPECT_EQ(std::memcmp(read.navMesh->getParams(), written.navMesh->getParams(), sizeof(dtNavMeshParams)), 0);
    // The same layers, byte for byte: writing the loaded mesh again gives the same file.
    ASSERT_TRUE(read.writeNavMeshFile(folder.path() + "Again/Town.navmesh"));
    EXPECT_EQ(readBytes(folder.path() + "Again/Town.navmesh"), bytes);
}

// Each row breaks one thing, in the order of the file: header, count, limits, tiles. The tests
// compare the whole message, so rewording an error means changing its row too.
TEST(NavMeshFile, aDamagedFileIsAnErrorAndLeavesNoNavigationMesh)
{
    TempFolder folder("navmesh");
    NavigationManager written;
    buildFlatTiles(written, 2);
    ASSERT_TRUE(written.writeNavMeshFile(folder.path() + "good.navmesh"));
    const std::string good = readBytes(folder.path() + "good.navmesh");

    // Bytes 8 to 11 hold the tile count, lowest byte first: ff ff ff 7f is 2147483647, still
    // positive as a signed number, so a check for negative counts would not catch it.
    std::string hugeCount = good;
    hugeCount[8] = '\xff', hugeCount[9] = '\xff', hugeCount[10] = '\xff', hugeCount[11] = '\x7f';
    std::string hugeTile = good;
    // Sets the lowest and highest byte of the first tile's size, which makes it far larger than
    // the file. The reader has to compare it with the bytes left before it copies or allocates.
    hugeTile[NavMeshFile::HEADER_SIZE + 4] = '\xff', hugeTile[NavMeshFile::HEADER_SIZE + 7] = '\x7f';
    std::string flipped = good;
    flipped[layerStart(good, 1) + 56] |= 0x20; // the last layer's block claims FastLZ's level 2
    std::string badLayer = good;
    badLayer[NavMeshFile::HEADER_SIZE + 8] ^= 0x01; // the first layer's magic
    std::string hugeMesh = good;
    // The four bytes behind the mesh's tile height are its tile limit, here raised to 2147483647.
    hugeMesh[32] = '\xff', hugeMesh[33] = '\xff', hugeMesh[34] = '\xff', hugeMesh[35] = '\x7f';
    // The row "missing tile" cuts off half of what follows the header. Both tiles hold the same
    // cells and pack to the same length, so the cut falls exactly between them and tile 1 is
    // absent rather than short.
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
        {"damaged cells", flipped, "tile 1 has a damaged layer header (cells)"},
        {"not a layer", badLayer, "tile 0 has a damaged layer header (magic)"},
    };
    for (const auto& item : cases)
    {
        // A new manager for each row, so the null pointers checked below come from this read and
        // not from an earlier one.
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

// A scene without a file must not go on with the mesh of the scene before it. The first manager
// has one to lose, the second has neither a mesh nor a path.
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

// Detour reads a layer's grid by the sizes in its header, whatever cells the layer carries: a damaged width or
// height made it divide by zero or write through a null pointer. Each field is damaged in turn.
TEST(NavMeshFile, aDamagedLayerHeaderIsRefusedBeforeDetourSeesIt)
{
    NavigationManager written;
    buildFlatTiles(written, 2);
    TempFolder folder("navmesh");
    ASSERT_TRUE(written.writeNavMeshFile(folder.path() + "good.navmesh"));
    const std::string good = readBytes(folder.path() + "good.navmesh");
    using Damage = void (*)(std::string&, std::size_t);
    // Each change gets the file and the start of the layer `l`, so its offsets are those of
    // Detour's layer header: bounds from 20 to 43, height range at 44, grid at 48 and 49, usable
    // area at 50 to 53. Width and height are checked one by one: a 96 by 24 grid has the same 2304
    // cells as 48 by 48 and would pass a check of the product.
    const struct
    {
        const char* name;
        // Some rows damage the second tile, so a reader that looked closely at the first one alone
        // would fail them.
        int tile;
        Damage damage;
        // The word the error names in brackets. It is the first check that fails: a width of 49 is
        // not below the tile's 48, so the complaint is about the bounds it no longer matches.
        const char* field;
    } cases[] = {
        {"magic", 0, [](std::string& b, std::size_t l) { put<std::int32_t>(b, l + 0, 0); }, "magic"},
        {"version", 1, [](std::string& b, std::size_t l) { put<std::int32_t>(b, l + 4, 2); }, "version"},
        {"tile column", 0, [](std::string& b, std::size_t l) { put<std::int32_t>(b, l + 8, 5); }, "position"},
        {"tile row", 1, [](std::string& b, std::size_t l) { put<std::int32_t>(b, l + 12, -3); }, "position"},
        {"negative layer", 0, [](std::string& b, std::size_t l) { put<std::int32_t>(b, l + 16, -1); }, "layer"},
        {"huge layer", 0, [](std::string& b, std::size_t l) { put<std::int32_t>(b, l + 16, 1 << 30); }, "layer"},
        {"bounds not a number", 0, [](std::string& b, std::size_t l) { put<float>(b, l + 20, NAN); }, "bounds"},
        {"bounds upside down", 1, [](std::string& b, std::size_t l) { put<float>(b, l + 24, 5.0f); }, "bounds"},
        {"bounds infinite", 0, [](std::string& b, std::size_t l) { put<float>(b, l + 32, INFINITY); }, "bounds"},
        {"bounds wider than the grid", 0, [](std::string& b, std::size_t l) { put<float>(b, l + 40, 100.0f); },
         "bounds"},
        {"height range upside down", 0, [](std::string& b, std::size_t l) { put<std::uint16_t>(b, l + 44, 5); },
         "height range"},
        {"width zero", 0, [](std::string& b, std::size_t l) { b[l + 48] = 0; }, "width"},
        {"width below the tile's", 1, [](std::string& b, std::size_t l) { b[l + 48] = 47; }, "width"},
        {"width wider than the bounds", 0, [](std::string& b, std::size_t l) { b[l + 48] = 49; }, "bounds"},
        {"height zero", 0, [](std::string& b, std::size_t l) { b[l + 49] = 0; }, "height"},
        {"width and height reshaped", 0, [](std::string& b, std::size_t l) { b[l + 48] = char(239), b[l + 49] = 10; },
         "height"},
        {"width and height swapped for the same cells", 1,
         [](std::string& b, std::size_t l) { b[l + 48] = 96, b[l + 49] = 24; }, "height"},
        {"usable area starts past its end", 0, [](std::string& b, std::size_t l) { b[l + 50] = 48; }, "usable area"},
        {"usable area ends outside the grid", 0, [](std::string& b, std::size_t l) { b[l + 51] = 48; }, "usable area"},
        {"usable rows start past their end", 1, [](std::string& b, std::size_t l) { b[l + 52] = char(200); },
         "usable area"},
        {"usable rows end outside the grid", 0, [](std::string& b, std::size_t l) { b[l + 53] = char(255); },
         "usable area"},
        // A grid two cells wider with bounds to match, but the cells of the old one.
        {"wider grid, too few cells", 0,
         [](std::string& b, std::size_t l)
         {
             // Tile 0 now runs from -1 to 49, exactly 50 cells, so grid and bounds agree. Its
             // planes would need 50 * 48 * 3 = 7200 bytes while the block unpacks to 6912, and
             // only a check of the cells can tell.
             b[l + 48] = 50;
             put<float>(b, l + 20, get<float>(b, l + 20) - 1.0f);
             put<float>(b, l + 32, get<float>(b, l + 32) + 1.0f);
         },
         "cells"},
        {"cells' first bytes overwritten", 1,
         [](std::string& b, std::size_t l) { put<std::uint32_t>(b, l + 56, 48 * 48 * 3 + 1); }, "cells"},
    };
    for (const auto& item : cases)
    {
        std::string bytes = good;
        // The start is worked out on the still intact copy, before the change is applied.
        item.damage(bytes, layerStart(bytes, item.tile));
        NavigationManager manager;
        std::string error;
        EXPECT_FALSE(
            manager.readNavMeshBuffer(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), error))
            << item.name;
        EXPECT_EQ(error, "tile " + std::to_string(item.tile) + " has a damaged layer header (" + item.field + ")")
            << item.name;
        EXPECT_EQ(manager.navMesh, nullptr) << item.name;
        EXPECT_EQ(manager.tileCache, nullptr) << item.name;
    }
}

// The tile's size and the file's length agree after the cut, so the checks for a short file pass
// and the refusal must come from the cells.
TEST(NavMeshFile, aLayerCutBeforeItsCellsIsRefused)
{
    NavigationManager written;
    buildFlatTiles(written, 1);
    TempFolder folder("navmesh");
    ASSERT_TRUE(written.writeNavMeshFile(folder.path() + "good.navmesh"));
    std::string bytes = readBytes(folder.path() + "good.navmesh");
    const std::size_t layer = layerStart(bytes, 0);
    const std::size_t kept = sizeof(dtTileCacheLayerHeader) + 2 + 4; // the aligned header and half a block header
    // The size is the last field of the tile header, right before the layer. It is set to the 62
    // bytes kept, 56 of header and 6 of block.
    put<std::int32_t>(bytes, layer - 4, static_cast<std::int32_t>(kept));
    bytes.resize(layer + kept);
    NavigationManager manager;
    std::string error;
    EXPECT_FALSE(manager.readNavMeshBuffer(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), error));
    EXPECT_EQ(error, "tile 0 has a damaged layer header (cells)");
}

// The editor reopens the last scene at start, so a damaged file beside it must leave the scene without a mesh
// rather than stop the program.
TEST(NavMeshFile, aSceneWithADamagedFileOpensWithoutANavigationMesh)
{
    TempFolder folder("navmesh");
    NavigationManager written;
    buildFlatTiles(written, 2);
    written.setScenePath(folder.path() + "Town.scene");
    ASSERT_TRUE(written.writeNavMeshFile(written.navMeshFilePath()));
    std::string bytes = readBytes(written.navMeshFilePath());
    const std::size_t layer = layerStart(bytes, 1);
    // A grid of 239 by 10 cells in the second tile. The first tile stays good, so the refusal
    // comes after one tile was already accepted, and nothing of it may remain.
    bytes[layer + 48] = char(239), bytes[layer + 49] = 10;
    // Replaces the good file at the place where the scene "Town.scene" looks for its mesh.
    folder.writeFile("Town/Town.navmesh", bytes);

    NavigationManager manager;
    manager.setScenePath(written.scenePath);
    // No error comes back from this call; a refused file shows only in the two null pointers.
    manager.loadNavMesh();
    EXPECT_EQ(manager.navMesh, nullptr);
    EXPECT_EQ(manager.tileCache, nullptr);
}

// A built game reads the file from its packed assets, by its path inside the assets folder.
TEST(NavMeshFile, aBuiltGameLoadsTheFileFromThePackedAssets)
{
    TempFolder folder("navmesh");
    NavigationManager written;
    buildFlatTiles(written, 2);
    ASSERT_TRUE(written.writeNavMeshFile(folder.path() + "written.navmesh"));
    const std::string bytes = readBytes(folder.path() + "written.navmesh");

    const std::string archivePath = folder.path() + "Assets.resources";
    int status = 0;
    zip_t* archive = zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &status);
    ASSERT_NE(archive, nullptr);
    // libzip does not copy the bytes or take them over, so they must stay alive until the archive
    // is closed and written.
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    ASSERT_GE(zip_file_add(archive, "Levels/Town/Town.navmesh", source, ZIP_FL_OVERWRITE), 0);
    ASSERT_EQ(zip_close(archive), 0);
    archive = zip_open(archivePath.c_str(), ZIP_RDONLY, &status);
    ASSERT_NE(archive, nullptr);

    const std::string savedAssets = engine.assetsPath;
    // Need not exist on disk. The scene path below starts with it, and what follows that prefix
    // gives the name in the archive, "Levels/Town/Town.navmesh".
    engine.assetsPath = "/game/Assets/";
    engine.assetsArchive = archive;
    engine.useUnpackedResources = false;
    NavigationManager packed;
    packed.setScenePath("/game/Assets/Levels/Town.scene");
    packed.loadNavMesh();
    NavigationManager missing;
    missing.setScenePath("/game/Assets/Levels/Castle.scene");
    missing.loadNavMesh();
    // The engine's fields are put back before the first assertion on the result: a failing ASSERT
    // leaves the test at once, and later tests would then look into a closed archive.
    engine.useUnpackedResources = true;
    engine.assetsArchive = nullptr;
    engine.assetsPath = savedAssets;
    zip_close(archive);

    ASSERT_NE(packed.navMesh, nullptr);
    EXPECT_EQ(meshTiles(packed.navMesh), 2);
    EXPECT_EQ(missing.navMesh, nullptr);
}

// A sound header over damaged cells: Detour would read off the layer (a connection out of the grid walks a contour
// of no vertices and divides by zero), so the reader refuses the tile before Detour sees it and names the cell.
TEST(NavMeshFile, aTileWithDamagedCellsIsRefusedBeforeDetourSeesIt)
{
    NavigationManager written;
    buildFlatTiles(written, 2);
    TempFolder folder("navmesh");
    ASSERT_TRUE(written.writeNavMeshFile(folder.path() + "good.navmesh"));
    const std::string good = readBytes(folder.path() + "good.navmesh");
    using Change = void (*)(Cells&);
    // Cells are checked row by row and the first bad one is named. Emptying cell 10, 10 is
    // therefore reported at 10, 9, the neighbour above whose bit 2 still leads to it. A proper
    // empty cell needs the neighbours' bits cleared too, as the row "empty cell" does for 1, 0 and
    // 0, 1. The limit for heights lies between 19, a full step above the range, and 20.
    const struct
    {
        const char* name;
        int tile;
        Change change;
        const char* reason; // empty: read
    } cases[] = {
        {"unchanged", 1, [](Cells&) {}, ""},
        // The layer's range is 0 to 0; a portal raises a cell by a step at most (3.9 / 0.2 cells).
        {"height a step above the range", 0, [](Cells& c) { c.height(7, 8) = 19; }, ""},
        {"empty cell", 0, [](Cells& c) { c.area(0, 0) = 0, c.connection(0, 0) = 0, c.connection(1, 0) &= ~1, c.connection(0, 1) &= ~8; },
         ""},
        {"portal off the grid", 0, [](Cells& c) { c.connection(0, 9) |= 0x10; }, ""},
        {"height above the range", 1, [](Cells& c) { c.height(7, 8) = 20; },
         "tile 1 is damaged (cell 7, 8: height 20 outside the layer's range)"},
        {"connection off the left edge", 0, [](Cells& c) { c.connection(0, 5) |= 1; },
         "tile 0 is damaged (cell 0, 5: a connection leads off the grid)"},
        {"connections off the corners", 1,
         [](Cells& c)
         {
             // All four corners get connections to each side and a height of 254. Corner 0, 0
             // breaks both rules, and the message shows that the height is looked at first.
             for (int x : {0, CELLS - 1})
                 for (int y : {0, CELLS - 1})
                     c.connection(x, y) = 0x0f, c.height(x, y) = 0xfe;
         },
         "tile 1 is damaged (cell 0, 0: height 254 outside the layer's range)"},
        {"connection off the last corner", 1, [](Cells& c) { c.connection(CELLS - 1, CELLS - 1) |= 2; },
         "tile 1 is damaged (cell 47, 47: a connection leads off the grid)"},
        {"connection to an empty cell", 0, [](Cells& c) { c.area(10, 10) = 0, c.connection(10, 10) = 0; },
         "tile 0 is damaged (cell 10, 9: a connection leads to an empty cell)"},
        {"empty cell with connections", 0, [](Cells& c) { c.area(0, 0) = 0; },
         "tile 0 is damaged (cell 0, 0: an empty cell with connections)"},
        {"area above the walkable one", 1, [](Cells& c) { c.area(3, 4) = 64; },
         "tile 1 is damaged (cell 3, 4: area 64)"},
        {"connection and portal on one side", 0, [](Cells& c) { c.connection(5, 5) |= 0x10; },
         "tile 0 is damaged (cell 5, 5: a connection and a portal on one side)"},
    };
    for (const auto& item : cases)
    {
        const std::string bytes = withCells(good, item.tile, item.change);
        NavigationManager manager;
        std::string error;
        const bool read = readBack(manager, bytes, error);
        // An empty reason means that the file must be read, so the same loop checks the accepted
        // and the refused rows.
        EXPECT_EQ(read, *item.reason == 0) << item.name << ": " << error;
        EXPECT_EQ(error, item.reason) << item.name;
        // A mesh exists exactly when the read succeeded; a refused tile leaves none behind, not
        // even a partial one.
        EXPECT_EQ(manager.navMesh != nullptr, read) << item.name;
    }
}

// The writer gives the mesh's tiles the cache's cell size times its grid; a file with any other tile size (one
// path query took 37 s at a tile height of 1e-7) is refused.
TEST(NavMeshFile, aMeshTileSizeOtherThanTheCachesIsRefused)
{
    NavigationManager written;
    buildFlatTiles(written, 1);
    TempFolder folder("navmesh");
    ASSERT_TRUE(written.writeNavMeshFile(folder.path() + "good.navmesh"));
    const std::string good = readBytes(folder.path() + "good.navmesh");
    // The mesh's tile width and height are at 24 and 28, the cache's cell size at 52.
    const struct
    {
        const char* name;
        std::size_t at;
        // The good file has 48 for both tile sizes and 1 for the cell size, and 1 * 48 = 48 fits.
        // Each row changes one side of that equation: 96 is not 48, and half the cell size gives
        // 0.5 * 48 = 24.
        float value;
    } cases[] = {
        {"tile height 1e-7", 28, 1e-7f},
        {"tile width doubled", 24, 96.0f},
        {"cell size halved", 52, 0.5f},
    };
    for (const auto& item : cases)
    {
        std::string bytes = good;
        put<float>(bytes, item.at, item.value);
        NavigationManager manager;
        std::string error;
        EXPECT_FALSE(readBack(manager, bytes, error)) << item.name;
        EXPECT_EQ(error, "the mesh's tile size does not match its tile cache") << item.name;
    }
}

// Files of the builds that stored layers as LZ4 blocks (the cells' size, a hash, the payload) carry version 1
// too: they are named as such, not as damaged.
TEST(NavMeshFile, aFileOfTheEarlierCodecIsToBeBakedAgain)
{
    NavigationManager written;
    buildFlatTiles(written, 1);
    TempFolder folder("navmesh");
    ASSERT_TRUE(written.writeNavMeshFile(folder.path() + "good.navmesh"));
    const std::string good = readBytes(folder.path() + "good.navmesh");
    NavMeshFile::Contents contents;
    std::string error;
    // The good file is taken apart to reuse its header and tile; below, just the block behind the
    // layer header is exchanged.
    ASSERT_TRUE(NavMeshFile::read(reinterpret_cast<const unsigned char*>(good.data()), good.size(), contents, error));
    // An LZ4 block of the cells as literals alone: one sequence whose length runs on in bytes of 255.
    const std::size_t cellBytes = CELLS * CELLS * 3;
    // The high half of the first byte is 15, meaning 15 literals and more to be counted; the low
    // half belongs to a match, which a last sequence does not have.
    std::vector<unsigned char> payload{0xf0};
    // Of 6912 literals 15 are already counted, leaving 6897 = 27 * 255 + 12, so 27 bytes of 255
    // and one of 12 follow. The count ends with a byte below 255: a rest of exactly 255 would need
    // a further 0, and for that the loop runs once more.
    for (std::size_t rest = cellBytes - 15; ; rest -= 255)
    {
        payload.push_back(static_cast<unsigned char>(std::min<std::size_t>(rest, 255)));
        if (rest < 255)
            break;
    }
    payload.insert(payload.end(), cellBytes, 0);
    // The FNV-1a hash of the payload alone: each byte is mixed in by exclusive or and then
    // multiplied, wrapping at 32 bits.
    std::uint32_t hash = 2166136261u;
    for (unsigned char byte : payload)
        hash = (hash ^ byte) * 16777619u;
    std::vector<unsigned char>& layer = contents.tiles[0].data;
    layer.resize(LAYER_HEADER);
    // Size first, then hash, each written lowest byte first whatever the machine's own order.
    for (std::uint32_t value : {static_cast<std::uint32_t>(cellBytes), hash})
        for (int byte = 0; byte < 4; ++byte)
            layer.push_back(static_cast<unsigned char>(value >> (8 * byte)));
    layer.insert(layer.end(), payload.begin(), payload.end());
    const std::string old = NavMeshFile::write(contents);

    NavigationManager manager;
    // The block is recognised by its size and matching hash, as the file's version number is the
    // same for both codecs.
    EXPECT_FALSE(readBack(manager, old, error));
    EXPECT_EQ(error, "it was made by an earlier build of the editor, whose navigation meshes this one cannot read; "
                     "bake the navigation mesh again");
    // The same block with its hash wrong is damage, as before.
    std::string damaged = old;
    // Byte 4 of the block is the lowest byte of the hash. Once it no longer matches, nothing marks
    // the block as the earlier kind, and the reader reports damaged cells instead of advising a
    // new bake.
    damaged[layerStart(damaged, 0) + LAYER_HEADER + 4] ^= 0x01;
    EXPECT_FALSE(readBack(manager, damaged, error));
    EXPECT_EQ(error, "tile 0 has a damaged layer header (cells)");
}

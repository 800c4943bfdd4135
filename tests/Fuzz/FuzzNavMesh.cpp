// A scene's ".navmesh" file, read the whole way into a navigation mesh and tile cache.
//
// Besides plain files, the target reads two forms of its own, so that byte mutations reach what lies behind the
// checks of the file's structure:
// - "RAWCELLS" + a file whose layers hold their cells uncompressed: the cells are compressed as the writer does
//   before the file is read, so a changed height, area or connection byte reaches the cell checks (and Detour)
//   behind a sound header and a sound block;
// - "REFUSED!" + a file (plain or RAWCELLS) that the reader must refuse without harm: the inputs that once crashed
//   Detour, kept as seeds so that every run replays them and mutates from them.
#include "FuzzTarget.h"

#include "Engine/Components/NavMeshFile.h"
#include "Engine/Components/NavigationGeometry.h"
#include "Engine/Components/NavigationManager.h"
#include "Engine/Components/NavigationPlugins.h"
#include "Libraries/FastLZ/FastLZ.h"

#include <DetourAlloc.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>

#include <cstring>
#include <tuple>

namespace
{
constexpr int CELLS = 48;
constexpr std::size_t LAYER_HEADER = (sizeof(dtTileCacheLayerHeader) + 3) & ~std::size_t(3);
const std::string RAW_CELLS = "RAWCELLS";
const std::string REFUSED = "REFUSED!";

std::uint32_t u32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    std::memcpy(&value, &bytes[at], sizeof value);
    return value;
}

void putU32(std::string& bytes, std::uint32_t value)
{
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A file whose layers carry raw cells turned into the file the writer would make of them; what cannot be parsed
// as tile records is kept as it stands.
std::string compressCells(const std::string& raw)
{
    if (raw.size() < NavMeshFile::HEADER_SIZE)
        return raw;
    std::string file = raw.substr(0, NavMeshFile::HEADER_SIZE);
    std::size_t at = NavMeshFile::HEADER_SIZE;
    while (at + NavMeshFile::TILE_HEADER_SIZE <= raw.size())
    {
        const std::uint32_t reference = u32(raw, at);
        const std::uint32_t size = u32(raw, at + 4);
        if (size > raw.size() - at - NavMeshFile::TILE_HEADER_SIZE)
            break;
        std::string layer = raw.substr(at + NavMeshFile::TILE_HEADER_SIZE, size);
        at += NavMeshFile::TILE_HEADER_SIZE + size;
        if (layer.size() >= LAYER_HEADER)
        {
            const auto* cells = reinterpret_cast<const unsigned char*>(layer.data() + LAYER_HEADER);
            const std::size_t count = layer.size() - LAYER_HEADER;
            std::string block(FastLZ::maxCompressedSize(count), '\0');
            block.resize(FastLZ::compress(cells, count, reinterpret_cast<unsigned char*>(&block[0]), block.size()));
            layer = layer.substr(0, LAYER_HEADER) + block;
        }
        putU32(file, reference);
        putU32(file, static_cast<std::uint32_t>(layer.size()));
        file += layer;
    }
    return file + raw.substr(at);
}

// The file with every layer's cells decompressed in place: the RAWCELLS form of a writer's file.
std::string rawCells(const NavMeshFile::Contents& contents)
{
    NavMeshFile::Contents raw = contents;
    for (NavMeshFile::Tile& tile : raw.tiles)
    {
        dtTileCacheLayerHeader header;
        std::memcpy(&header, tile.data.data(), sizeof header);
        std::vector<unsigned char> cells(std::size_t(header.width) * header.height * 3);
        const long produced = FastLZ::decompress(tile.data.data() + LAYER_HEADER, tile.data.size() - LAYER_HEADER,
                                                 cells.data(), cells.size());
        cells.resize(produced < 0 ? 0 : std::size_t(produced));
        tile.data.resize(LAYER_HEADER);
        tile.data.insert(tile.data.end(), cells.begin(), cells.end());
    }
    return RAW_CELLS + NavMeshFile::write(raw);
}

// A flat, walkable layer of one tile; every cell is joined to its neighbours.
std::vector<unsigned char> flatLayer(FastLZCompressor& compressor, int column, int row)
{
    dtTileCacheLayerHeader header{};
    header.magic = DT_TILECACHE_MAGIC;
    header.version = DT_TILECACHE_VERSION;
    header.tx = column;
    header.ty = row;
    header.bmin[0] = static_cast<float>(column * CELLS);
    header.bmin[2] = static_cast<float>(row * CELLS);
    header.bmax[0] = static_cast<float>((column + 1) * CELLS);
    header.bmax[1] = 1.0f;
    header.bmax[2] = static_cast<float>((row + 1) * CELLS);
    header.width = header.height = CELLS;
    header.maxx = header.maxy = CELLS - 1;
    std::vector<unsigned char> heights(CELLS * CELLS, 0), areas(CELLS * CELLS, DT_TILECACHE_WALKABLE_AREA),
        connections(CELLS * CELLS, 0);
    for (int y = 0; y < CELLS; ++y)
    {
        for (int x = 0; x < CELLS; ++x)
            connections[y * CELLS + x] =
                (x > 0 ? 1 : 0) | (y < CELLS - 1 ? 2 : 0) | (x < CELLS - 1 ? 4 : 0) | (y > 0 ? 8 : 0);
    }
    unsigned char* data = nullptr;
    int size = 0;
    if (dtStatusFailed(dtBuildTileCacheLayer(&compressor, &header, heights.data(), areas.data(), connections.data(),
                                             &data, &size)))
        return {};
    std::vector<unsigned char> layer(data, data + size);
    dtFree(data);
    return layer;
}

void addQuad(NavigationGeometry& geometry, float x0, float z0, float x1, float z1, float y0, float y1)
{
    const int base = geometry.vertexCount();
    geometry.vertices.insert(geometry.vertices.end(), {x0, y0, z0, x1, y1, z0, x1, y1, z1, x0, y0, z1});
    geometry.triangles.insert(geometry.triangles.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
}

// A built level of two by two tiles: ground with pillars, a bridge over it with ramps at both ends, so that
// tiles hold several layers, regions, holes and portals.
std::string builtLevel()
{
    NavigationGeometry geometry;
    addQuad(geometry, 0, 0, 96, 96, 0, 0);
    for (float x = 10; x < 90; x += 16)
    {
        for (float z = 10; z < 90; z += 16)
        {
            // A pillar's four walls and its top.
            const int base = geometry.vertexCount();
            for (float y : {0.0f, 6.0f})
                geometry.vertices.insert(geometry.vertices.end(), {x, y, z, x + 3, y, z, x + 3, y, z + 3, x, y, z + 3});
            const int faces[][4] = {{4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
            for (const auto& face : faces)
                geometry.triangles.insert(geometry.triangles.end(), {base + face[0], base + face[2], base + face[1],
                                                                     base + face[0], base + face[3], base + face[2]});
        }
    }
    addQuad(geometry, 20, 40, 76, 48, 4, 4);
    addQuad(geometry, 0, 40, 20, 48, 0, 4);
    addQuad(geometry, 76, 40, 96, 48, 4, 0);
    geometry.computeBounds();
    NavigationManager manager;
    manager.workerCount = 1;
    if (!manager.buildFromGeometry(geometry, {}).succeeded)
        return std::string();
    NavMeshFile::Contents contents;
    contents.meshParams = *manager.navMesh->getParams();
    contents.cacheParams = *manager.tileCache->getParams();
    for (int slot = 0; slot < manager.tileCache->getTileCount(); ++slot)
    {
        const dtCompressedTile* tile = manager.tileCache->getTile(slot);
        if (tile && tile->header && tile->dataSize > 0)
            contents.tiles.push_back({manager.tileCache->getTileRef(tile),
                                      std::vector<unsigned char>(tile->data, tile->data + tile->dataSize)});
    }
    return NavMeshFile::write(contents);
}

// Inputs that crashed Detour (a division by zero in dtBuildTileCacheContours) before the reader checked the cells,
// as the first 60 s runs of this target found them: RAWCELLS files of the flat tiles whose removed and repeated
// ranges shift connection bytes onto the grid's edges. Each is a FastLZ block in hexadecimal, with its size.
const struct
{
    std::size_t size;
    const char* block;
} KNOWN_CRASHES[] = {
    {20952,
     "1052415743454c4c535445535401000000032003e00500014042400300102009020000042003e0030006803fcdcc4c3e3020094003200008"
     "40cdcccc3f9a997940200a0040403300802003405707381b0000524c5444400be01100406b01803f800720530230002f2001e0ff00e0ff00"
     "e0ff00e0ff00e0ff00e0ff00e0ff00e0ff00e0b800003fe0ff00e0ff00e0ff00e0ff00e0ff00e0ff00e0ff00e0ff00e0b600010607e02400"
     "02030e0fe02400000be0ff2fe00e00e0ff2fe00f00e0ff2fe00f00e0ff2fe00f00e0ff2fe00f00e0ff2fe00f00e0ff2fe00f00e0882f010c"
     "0de024000109023203fb033f4003e001009b2b800000c0200bfbff3fe0ff00e0ff00e0ff00e0ff00e0ff00e0ff00e0ff00e08c003205e0ff"
     "00e0ff00e0ff00e0ff00e0ff00e0ff00e0ff00e0ff00e0b400fbff02e00e00e0782fe01820e00600e0ff2fe00f00e0ff2fe00f00e0ff2fe0"
     "0f00e0ff2fe00f00e0ff2fe00f00e0ff2fe00f00e0282ffa27f3000331f4fa03f34000c007e001005ae740035af35afbfafff3e0ff00e0ff"
     "00e0ff00e0ff00e0ff00e0ff00e0ff00e0c1003233e0ff00e0ff00e0ff00e0ff00e0ff00e0ff00e0ff00e0ff00e0b400fbff30e00e00e0ff"
     "2fe00f00e0ff2fe00f00e0ff2fe00f00e0ff2fe00f00e0ff2fe00f00e0ff2fe00f00e0e82ffb273f"},
    {20965,
     "1052415743454c4c535445535401000000032003e00500014042400300102009020000042003e0030006803fcdcc4c3e3020094003200008"
     "40cdcccc3f9a997940200a0040403300802003405707381b0000524c5444400be01100406b01803f800720530230002f2001e0ff00e0ff00"
     "e0ff00e0ff00e0ff00e0ff00e0ff00e0ff00e07900003fe0ff00e05100e1ff63e0ff00e0ff00e0ff00e0ff00e0ff00e0ff00e05c00010607"
     "e0240002030e0fe02400000be0ff2fe00e00e0ff2fe00f00e0ff2fe00f00e0ff2fe00f00e0ff2fe00f00e0ff2fe00f00e0ff2fe00f00e088"
     "2f010c0de024000109023203fb03004003e001009aec800000c0200bfbff00e0ff00e0ff00e0ff00e0ff00e0ff00e0ff00e0ff00e0c90032"
     "42e0ff00e0ff00e0ff00e0ff00e0ff00e0ff00e0ff00e0ff00e0b400fbff3fe00e00e0ff2fe00f00e0ff2fe00f00e0ff2fe00f00e0ff2fe0"
     "0f00e0ff2fe00f00e0ff2fe00f00e0e82ffb273f00033203fb033f4000c007e001005b3340035b3f5b47fbff3fe0ff00e0ff00e0ff00e0ff"
     "00e0510000ff2003e0ff00e0ff00e0ff00e063003242e0ff00e0ff00e0ff00e0ff00e0ff00e0ff00e0ff00e0ff00e0b400fbff3fe00e00e0"
     "ff2fe00f00e0ff2fe00f00e0ff2fe00f00e0ff2fe00f00e0ff2fe00f00e0ff2fe00f00e0e82ffb273f"},
    {21052,
     "1052415743454c4c535445535401000000032003e00500014042400300102009020000042003e0030006803fcdcc4c3e3020094003200008"
     "40cdcccc3f9a997940200a0040403300802003405707381b0000524c5444400be01100406b01803f800720530230002f2001e0ff00e0ff00"
     "e0ff00e0ff00e0ff00e0ff00e0ff00e0ff00e07b00003fe0ff00e0ff00e0ff00e0ff00e0ff00e0ff00e0ff00e0ff00e0b600010607e02400"
     "02030e0fe02400000be0ff2fe00e00e0ff2fe00f00e0ff2fe00f00e0ff2fe00f00e0ff2fe00f00e0ff2fe00f00e0ff2fe00f00e0882f010c"
     "0de024000109023203fb03024003e001009aee800000c0200bfbff02e0ff00e0ff00e0ff00e0ff00e0ff00e0ff00e0ff00e0c9003242e0ff"
     "00e0ff00e0ff00e0ff00e0ff00e0ff00e0ff00e0ff00e0e300fba86e20b3e01a002028e00200e01955e00500e0ff2fe00f00e0ff2fe00f00"
     "e0ff2fe00f00e0ff2fe00f00e0ff2fe00f00e0ff2fe00f00e0ff2fe00f00fb289400033258fb03944000c007e001005b8840035b945b9cfb"
     "ff94e0ff00e0ff00e0ff00e0ff00e0ff00e0ff00e0ff00e0c1003191e0ff00e01a0000372003e0ff00e0ff00e0ff00e0ff00e0ff00e0ff00"
     "e0ff00e08d00fba865e00500e0ff2fe00f00e0ff2fe00f00e0ff2fe00f00e0ff2fe00f00e0ff2fe00f00e0ff2fe00f00e0ff2fe00f00e028"
     "2ffb273f"},
};

std::vector<std::string> knownCrashes()
{
    std::vector<std::string> crashes;
    for (const auto& crash : KNOWN_CRASHES)
    {
        std::vector<unsigned char> block;
        for (const char* at = crash.block; at[0] && at[1]; at += 2)
            block.push_back(static_cast<unsigned char>(std::stoi(std::string(at, 2), nullptr, 16)));
        std::string bytes(crash.size, '\0');
        FastLZ::decompress(block.data(), block.size(), reinterpret_cast<unsigned char*>(&bytes[0]), bytes.size());
        crashes.push_back(REFUSED + bytes);
    }
    return crashes;
}
}

std::vector<std::string> fuzzSeeds()
{
    FastLZCompressor compressor;
    NavMeshFile::Contents contents;
    contents.meshParams.tileWidth = contents.meshParams.tileHeight = CELLS;
    contents.meshParams.maxTiles = 16;
    contents.meshParams.maxPolys = 1 << 18;
    dtTileCacheParams& cache = contents.cacheParams;
    cache.cs = 1.0f;
    cache.ch = 0.2f;
    cache.width = cache.height = CELLS;
    cache.walkableHeight = 2.0f;
    cache.walkableRadius = 1.6f;
    cache.walkableClimb = 3.9f;
    cache.maxSimplificationError = 3.0f;
    cache.maxTiles = 16;
    cache.maxObstacles = 128;
    std::vector<std::string> seeds{NavMeshFile::write(contents)};
    std::uint32_t reference = 1;
    for (const auto& [column, row] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}})
        contents.tiles.push_back({reference++, flatLayer(compressor, column, row)});
    seeds.push_back(NavMeshFile::write(contents));
    seeds.push_back(rawCells(contents));
    const std::string level = builtLevel();
    if (!level.empty())
    {
        seeds.push_back(level);
        NavMeshFile::Contents built;
        std::string error;
        if (NavMeshFile::read(reinterpret_cast<const unsigned char*>(level.data()), level.size(), built, error))
            seeds.push_back(rawCells(built));
    }
    for (const std::string& crash : knownCrashes())
        seeds.push_back(crash);
    return seeds;
}

bool fuzzRead(const std::string& input)
{
    bool mustRefuse = false;
    std::string bytes = input;
    if (bytes.compare(0, REFUSED.size(), REFUSED) == 0)
    {
        mustRefuse = true;
        bytes.erase(0, REFUSED.size());
    }
    if (bytes.compare(0, RAW_CELLS.size(), RAW_CELLS) == 0)
        bytes = compressCells(bytes.substr(RAW_CELLS.size()));
    NavigationManager manager;
    std::string error;
    const bool read =
        manager.readNavMeshBuffer(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), error);
    // A refused input counts as read in the reader's documented way when it was meant to be refused.
    return mustRefuse ? !read : read;
}

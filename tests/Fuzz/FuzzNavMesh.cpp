// A scene's ".navmesh" file, read the whole way into a navigation mesh and tile cache.
#include "FuzzTarget.h"

#include "Engine/Components/NavMeshFile.h"
#include "Engine/Components/NavigationManager.h"
#include "Engine/Components/NavigationPlugins.h"

#include <DetourAlloc.h>
#include <DetourTileCacheBuilder.h>

namespace
{
constexpr int CELLS = 48;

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
    return seeds;
}

bool fuzzRead(const std::string& bytes)
{
    NavigationManager manager;
    std::string error;
    return manager.readNavMeshBuffer(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), error);
}

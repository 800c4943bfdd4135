#pragma once

#include <DetourNavMesh.h>
#include <DetourTileCache.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The ".navmesh" file: a 92-byte header (magic "TEST", version 1, tile count, Detour's mesh parameters, the tile
// cache's parameters), then per tile its reference and size (8 bytes) and its compressed layer. Little-endian.
namespace NavMeshFile
{
constexpr std::int32_t MAGIC = 0x54534554; // "TEST" in file order
constexpr std::int32_t VERSION = 1;
constexpr std::size_t HEADER_SIZE = 92;      // bytes
constexpr std::size_t TILE_HEADER_SIZE = 8;  // bytes
// Limits far above any build (which caps the mesh at 2^14 tiles), so that a damaged count cannot make a huge
// allocation.
constexpr int MAX_MESH_TILES = 1 << 14;
constexpr int MAX_POLYS_PER_TILE = 1 << 22;
constexpr int MAX_CACHE_TILES = 1 << 20;
constexpr int MAX_OBSTACLES = 1 << 16;

struct Tile
{
    std::uint32_t reference = 0; // the tile cache's reference when written; never 0
    std::vector<unsigned char> data; // the compressed layer, header included
};

struct Contents
{
    dtNavMeshParams meshParams{};
    dtTileCacheParams cacheParams{};
    std::vector<Tile> tiles;
};

// The file's bytes for the given parameters and tiles.
std::string write(const Contents& contents);
// Parses and checks the bytes; false with a reason when the header is wrong, a parameter is out of range, the
// mesh's tiles are not the cache's size, the tile list is cut short, a field of a layer's header disagrees with
// the tile cache's parameters or with the cells the layer carries, a cell holds what the layer builder never
// writes ("tile N is damaged (…)"), or the layers are of the codec used before FastLZ (the file is to be baked
// again). A tile record of reference 0 or size 0 ends the list.
bool read(const unsigned char* bytes, std::size_t size, Contents& contents, std::string& error);
}

#include "Engine/Components/NavMeshFile.h"

#include "Libraries/FastLZ/FastLZ.h"

#include <DetourTileCacheBuilder.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
class Writer
{
public:
    void i32(std::int32_t value) { u32(static_cast<std::uint32_t>(value)); }
    void u32(std::uint32_t value)
    {
        for (int byte = 0; byte < 4; ++byte)
            bytes.push_back(static_cast<char>((value >> (8 * byte)) & 0xFF));
    }
    void f32(float value)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        u32(bits);
    }
    std::string bytes;
};

class Reader
{
public:
    Reader(const unsigned char* data, std::size_t size) : data(data), size(size) {}
    std::size_t remaining() const { return size - offset; }
    std::uint32_t u32()
    {
        std::uint32_t value = 0;
        for (int byte = 0; byte < 4; ++byte)
            value |= static_cast<std::uint32_t>(data[offset + byte]) << (8 * byte);
        offset += 4;
        return value;
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    float f32()
    {
        const std::uint32_t bits = u32();
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    const unsigned char* take(std::size_t count)
    {
        const unsigned char* at = data + offset;
        offset += count;
        return at;
    }

private:
    const unsigned char* data;
    std::size_t size;
    std::size_t offset = 0;
};

bool finite(std::initializer_list<float> values)
{
    for (float value : values)
    {
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

// The size Detour needs to read a layer's header at all.
constexpr std::size_t LAYER_HEADER_SIZE = (sizeof(dtTileCacheLayerHeader) + 3) & ~std::size_t(3);

bool near(float value, float expected, float tolerance)
{
    return std::fabs(value - expected) <= tolerance;
}

// The block of the codec tile layers were stored in before FastLZ: the cells' byte count, an FNV-1a hash of
// the LZ4 payload, then the payload.
bool isEarlierCodecBlock(const unsigned char* block, std::size_t size, std::size_t cellBytes)
{
    constexpr std::size_t BLOCK_HEADER = 8;
    if (size < BLOCK_HEADER)
        return false;
    const auto u32 = [](const unsigned char* at)
    {
        return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
               static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
    };
    std::uint32_t hash = 2166136261u;
    for (std::size_t index = BLOCK_HEADER; index < size; ++index)
        hash = (hash ^ block[index]) * 16777619u;
    return u32(block) == cellBytes && u32(block + 4) == hash;
}

// Detour builds contours and polygons from the cells without checking them: a connection that leads off the grid
// makes it read outside the layer and walk contours of no vertices (a division by zero), so every cell is held
// to what the layer builder writes. Empty when the cells are sound, else the first damaged cell and why.
std::string damagedCell(const dtTileCacheLayerHeader& header, const unsigned char* heights,
                        const unsigned char* areas, const unsigned char* connections, const dtTileCacheParams& cache)
{
    const int w = header.width;
    const int h = header.height;
    // Cells beside a portal are raised to the next layer's floor, at most a step above the layer's own range.
    const double climb = std::floor(double(cache.walkableClimb) / double(cache.ch));
    const double highest = std::min(254.0, double(header.hmax - header.hmin) + std::max(0.0, climb));
    static const int dx[4] = {-1, 0, 1, 0};
    static const int dy[4] = {0, 1, 0, -1};
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            const int index = x + y * w;
            const std::string cell = "cell " + std::to_string(x) + ", " + std::to_string(y);
            const unsigned char area = areas[index];
            const unsigned char connection = connections[index];
            if (area == DT_TILECACHE_NULL_AREA)
            {
                if (connection != 0)
                    return cell + ": an empty cell with connections";
                continue;
            }
            if (area > DT_TILECACHE_WALKABLE_AREA)
                return cell + ": area " + std::to_string(area);
            if (heights[index] > highest)
                return cell + ": height " + std::to_string(heights[index]) + " outside the layer's range";
            const int joined = connection & 0xf;
            const int portals = connection >> 4;
            if (joined & portals)
                return cell + ": a connection and a portal on one side";
            for (int dir = 0; dir < 4; ++dir)
            {
                if (!(joined & (1 << dir)))
                    continue;
                const int nx = x + dx[dir];
                const int ny = y + dy[dir];
                if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                    return cell + ": a connection leads off the grid";
                if (areas[nx + ny * w] == DT_TILECACHE_NULL_AREA)
                    return cell + ": a connection leads to an empty cell";
            }
        }
    }
    return std::string();
}

// Detour trusts a layer's header completely: a grid shape that does not match the compressed cells it carries
// makes it read past them and divide by empty rows. So every field is checked against the tile cache's
// parameters and the bytes present, and then the cells themselves. Empty when the layer is sound; else
// `field` names the first damaged header field, or `cell` the first damaged cell, or `earlierCodec` is set for a
// layer of the codec used before FastLZ.
struct LayerDamage
{
    std::string field;
    std::string cell;
    bool earlierCodec = false;
};

LayerDamage damagedLayer(const unsigned char* data, std::size_t size, const dtTileCacheParams& cache)
{
    LayerDamage damage;
    const auto field = [&](const char* name)
    {
        damage.field = name;
        return damage;
    };
    dtTileCacheLayerHeader header;
    std::memcpy(&header, data, sizeof header); // the layout Detour itself reads
    if (header.magic != DT_TILECACHE_MAGIC)
        return field("magic");
    if (header.version != DT_TILECACHE_VERSION)
        return field("version");
    if (header.tlayer < 0 || header.tlayer > 255)
        return field("layer");
    if (!finite({header.bmin[0], header.bmin[1], header.bmin[2], header.bmax[0], header.bmax[1], header.bmax[2]}) ||
        header.bmin[0] > header.bmax[0] || header.bmin[1] > header.bmax[1] || header.bmin[2] > header.bmax[2])
        return field("bounds");
    if (header.hmin > header.hmax)
        return field("height range");
    // A layer may carry a border of cells around its tile, so its grid is at least the tile's.
    if (header.width < cache.width)
        return field("width");
    if (header.height < cache.height)
        return field("height");
    if (header.minx > header.maxx || header.maxx >= header.width || header.miny > header.maxy ||
        header.maxy >= header.height)
        return field("usable area");
    // The bounds span the grid and are centred on the tile's place in the cache's grid of tiles.
    const float tolerance = cache.cs * 0.5f;
    const float tileX = static_cast<float>(cache.width) * cache.cs;
    const float tileZ = static_cast<float>(cache.height) * cache.cs;
    if (!near(header.bmax[0] - header.bmin[0], static_cast<float>(header.width) * cache.cs, tolerance) ||
        !near(header.bmax[2] - header.bmin[2], static_cast<float>(header.height) * cache.cs, tolerance))
        return field("bounds");
    if (!near((header.bmin[0] + header.bmax[0]) * 0.5f, cache.orig[0] + (static_cast<float>(header.tx) + 0.5f) * tileX,
              tolerance) ||
        !near((header.bmin[2] + header.bmax[2]) * 0.5f, cache.orig[2] + (static_cast<float>(header.ty) + 0.5f) * tileZ,
              tolerance))
        return field("position");
    // The cells behind the header: heights, areas and connections, a byte each, exactly. Detour decompresses
    // into a buffer of that size and takes whatever came out, so a short or damaged block is refused here.
    const std::size_t cellCount = static_cast<std::size_t>(header.width) * header.height;
    const std::size_t cellBytes = cellCount * 3;
    std::vector<unsigned char> cells(cellBytes + 1);
    const unsigned char* block = data + LAYER_HEADER_SIZE;
    const std::size_t blockSize = size - LAYER_HEADER_SIZE;
    const long produced = FastLZ::decompress(block, blockSize, cells.data(), cells.size());
    if (produced != static_cast<long>(cellBytes))
    {
        damage.earlierCodec = isEarlierCodecBlock(block, blockSize, cellBytes);
        return field("cells");
    }
    damage.cell = damagedCell(header, cells.data(), cells.data() + cellCount, cells.data() + 2 * cellCount, cache);
    return damage;
}
}

namespace NavMeshFile
{
std::string write(const Contents& contents)
{
    Writer out;
    out.i32(MAGIC);
    out.i32(VERSION);
    out.i32(static_cast<std::int32_t>(contents.tiles.size()));
    const dtNavMeshParams& mesh = contents.meshParams;
    for (float value : mesh.orig)
        out.f32(value);
    out.f32(mesh.tileWidth);
    out.f32(mesh.tileHeight);
    out.i32(mesh.maxTiles);
    out.i32(mesh.maxPolys);
    const dtTileCacheParams& cache = contents.cacheParams;
    for (float value : cache.orig)
        out.f32(value);
    out.f32(cache.cs);
    out.f32(cache.ch);
    out.i32(cache.width);
    out.i32(cache.height);
    out.f32(cache.walkableHeight);
    out.f32(cache.walkableRadius);
    out.f32(cache.walkableClimb);
    out.f32(cache.maxSimplificationError);
    out.i32(cache.maxTiles);
    out.i32(cache.maxObstacles);
    for (const Tile& tile : contents.tiles)
    {
        out.u32(tile.reference);
        out.i32(static_cast<std::int32_t>(tile.data.size()));
        out.bytes.append(reinterpret_cast<const char*>(tile.data.data()), tile.data.size());
    }
    return out.bytes;
}

bool read(const unsigned char* bytes, std::size_t size, Contents& contents, std::string& error)
{
    contents = Contents();
    if (!bytes || size < HEADER_SIZE)
    {
        error = "the header is cut short";
        return false;
    }
    Reader in(bytes, size);
    if (in.i32() != MAGIC)
    {
        error = "it is not a navigation mesh file";
        return false;
    }
    const std::int32_t version = in.i32();
    if (version != VERSION)
    {
        error = "unknown version " + std::to_string(version);
        return false;
    }
    const std::int32_t tileCount = in.i32();
    dtNavMeshParams& mesh = contents.meshParams;
    for (float& value : mesh.orig)
        value = in.f32();
    mesh.tileWidth = in.f32();
    mesh.tileHeight = in.f32();
    mesh.maxTiles = in.i32();
    mesh.maxPolys = in.i32();
    dtTileCacheParams& cache = contents.cacheParams;
    for (float& value : cache.orig)
        value = in.f32();
    cache.cs = in.f32();
    cache.ch = in.f32();
    cache.width = in.i32();
    cache.height = in.i32();
    cache.walkableHeight = in.f32();
    cache.walkableRadius = in.f32();
    cache.walkableClimb = in.f32();
    cache.maxSimplificationError = in.f32();
    cache.maxTiles = in.i32();
    cache.maxObstacles = in.i32();

    if (!finite({mesh.orig[0], mesh.orig[1], mesh.orig[2], mesh.tileWidth, mesh.tileHeight, cache.orig[0],
                 cache.orig[1], cache.orig[2], cache.cs, cache.ch, cache.walkableHeight, cache.walkableRadius,
                 cache.walkableClimb, cache.maxSimplificationError}) ||
        mesh.tileWidth <= 0.0f || mesh.tileHeight <= 0.0f || cache.cs <= 0.0f || cache.ch <= 0.0f)
    {
        error = "the mesh parameters are damaged";
        return false;
    }
    if (mesh.maxTiles < 1 || mesh.maxTiles > MAX_MESH_TILES || mesh.maxPolys < 1 ||
        mesh.maxPolys > MAX_POLYS_PER_TILE || cache.maxTiles < 0 || cache.maxTiles > MAX_CACHE_TILES ||
        cache.maxObstacles < 0 || cache.maxObstacles > MAX_OBSTACLES || cache.width < 1 || cache.width > 255 ||
        cache.height < 1 || cache.height > 255)
    {
        error = "a mesh limit is out of range";
        return false;
    }
    // The writer always gives the mesh tiles the cache's size; any other size makes every query search the wrong
    // tiles (one path took 37 s).
    const auto tiedTo = [](float value, float expected)
    { return std::fabs(value - expected) <= std::fabs(expected) * 1e-5f; };
    if (!tiedTo(mesh.tileWidth, cache.cs * static_cast<float>(cache.width)) ||
        !tiedTo(mesh.tileHeight, cache.cs * static_cast<float>(cache.height)))
    {
        error = "the mesh's tile size does not match its tile cache";
        return false;
    }
    if (tileCount < 0 || tileCount > cache.maxTiles)
    {
        error = "the tile count " + std::to_string(tileCount) + " is out of range";
        return false;
    }

    for (std::int32_t index = 0; index < tileCount; ++index)
    {
        if (in.remaining() < TILE_HEADER_SIZE)
        {
            error = "tile " + std::to_string(index) + " of " + std::to_string(tileCount) + " is missing";
            return false;
        }
        const std::uint32_t reference = in.u32();
        const std::int32_t dataSize = in.i32();
        if (reference == 0 || dataSize == 0)
            break;
        if (dataSize < static_cast<std::int32_t>(LAYER_HEADER_SIZE) ||
            static_cast<std::size_t>(dataSize) > in.remaining())
        {
            error = "tile " + std::to_string(index) + " is cut short or damaged";
            return false;
        }
        Tile tile;
        tile.reference = reference;
        const unsigned char* data = in.take(static_cast<std::size_t>(dataSize));
        const LayerDamage damage = damagedLayer(data, static_cast<std::size_t>(dataSize), cache);
        if (damage.earlierCodec)
        {
            error = "it was made by an earlier build of the editor, whose navigation meshes this one cannot read; "
                    "bake the navigation mesh again";
            return false;
        }
        if (!damage.field.empty())
        {
            error = "tile " + std::to_string(index) + " has a damaged layer header (" + damage.field + ")";
            return false;
        }
        if (!damage.cell.empty())
        {
            error = "tile " + std::to_string(index) + " is damaged (" + damage.cell + ")";
            return false;
        }
        tile.data.assign(data, data + dataSize);
        contents.tiles.push_back(std::move(tile));
    }
    return true;
}
}

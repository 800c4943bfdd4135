/*
 * Decides whether the bytes of a terrain file are fit for OGRE to load, and writes a terrain to
 * disk without exposing a half-written file. The check walks nested chunks with bounded cursors:
 * header, settings, height levels, then one zlib stream with layers, blend data and derived maps.
 * The settings come first because their sizes fix how many bytes later parts must hold. A failed
 * test throws a reason, which the check catches and returns as text; an empty string means
 * success, in saving too. Saving fills a temporary file, compares it with the target, and replaces
 * the target by a rename.
 */
#include "Engine/Terrain/TerrainFile.h"

#include "Engine/Core/FileSystemHelpers.h"

#include <OgreDataStream.h>
#include <OgreException.h>
#include <OgrePixelFormat.h>
#include <OgreStreamSerialiser.h>
#include <Terrain/OgreTerrain.h>
#include <Terrain/OgreTerrainMaterialGenerator.h>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr std::uint32_t HEADER_ID = 0x0001;
// Identifier 4, version 2, data length 4 and checksum 4 bytes, which makes 14; the stored length
// counts the data alone, without these.
constexpr std::size_t CHUNK_HEADER = 14;
constexpr unsigned MAX_SIZE = 4097;       // points along a side; the Terrain window offers up to 2049
constexpr unsigned MAX_BLEND_SIZE = 4096; // blend map texels along a side; the engine's terrains have 1024
constexpr unsigned MAX_LAYERS = 32;       // the material draws six
constexpr unsigned MAX_SAMPLERS = 16;
constexpr unsigned MAX_MAP_SIZE = 8192;   // texels along a side of a derived map
// Caps the stream of layers and maps, whose size is not known beforehand; a level of heights is
// held to its exact size instead.
constexpr std::size_t MAX_INFLATED = std::size_t(1) << 30; // bytes of one zlib stream

// Thrown by the helpers below and caught in `TerrainFile::check`, which returns the reason to its
// caller as it stands.
struct Refused
{
    std::string reason;
};

// Copies the letters in memory order, just as the cursor copies identifiers out of the file, so
// the two compare directly. The array of five takes four letters and the terminating zero.
std::uint32_t id(const char (&letters)[5])
{
    std::uint32_t value = 0;
    std::memcpy(&value, letters, 4);
    return value;
}

bool powerOfTwoPlusOne(unsigned value)
{
    // A power of two shares no bit with the number below it: 513 gives 512 & 511 = 0, while 514
    // gives 513 & 512 = 512. The lower bound of 3 also keeps the subtractions from wrapping at 0
    // and 1.
    return value >= 3 && ((value - 1) & (value - 2)) == 0;
}

// Rounds down, and gives 0 for both 0 and 1; the callers pass exact powers of two, such as 512 for
// 9.
unsigned log2Of(unsigned value)
{
    unsigned bits = 0;
    while (value > 1)
    {
        value >>= 1;
        ++bits;
    }
    return bits;
}

// Reads bytes from [at, end) and refuses, by name, whatever runs past the end.
class Cursor
{
public:
    Cursor(const char* begin, const char* end) : at(begin), end(end) {}

    std::size_t left() const { return static_cast<std::size_t>(end - at); }
    const char* position() const { return at; }

    template <class T> T read(const char* what)
    {
        T value;
        if (left() < sizeof value)
            throw Refused{std::string(what) + " is cut short"};
        // Copied rather than read through a cast pointer, since fields follow each other without
        // padding and may lie at unaligned addresses.
        std::memcpy(&value, at, sizeof value);
        at += sizeof value;
        return value;
    }
    float finite(const char* what)
    {
        const float value = read<float>(what);
        if (!std::isfinite(value))
            throw Refused{std::string(what) + " is not a finite number"};
        return value;
    }
    // Passes over a string stored as a 32-bit length and that many bytes, without a terminator;
    // the content is not looked at.
    void text(const char* what)
    {
        const auto length = read<std::uint32_t>(what);
        skip(length, what);
    }
    void skip(std::size_t count, const char* what)
    {
        // Compares against what is left instead of moving first, so a huge count cannot carry the
        // position past the end.
        if (left() < count)
            throw Refused{std::string(what) + " is cut short"};
        at += count;
    }
    // The data of the chunk that starts here, which must be `name` of `version` and lie within what is left.
    Cursor chunk(std::uint32_t name, std::uint16_t version, const char* what)
    {
        if (left() < CHUNK_HEADER)
            throw Refused{std::string(what) + " is cut short"};
        const auto chunkId = read<std::uint32_t>(what);
        const auto chunkVersion = read<std::uint16_t>(what);
        const auto length = read<std::uint32_t>(what);
        const auto checksum = read<std::uint32_t>(what);
        // The checksum is tested before the version and the length are trusted: a damaged header
        // is thus reported as damage, not as a foreign version or a short file.
        if (chunkId != name || TerrainFile::chunkChecksum(chunkId, chunkVersion, length) != checksum)
            throw Refused{std::string(what) + " is missing or damaged"};
        if (chunkVersion != version)
            throw Refused{std::string(what) + " has a version this program does not read"};
        if (length > left())
            throw Refused{std::string(what) + " is cut short"};
        // The returned cursor ends where the chunk ends, so reads inside it cannot stray into the
        // next one, while this cursor already stands behind it. Both point into the same bytes,
        // which must outlive them.
        Cursor data(at, at + length);
        at += length;
        return data;
    }
    // OGRE skips what a chunk holds past what it reads, inside a zlib stream; a file the engine wrote never needs
    // that, so a chunk must hold exactly its fields.
    void finish(const char* what) const
    {
        if (left() != 0)
            throw Refused{std::string(what) + " holds more than its fields"};
    }
    // Peeks without moving, so the `chunk` call that follows reads the same header again. Fewer
    // bytes than a header count as no chunk.
    bool nextChunkIs(std::uint32_t name) const
    {
        std::uint32_t next = 0;
        if (left() < CHUNK_HEADER)
            return false;
        std::memcpy(&next, at, sizeof next);
        return next == name;
    }

private:
    const char* at;
    const char* end;
};

// The whole zlib stream of `data`, which must end within it and inflate to at most `limit` bytes.
std::string inflateAll(const Cursor& data, std::size_t limit, const char* what)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        throw Refused{std::string(what) + " cannot be unpacked"};
    // zlib declares its input pointer without const, but inflating does not write to the input.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.position()));
    stream.avail_in = static_cast<uInt>(data.left());
    std::string out;
    int status = Z_OK;
    while (status == Z_OK)
    {
        const std::size_t done = out.size();
        // Tested before each new block, so a small stream that unpacks enormously is stopped after
        // passing the limit by at most one block of 65536 bytes.
        if (done > limit)
            break;
        out.resize(done + 65536);
        stream.next_out = reinterpret_cast<Bytef*>(&out[done]);
        stream.avail_out = 65536;
        status = inflate(&stream, Z_NO_FLUSH);
        // Trims the block to what was written, so that the size is the true count and the next
        // block continues without a gap.
        out.resize(done + (65536 - stream.avail_out));
        // Without input left and without the stream's end, the stream is cut.
        if (status == Z_BUF_ERROR || (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0))
            break;
    }
    // Frees zlib's state ahead of the two refusals below, which would otherwise leak it.
    inflateEnd(&stream);
    if (status != Z_STREAM_END)
        throw Refused{std::string(what) + " is cut short or damaged"};
    // Still needed after a proper end, because the last block may have run past the limit: with a
    // limit of 8712 bytes, the first block has room for 65536.
    if (out.size() > limit)
        throw Refused{std::string(what) + " unpacks to more than it may hold"};
    return out;
}

// Takes the levels from coarsest to finest, each a chunk with its own zlib stream, and leaves the
// cursor behind the last one. The sizes must have passed the tests in `check`, or the level count
// could wrap below zero.
void checkLevels(Cursor& terrain, unsigned size, unsigned minBatch)
{
    // For 513 points and a smallest batch of 33 this is 9 - 5 + 1 = 5 levels.
    const unsigned levels = log2Of(size - 1) - log2Of(minBatch - 1) + 1;
    for (unsigned level = levels; level-- > 0;)
    {
        const std::size_t side = ((size - 1) >> level) + 1;
        const std::size_t coarser = level + 1 == levels ? 0 : ((size - 1) >> (level + 1)) + 1;
        // A level stores just the points that the coarser ones lack, with two floats for each.
        // With 513 points and 5 levels, level 4 has 33 * 33 = 1089 points or 8712 bytes; level 3
        // has 65 * 65 - 1089 = 3136 points or 25088 bytes.
        const std::size_t bytes = (side * side - coarser * coarser) * 2 * sizeof(float);
        const std::string points = inflateAll(terrain.chunk(id("TLDA"), 1, "a level of heights"), bytes,
                                              "a level of heights");
        if (points.size() != bytes)
            throw Refused{"a level of heights has the wrong number of points"};
        for (std::size_t at = 0; at < points.size(); at += sizeof(float))
        {
            float value;
            std::memcpy(&value, &points[at], sizeof value);
            if (!std::isfinite(value))
                throw Refused{"a height is not a finite number"};
        }
    }
}

// Works on the unpacked stream in its stored order: declaration, layers, blend data, derived maps.
// The sampler count from the declaration decides how many texture names each layer has. A null
// `expected` skips the comparison with the engine's declaration but keeps the other tests.
void checkLayers(const std::string& rest, unsigned size, const Ogre::TerrainLayerDeclaration* expected)
{
    Cursor cursor(rest.data(), rest.data() + rest.size());
    Cursor declaration = cursor.chunk(id("TDCL"), 1, "the layer declaration");
    const unsigned samplers = declaration.read<std::uint8_t>("the layer declaration");
    if (samplers == 0 || samplers > MAX_SAMPLERS)
        throw Refused{"the layer declaration has " + std::to_string(samplers) + " samplers"};
    Ogre::TerrainLayerDeclaration read;
    for (unsigned sampler = 0; sampler < samplers; ++sampler)
    {
        Cursor entry = declaration.chunk(id("TSAM"), 1, "a layer sampler");
        const auto length = entry.read<std::uint32_t>("a layer sampler");
        // Must precede the assignment of the alias, which copies from the raw position without a
        // bound of its own.
        if (length > entry.left())
            throw Refused{"a layer sampler is cut short"};
        Ogre::TerrainLayerSampler taken;
        taken.alias.assign(entry.position(), length);
        entry.skip(length, "a layer sampler");
        const unsigned format = entry.read<std::uint8_t>("a layer sampler");
        // Tested while still a plain number, so no value outside the enumeration is cast to a
        // pixel format.
        if (format >= Ogre::PF_COUNT)
            throw Refused{"a layer sampler has an unknown pixel format"};
        taken.format = static_cast<Ogre::PixelFormat>(format);
        entry.finish("a layer sampler");
        read.samplers.push_back(taken);
    }
    const unsigned elements = declaration.read<std::uint8_t>("the layer declaration");
    for (unsigned element = 0; element < elements; ++element)
    {
        Cursor entry = declaration.chunk(id("TSEL"), 1, "a layer element");
        const unsigned source = entry.read<std::uint8_t>("a layer element");
        const unsigned semantic = entry.read<std::uint8_t>("a layer element");
        const unsigned first = entry.read<std::uint8_t>("a layer element");
        const unsigned count = entry.read<std::uint8_t>("a layer element");
        // An element takes `count` of a sampler's four channels from `first` on: 3 and 1 fit, 3
        // and 2 do not.
        if (source >= samplers || semantic > Ogre::TLSS_SPECULAR || count == 0 || first + count > 4)
            throw Refused{"a layer element does not fit its sampler"};
        entry.finish("a layer element");
        read.elements.emplace_back(static_cast<Ogre::uint8>(source),
                                   static_cast<Ogre::TerrainLayerSamplerSemantic>(semantic),
                                   static_cast<Ogre::uint8>(first), static_cast<Ogre::uint8>(count));
    }
    declaration.finish("the layer declaration");
    // Compared as a whole, so samplers and elements must agree in order as well as in content.
    if (expected && !(read == *expected))
        throw Refused{"its layer declaration is not the one the engine's terrain material takes"};

    const unsigned layers = cursor.read<std::uint8_t>("the layer list");
    if (layers > MAX_LAYERS)
        throw Refused{"the terrain has " + std::to_string(layers) + " layers"};
    for (unsigned layer = 0; layer < layers; ++layer)
    {
        Cursor entry = cursor.chunk(id("TLIN"), 1, "a layer");
        if (!(entry.finite("a layer's world size") > 0.0f))
            throw Refused{"a layer's world size is not above zero"};
        for (unsigned sampler = 0; sampler < samplers; ++sampler)
            entry.text("a layer's texture name");
        entry.finish("a layer");
    }
    const unsigned blendSize = cursor.read<std::uint16_t>("the blend data");
    if (blendSize < 2 || blendSize > MAX_BLEND_SIZE || (blendSize & (blendSize - 1)) != 0)
        throw Refused{"the blend maps are " + std::to_string(blendSize) + " texels wide"};
    // OGRE's count of blend textures (`Terrain::getBlendTextureCount`), a terrain without layers included.
    const std::size_t textures = (static_cast<int>(layers) - 2) / 4 + 1;
    // The division rounds toward zero, and the cast to int keeps 0 layers from wrapping: 0 to 5
    // layers give 1 texture, 6 give 2. Each has four bytes per texel, so 6 layers at 1024 texels
    // skip 2 * 4 * 1024 * 1024 = 8388608 bytes.
    cursor.skip(textures * 4 * blendSize * blendSize, "the blend data");

    // Derived maps are optional; the loop takes however many follow, none included, and tells them
    // apart by name.
    while (cursor.nextChunkIs(id("TDDA")))
    {
        Cursor map = cursor.chunk(id("TDDA"), 1, "a derived map");
        const auto length = map.read<std::uint32_t>("a derived map's name");
        if (length > map.left())
            throw Refused{"a derived map's name is cut short"};
        const std::string name(map.position(), length);
        map.skip(length, "a derived map's name");
        const std::size_t side = map.read<std::uint16_t>("a derived map");
        if (side == 0 || side > MAX_MAP_SIZE)
            throw Refused{"the " + name + " is " + std::to_string(side) + " texels wide"};
        // Bytes per texel, which the name alone decides; the file stores no format for a map.
        std::size_t texel = 0;
        if (name == "normalmap" || name == "colourmap")
            texel = 3;
        else if (name == "lightmap")
            texel = 1;
        else if (name == "compositemap")
            texel = 4;
        else
            throw Refused{"a derived map has a name OGRE does not know"};
        if (name == "normalmap" && side != size)
            throw Refused{"the normal map does not match the terrain's size"};
        map.skip(side * side * texel, "a derived map");
        // Together with the skip this demands an exact size: a lightmap 512 texels wide must have
        // 262144 bytes of texels, no fewer and no more.
        map.finish("a derived map");
    }
}
}

namespace
{
// Must match the writer's hash bit for bit, or intact files would be refused. Passing one result
// as the next call's `hash` chains several fields into one value.
std::uint32_t hsiehHash(const unsigned char* data, std::size_t length, std::uint32_t hash)
{
    // Joins two bytes with the lower one first, whatever the machine's byte order: 0x34, 0x12
    // gives 0x1234.
    const auto pair = [&](std::size_t at) { return static_cast<std::uint32_t>(data[at] | (data[at + 1] << 8)); };
    // A zero start is replaced by the length, so the first field of a chain begins from 4 when it
    // is four bytes long.
    if (hash == 0)
        hash = static_cast<std::uint32_t>(length);
    std::size_t at = 0;
    // Leaves `at` on the first byte after the full blocks, where the switch below picks up the
    // rest.
    for (std::size_t block = 0; block < length / 4; ++block, at += 4)
    {
        hash += pair(at);
        const std::uint32_t mixed = (pair(at + 2) << 11) ^ hash;
        hash = (hash << 16) ^ mixed;
        hash += hash >> 11;
    }
    // The odd bytes count as signed, as the original's chars do.
    switch (length & 3)
    {
    case 3:
        hash += pair(at);
        hash ^= hash << 16;
        hash ^= static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(data[at + 2]))) << 18;
        hash += hash >> 11;
        break;
    // The two-byte version field lands here directly, having no full block of four.
    case 2:
        hash += pair(at);
        hash ^= hash << 11;
        hash += hash >> 17;
        break;
    case 1:
        // Sign extension matters from 0x80 up: the byte 0xFF adds 0xFFFFFFFF, which is the same as
        // subtracting 1, rather than 255.
        hash += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(data[at])));
        hash ^= hash << 10;
        hash += hash >> 1;
        break;
    default:
        break;
    }
    hash ^= hash << 3;
    hash += hash >> 5;
    hash ^= hash << 4;
    hash += hash >> 17;
    hash ^= hash << 25;
    hash += hash >> 6;
    return hash;
}
}

// Chains the three header fields in the order in which they are stored. The chunk's data takes no
// part, so a matching checksum vouches for the header alone.
std::uint32_t TerrainFile::chunkChecksum(std::uint32_t id, std::uint16_t version, std::uint32_t length)
{
    std::uint32_t hash = hsiehHash(reinterpret_cast<const unsigned char*>(&id), sizeof id, 0);
    hash = hsiehHash(reinterpret_cast<const unsigned char*>(&version), sizeof version, hash);
    return hsiehHash(reinterpret_cast<const unsigned char*>(&length), sizeof length, hash);
}

// Returns an empty string for a file that passes, else the reason for refusing it. The cursors
// point into `bytes` throughout, and nothing of the terrain is built.
std::string TerrainFile::check(const std::string& bytes, const Ogre::TerrainLayerDeclaration* declaration)
{
    try
    {
        Cursor file(bytes.data(), bytes.data() + bytes.size());
        Cursor header = file.chunk(HEADER_ID, 1, "the file's header");
        if (header.read<std::uint8_t>("the file's header") != 0)
            throw Refused{"the file stores double-precision numbers"};
        Cursor terrain = file.chunk(id("TERR"), 2, "the terrain");

        Cursor info = terrain.chunk(id("TGIN"), 1, "the terrain's settings");
        const unsigned alignment = info.read<std::uint8_t>("the terrain's settings");
        const unsigned size = info.read<std::uint16_t>("the terrain's settings");
        const float worldSize = info.finite("the terrain's world size");
        const unsigned maxBatch = info.read<std::uint16_t>("the terrain's settings");
        const unsigned minBatch = info.read<std::uint16_t>("the terrain's settings");
        for (int axis = 0; axis < 3; ++axis)
            info.finite("the terrain's position");
        // The settings are thus exactly 1 + 2 + 4 + 2 + 2 + 12 = 23 bytes.
        info.finish("the terrain's settings");
        if (alignment > Ogre::Terrain::ALIGN_Y_Z)
            throw Refused{"the terrain's alignment is unknown"};
        if (!powerOfTwoPlusOne(size) || size > MAX_SIZE)
            throw Refused{"the terrain is " + std::to_string(size) + " points wide"};
        if (!(worldSize > 0.0f))
            throw Refused{"the terrain's world size is not above zero"};
        // With the smallest batch no larger than the terrain, `checkLevels` finds at least one
        // level; the two being equal gives exactly one.
        if (!powerOfTwoPlusOne(minBatch) || !powerOfTwoPlusOne(maxBatch) || minBatch > maxBatch ||
            maxBatch > size || maxBatch > Ogre::Terrain::TERRAIN_MAX_BATCH_SIZE)
            throw Refused{"the terrain's batch sizes do not fit it"};

        // Has to run before the next line: it moves `terrain` past the height chunks, and what is
        // left then is the zlib stream of layers and maps, which has no chunk header of its own.
        checkLevels(terrain, size, minBatch);
        checkLayers(inflateAll(terrain, MAX_INFLATED, "the layers and maps"), size, declaration);
        return std::string();
    }
    catch (const Refused& refused)
    {
        return refused.reason;
    }
}

namespace
{
// Both files open at their end, so `tellg` gives their sizes. These must be equal before the
// comparison, because `std::equal` gets no end for the second file. A file that cannot be opened,
// such as a target not saved before, counts as different.
bool sameContent(const std::string& first, const std::string& second)
{
    std::ifstream a(first, std::ios::binary | std::ios::ate), b(second, std::ios::binary | std::ios::ate);
    if (!a || !b || a.tellg() != b.tellg())
        return false;
    a.seekg(0);
    b.seekg(0);
    return std::equal(std::istreambuf_iterator<char>(a), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(b));
}
}

// Returns an empty string on success, else a reason. The temporary file lies in the target's
// folder, so the rename stays within one file system and swaps the content in one step; until then
// the target keeps its old bytes.
std::string TerrainFile::save(Ogre::Terrain& terrain, const std::string& path)
{
    const std::string folder = FileSystemHelpers::getFilePath(path);
    const std::string name = FileSystemHelpers::getFileName(path);
    FileSystemHelpers::removeStaleTemporaryFiles(path);
    // Shared by all calls and atomic, so saves running at once in this process try different
    // numbers.
    static std::atomic<unsigned> counter{0};
    std::string temporary;
    // Only a name already taken leads to another try; a different error, such as a folder without
    // write permission, would repeat and ends the loop.
    for (int attempt = 0; attempt < 100 && temporary.empty(); ++attempt)
    {
        const std::string candidate = folder + FileSystemHelpers::temporaryFileName(name, counter++);
        // Made here, so that only a file of this save is ever removed again.
        const int made = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (made >= 0)
        {
            ::close(made);
            temporary = candidate;
        }
        else if (errno != EEXIST)
        {
            break;
        }
    }
    if (temporary.empty())
        return "no temporary file can be made beside it";

    std::string error;
    try
    {
        auto* file = new std::fstream(temporary, std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
        // The `true` hands the file stream over: closing the data stream deletes it.
        Ogre::DataStreamPtr stream(new Ogre::FileStreamDataStream(file, true));
        {
            Ogre::StreamSerialiser serialiser(stream);
            terrain.save(serialiser);
        }
        // Read before the close, after which `file` points to a deleted object.
        const bool written = !file->fail();
        stream->close();
        if (!written)
            error = "it cannot be written";
    }
    catch (const Ogre::Exception& exception)
    {
        error = exception.getDescription();
    }
    if (error.empty() && sameContent(temporary, path))
    {
        // A terrain that only seems changed (OGRE marks one changed as it loads) leaves its file untouched.
        ::unlink(temporary.c_str());
        return std::string();
    }
    if (error.empty())
    {
        // The bytes reach the disk before the rename does, and the folder after it.
        const int descriptor = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
        // A fresh descriptor will do, since `fsync` flushes the file's data whichever descriptor
        // wrote it.
        const bool synced = descriptor >= 0 && ::fsync(descriptor) == 0;
        if (descriptor >= 0)
            ::close(descriptor);
        // A failed sync skips the rename, so unsynced bytes do not replace the target. Once the
        // rename is done, the temporary name no longer exists; a folder that fails to sync
        // therefore returns at once, with the new content already in place.
        if (!synced || ::rename(temporary.c_str(), path.c_str()) != 0)
            error = "it cannot be written";
        else if (!FileSystemHelpers::syncFolder(folder.empty() ? std::string("./") : folder))
            return "its folder cannot be written to the disk";
        else
            return std::string();
    }
    ::unlink(temporary.c_str());
    // Reached when writing, syncing or renaming failed; the temporary file is removed and the
    // target still has its former content.
    return error;
}

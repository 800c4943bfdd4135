#pragma once

#include <cstdint>
#include <string>

namespace Ogre
{
class Terrain;
struct TerrainLayerDeclaration;
}

// The ".terrain" file: OGRE 1.12's own terrain data, which `Ogre::Terrain` reads and writes. OGRE reads it without
// checking it (a damaged one hangs it for good or ends the program), so every file is checked here first.
//
// Layout (little-endian). A chunk is a 14-byte header, id (4 bytes, the four letters in file order), version
// (uint16), length of the data that follows (uint32), checksum (uint32, `chunkChecksum`), then its data; chunks
// nest inside the data of others.
//   header chunk: id 0x00000001, version 1, length 1: one byte, 0 (reals are 4-byte floats)
//   "TERR" version 2, to the end of the file:
//     "TGIN" version 1, 23 bytes: alignment (uint8, 0 to 2), size (uint16, points along a side), world size
//            (float), largest and smallest batch (uint16 each), position (3 floats)
//     one "TLDA" version 1 per level of detail, the coarsest first: a zlib stream of the points that level adds
//            (a height and a delta, two floats each): side(l)² - side(l + 1)² points with side(l) = (size - 1) / 2^l
//            + 1 and side(levels) = 0
//     the rest of "TERR": one zlib stream of
//       "TDCL" version 1: sampler count (uint8), per sampler "TSAM" version 1 (alias text, pixel format uint8);
//              element count (uint8), per element "TSEL" version 1 (sampler, semantic, first channel, channels:
//              uint8 each)
//       layer count (uint8), per layer "TLIN" version 1 (world size float, one texture name text per sampler)
//       blend map size (uint16), then per blend texture ((layers - 2) / 4 + 1 of them) size² × 4 bytes
//       "TDDA" version 1 chunks, each a name text, a size s (uint16) and the map: "normalmap" s² × 3 bytes,
//              "colourmap" s² × 3, "lightmap" s², "compositemap" s² × 4
// A text is its length (uint32) and its bytes.
class TerrainFile
{
public:
    // Empty when OGRE can read the bytes as a terrain; otherwise what is wrong with them, in a few words. With a
    // declaration, the file's layer declaration must be that one: OGRE gives up on a terrain whose declaration its
    // material generator does not take, and then waits for it for good.
    static std::string check(const std::string& bytes, const Ogre::TerrainLayerDeclaration* declaration = nullptr);
    // Writes the terrain to `path` through a temporary file beside it, flushed to the disk and renamed over the
    // old file, so that a failed or killed save leaves the old file whole; a file that already holds the same
    // bytes is left as it is. Empty on success, else the reason.
    static std::string save(Ogre::Terrain& terrain, const std::string& path);
    // The checksum of a chunk header as OGRE's library writes it: Paul Hsieh's hash of the id, then of the version
    // and the length, each hash starting from the one before (the first from its length). OGRE's header file now
    // gives another hash under the library's name for it, so it is computed here.
    static std::uint32_t chunkChecksum(std::uint32_t id, std::uint16_t version, std::uint32_t length);
};

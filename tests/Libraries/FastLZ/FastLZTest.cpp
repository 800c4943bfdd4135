/*
 * Checks the FastLZ codec in both directions. Decoding is tried on blocks spelled out byte by
 * byte, so it is judged without help from the compressor, and damaged blocks must be refused.
 * Compression is judged by sending inputs through compress and decode and comparing the bytes,
 * with limits on the compressed size. The two helpers wrap the library's raw-pointer calls in
 * vectors: a negative count from decompress becomes a refusal, and a count of 0 from compress
 * becomes an empty block.
 */
#include "Libraries/FastLZ/FastLZ.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The block's bytes decompressed with room for `capacity`; nullopt-like: `ok` false when refused.
struct Decoded
{
    bool ok = false;
    Bytes bytes;
};

// The output starts at full capacity and is cut to the count that decompress returns. A count of 0
// is a success without bytes, as the empty block expects; a negative count is a refusal.
Decoded decode(const Bytes& block, std::size_t capacity = 1 << 16)
{
    Bytes output(capacity);
    const long produced = FastLZ::decompress(block.data(), block.size(), output.data(), output.size());
    if (produced < 0)
        return {};
    output.resize(static_cast<std::size_t>(produced));
    return {true, output};
}

Bytes compress(const Bytes& input)
{
    // Room for the worst case, cut afterwards to the size written. A failed compression reports 0
    // and leaves an empty vector, which the round-trip test rules out before it reads block[0].
    Bytes block(FastLZ::maxCompressedSize(input.size()));
    block.resize(FastLZ::compress(input.data(), input.size(), block.data(), block.size()));
    return block;
}
}

// Blocks written by hand from the format: each instruction kind, and the level bits of the first byte.
TEST(FastLZ, handMadeBlocksDecodeToTheirBytes)
{
    const struct
    {
        const char* name;
        Bytes block;
        std::string expected;
    } cases[] = {
        {"one literal", {0x00, 'a'}, "a"},
        {"literal run of 32",
         []
         {
             // The braces make one byte of value 31, not 31 bytes. The low five bits hold the run
             // length less one, so 31 announces 32 literals.
             Bytes b{31};
             for (int i = 0; i < 32; ++i)
                 b.push_back('a' + i % 26);
             return b;
         }(),
         "abcdefghijklmnopqrstuvwxyzabcdef"},
        {"two literal runs", {0x01, 'a', 'b', 0x00, 'c'}, "abc"},
        // 001 = a match of 3, distance 2 + 1 = 3: "abc" again.
        {"short match", {0x02, 'a', 'b', 'c', 0x20, 0x02}, "abcabc"},
        // 110 = a match of 8; distance 1 repeats the last byte over itself.
        {"overlapping match", {0x00, 'x', 0xC0, 0x00}, "xxxxxxxxx"},
        // 111 with extra 0 = 9 bytes; with extra 255 = 264 bytes.
        {"long match of 9", {0x00, 'z', 0xE0, 0x00, 0x00}, std::string(10, 'z')},
        {"longest match", {0x00, 'q', 0xE0, 0xFF, 0x00}, std::string(265, 'q')},
        // The distance's high five bits sit in the first byte: ((1 << 8) + 0) + 1 = 257 back.
        {"far match",
         []
         {
             // Eight runs of 32 write the values 0 to 255 in order; the '!' makes 257 bytes, so a
             // match 257 back starts at byte 0.
             Bytes b;
             for (int run = 0; run < 8; ++run)
             {
                 b.push_back(31);
                 for (int i = 0; i < 32; ++i)
                     b.push_back(static_cast<unsigned char>(run * 32 + i));
             }
             b.push_back(0x00), b.push_back('!');
             b.push_back(0x21), b.push_back(0x00); // match of 3, 257 back: bytes 0, 1, 2
             return b;
         }(),
         []
         {
             std::string s;
             for (int i = 0; i < 256; ++i)
                 s.push_back(static_cast<char>(i));
             // The explicit length is needed because the text starts with a zero byte, which would
             // otherwise end it at once.
             return s + "!" + std::string("\x00\x01\x02", 3);
         }()},
        {"empty block", {}, ""},
    };
    for (const auto& item : cases)
    {
        const Decoded decoded = decode(item.block);
        ASSERT_TRUE(decoded.ok) << item.name;
        EXPECT_EQ(std::string(decoded.bytes.begin(), decoded.bytes.end()), item.expected) << item.name;
    }
}

TEST(FastLZ, damagedBlocksAreRefused)
{
    // With a capacity of 64 the block itself is at fault, not the room. The last two blocks are
    // well formed and fail on room: 4 literals into 3 bytes, and 1 + 8 = 9 bytes into 5.
    const struct
    {
        const char* name;
        Bytes block;
        std::size_t capacity;
    } cases[] = {
        {"level 2 marker", {0x20, 'a'}, 64},
        {"unknown level", {0x40, 'a'}, 64},
        {"literal run cut short", {0x03, 'a', 'b'}, 64},
        {"match before the start", {0x00, 'a', 0x20, 0x01}, 64},
        {"match distance past the output", {0x00, 'a', 0x3F, 0xFF}, 64},
        {"match cut before its distance", {0x00, 'a', 0x20}, 64},
        {"long match cut before its length", {0x00, 'a', 0xE0}, 64},
        {"literals beyond the capacity", {0x03, 'a', 'b', 'c', 'd'}, 3},
        {"match beyond the capacity", {0x00, 'a', 0xC0, 0x00}, 5},
    };
    for (const auto& item : cases)
        EXPECT_FALSE(decode(item.block, item.capacity).ok) << item.name;
}

TEST(FastLZ, compressedBlocksRoundTripAndCarryLevelOne)
{
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(11);
    Bytes noise(70000);
    for (unsigned char& byte : noise)
        byte = static_cast<unsigned char>(random());
    Bytes layerLike(48 * 48 * 3);
    for (std::size_t index = 0; index < layerLike.size(); ++index)
        layerLike[index] = index < 48 * 48 ? static_cast<unsigned char>((index / 7) % 5) : index % 97 == 0 ? 3 : 63;
    Bytes repeats;
    for (int i = 0; i < 20000; ++i)
        repeats.push_back(static_cast<unsigned char>("abcabcabd"[i % 9]));
    // Matches far enough back to need the distance's high bits, and just beyond the farthest reach.
    Bytes far;
    // The last 300 bytes repeat the first 300 from 9000 back, more than the 8192 that five high
    // bits and a low byte can express: (31 << 8) + 255 + 1.
    for (std::size_t index = 0; index < 9300; ++index)
        far.push_back(noise[index < 9000 ? index : index - 9000]);
    const struct
    {
        const char* name;
        Bytes input;
    } cases[] = {
        {"one byte", bytesOf("a")},
        {"three bytes", bytesOf("abc")},
        {"short text", bytesOf("the tile cache holds the layers of the tiles")},
        {"noise", noise},
        {"layer-like", layerLike},
        {"repeats", repeats},
        {"far repeats", far},
        {"one byte repeated", Bytes(5000, 7)},
    };
    for (const auto& item : cases)
    {
        const Bytes block = compress(item.input);
        ASSERT_FALSE(block.empty()) << item.name;
        EXPECT_LE(block.size(), FastLZ::maxCompressedSize(item.input.size())) << item.name;
        EXPECT_EQ(block[0] >> 5, 0) << item.name << ": level 1 in the first byte";
        // The capacity is the input's exact size, so the decoder has to manage without spare room.
        const Decoded decoded = decode(block, item.input.size());
        ASSERT_TRUE(decoded.ok) << item.name;
        EXPECT_EQ(decoded.bytes, item.input) << item.name;
    }
    EXPECT_LT(compress(repeats).size(), repeats.size() / 10);
    EXPECT_LT(compress(layerLike).size(), layerLike.size() / 3);
}

TEST(FastLZ, compressionIntoTooSmallABufferFails)
{
    const Bytes input = bytesOf("no repeats here at all");
    // The text has 22 characters and no group of three that comes twice, so it needs 22 literals
    // and at least one control byte. A buffer of 22 is too short, and 0 reports that.
    Bytes block(input.size());
    EXPECT_EQ(FastLZ::compress(input.data(), input.size(), block.data(), block.size()), 0u);
}

#pragma once

#include <cstddef>

// Blocks of FastLZ's level 1 format, so that tile layers compressed by other builds of the engine load here.
//
// A block is a sequence of instructions; the top three bits of an instruction's first byte say which:
// - 000: a literal run of (byte & 31) + 1 bytes (1 to 32), which follow;
// - 001 to 110: a match of (byte >> 5) + 2 bytes (3 to 8);
// - 111: a match of 9 + the next byte (9 to 264);
// a match's distance back from the end of the output is ((byte & 31) << 8) + its last byte + 1 (1 to 8192),
// and a match may overlap the bytes it writes. The first instruction is always a literal run; the top three
// bits of the block's first byte carry the level (0 for level 1, 1 for level 2).
namespace FastLZ
{
constexpr int MAX_LITERAL_RUN = 32;
constexpr int MIN_MATCH = 3;
constexpr int MAX_MATCH = 264;
constexpr int MAX_DISTANCE = 8192;

// The largest block that `compress` makes of `size` bytes.
std::size_t maxCompressedSize(std::size_t size);
// Compresses `size` bytes into `output` (level 1); the block's size, or 0 when `capacity` is too small (an empty
// input gives an empty block too).
std::size_t compress(const unsigned char* input, std::size_t size, unsigned char* output, std::size_t capacity);
// Decompresses a whole block into at most `capacity` bytes; the number of bytes produced, or -1 when the block is
// damaged, is not of level 1, or does not fit.
long decompress(const unsigned char* block, std::size_t size, unsigned char* output, std::size_t capacity);
}

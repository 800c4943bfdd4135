#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Joins the triangle corners of a mesh whose vertex attributes are equal bit for bit into one vertex, so a model
// that stores every corner apart (as most files do) is drawn from its distinct vertices. Cost and memory grow
// with the corner count only: one hash table of 32-bit entries, no per-vertex allocation.
namespace VertexWelding
{
struct Result
{
    std::vector<uint32_t> vertexOfCorner; // per corner: its vertex, numbered in order of first appearance
    std::vector<uint32_t> firstCorner;    // per vertex: the corner it was first seen at
};

// `hash` of a corner must be equal for corners that `same` joins. Corners are visited in ascending order once.
Result weld(size_t cornerCount, const std::function<uint64_t(uint32_t)>& hash,
            const std::function<bool(uint32_t, uint32_t)>& same);

// Mixes 32-bit words into a hash, for the `hash` of `weld`.
inline uint64_t mix(uint64_t hash, uint32_t word)
{
    hash ^= word;
    hash *= 0x9E3779B97F4A7C15ull;
    return hash ^ (hash >> 29);
}
}

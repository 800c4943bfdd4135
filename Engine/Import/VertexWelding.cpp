/*
 * Finds the distinct vertices of a mesh by looking each corner up in a hash table, where it either
 * joins an earlier vertex or becomes a new one.
 */
#include "Engine/Import/VertexWelding.h"

namespace VertexWelding
{
Result weld(size_t cornerCount, const std::function<uint64_t(uint32_t)>& hash,
            const std::function<bool(uint32_t, uint32_t)>& same)
{
    Result result;
    result.vertexOfCorner.resize(cornerCount);
    // Open addressing at most half full; an entry holds a vertex number + 1, 0 when free.
    size_t capacity = 16;
    // 8 corners fit 16 slots, 9 need 18 and get 32; the power of two makes the mask valid, and
    // free slots end each probe.
    while (capacity < 2 * cornerCount)
        capacity *= 2;
    const size_t mask = capacity - 1;
    std::vector<uint32_t> table(capacity, 0);
    for (uint32_t corner = 0; corner < cornerCount; ++corner)
    {
        size_t at = static_cast<size_t>(hash(corner)) & mask;
        for (;; at = (at + 1) & mask)
        {
            const uint32_t entry = table[at];
            if (entry == 0)
            {
                table[at] = static_cast<uint32_t>(result.firstCorner.size()) + 1;
                result.vertexOfCorner[corner] = static_cast<uint32_t>(result.firstCorner.size());
                result.firstCorner.push_back(corner);
                break;
            }
            // Unequal corners can meet in a slot, so `same` decides; corners it joins must hash
            // alike.
            if (same(result.firstCorner[entry - 1], corner))
            {
                result.vertexOfCorner[corner] = entry - 1;
                break;
            }
        }
    }
    return result;
}
}

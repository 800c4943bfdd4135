#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Lightmap UV atlas: one lightmap UV per triangle corner, charts of edge-connected faces of similar direction,
// each flattened on its own plane and packed without overlap, with a gutter, inside [0, 1]. Deterministic.
namespace Atlas
{
struct MeshInput
{
    std::vector<float> positions;  // 3 per vertex
    std::vector<float> normals;    // 3 per vertex, or empty; charts follow the geometry, so this is not read
    std::vector<float> uvs;        // 2 per vertex, or empty; a hint only, not read
    std::vector<uint32_t> indices; // 3 per triangle; an index past the vertices counts as a point at the origin
};

struct Options
{
    uint32_t resolution = 0;  // texels of the square atlas it packs for (grown when the gutters alone overflow it);
                              // 0 picks 256 or more, so that gutters take at most a quarter of the atlas
    float gutter = 2.0f;      // texels kept free around every chart, rounded up to whole texels
    float maxChartAngle = 60; // degrees between face normals that may share a chart, at most 85
    // Runs task(0) to task(count - 1), in any order and on any threads, and returns when all are done: lets a
    // caller spread the per-face work of a large mesh over its threads. Empty: one after the other. The result is
    // the same either way.
    std::function<void(size_t count, const std::function<void(size_t)>& task)> parallelFor;
};

struct Result
{
    std::vector<float> uvs;           // 2 per index entry (one per triangle corner), each in [0, 1]
    uint32_t width = 0, height = 0;   // atlas size in texels
    uint32_t chartCount = 0;
    std::vector<uint32_t> faceCharts; // chart of each triangle
};

// Vertices are joined by equal position, so a mesh whose corners all have vertices of their own still forms
// charts. Degenerate triangles share their neighbour's chart or get a tiny one of their own; never NaN, never
// outside [0, 1]. Trailing index entries that make no triangle get (0, 0). An empty mesh gives an empty result.
Result generate(const MeshInput& mesh, const Options& options = {});
}

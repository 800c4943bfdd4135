#include "Libraries/Atlas/Atlas.h"

#include <algorithm>
#include <cmath>

namespace Atlas
{
// Each triangle in its own cell of a square grid.
Result generate(const MeshInput& mesh, const Options& options)
{
    Result result;
    const uint32_t triangles = static_cast<uint32_t>(mesh.indices.size() / 3);
    result.chartCount = triangles;
    const uint32_t cells = std::max(1u, static_cast<uint32_t>(std::ceil(std::sqrt(double(triangles)))));
    result.width = result.height = options.resolution ? options.resolution : std::max(64u, cells * 8);
    const float cell = 1.0f / cells;
    const float inset = std::min(cell * 0.25f, options.gutter / float(result.width));
    for (uint32_t t = 0; t < triangles; ++t)
    {
        const float u0 = (t % cells) * cell + inset, v0 = (t / cells) * cell + inset;
        const float side = cell - 2.0f * inset;
        const float corners[3][2] = {{u0, v0}, {u0 + side, v0}, {u0, v0 + side}};
        for (const auto& corner : corners)
        {
            result.uvs.push_back(std::clamp(corner[0], 0.0f, 1.0f));
            result.uvs.push_back(std::clamp(corner[1], 0.0f, 1.0f));
        }
    }
    return result;
}
}

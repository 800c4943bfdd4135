/*
 * Builds a texture atlas for a triangle mesh: faces are grouped into charts, each chart is
 * flattened to 2D, and the charts are packed into one square. Layouts, sizes and placements all
 * share the chart's index, so their order must not change between the steps. UVs come out per
 * index-buffer corner, not per vertex, so corners sharing a vertex can differ across a seam.
 */
#include "Libraries/Atlas/Atlas.h"

#include "Libraries/Atlas/Charting.h"
#include "Libraries/Atlas/Packing.h"
#include "Libraries/Atlas/Parameterisation.h"

#include <algorithm>
#include <cmath>

namespace Atlas
{
namespace
{
// Negative, zero, NaN and infinite gutters give 0; others round up, so 1.2 becomes 2 and 300
// becomes 256.
uint32_t gutterTexels(float gutter)
{
    return std::isfinite(gutter) && gutter > 0 ? static_cast<uint32_t>(std::ceil(std::min(gutter, 256.0f))) : 0;
}

// Doubles from 256 until the square holds four times the area of one-texel charts with gutters,
// stopping at 32768. With gutter 2 and 1000 charts, 4 * 25 * 1000 = 100000 exceeds 256 * 256, so
// 512 is chosen.
uint32_t pickResolution(size_t chartCount, uint32_t gutter)
{
    const double smallestChart = (1.0 + 2 * gutter) * (1.0 + 2 * gutter);
    uint32_t resolution = 256;
    while (double(resolution) * resolution < 4 * smallestChart * chartCount && resolution < (1u << 15))
        resolution *= 2;
    return resolution;
}

float toUnit(double texel, uint32_t resolution)
{
    return static_cast<float>(std::min(std::max(texel / resolution, 0.0), 1.0));
}
}

Result generate(const MeshInput& mesh, const Options& options)
{
    Result result;
    result.uvs.assign(mesh.indices.size() * 2, 0.0f);
    const Faces faces = readFaces(mesh.positions, mesh.indices, options.parallelFor);
    if (faces.normals.empty())
        return result;

    const std::vector<Chart> charts = buildCharts(faces, options.maxChartAngle, options.parallelFor);
    std::vector<ChartLayout> layouts;
    std::vector<ChartSize> sizes;
    layouts.reserve(charts.size());
    // Shared by the flattenChart calls, each passing its own chart index; UINT32_MAX marks ids as
    // belonging to no chart yet.
    std::vector<uint32_t> seen(faces.idCount, UINT32_MAX);
    for (const Chart& chart : charts)
    {
        layouts.push_back(flattenChart(faces, chart, seen, static_cast<uint32_t>(layouts.size())));
        sizes.push_back({layouts.back().width, layouts.back().height});
    }

    const uint32_t gutter = gutterTexels(options.gutter);
    const uint32_t resolution = options.resolution != 0 ? options.resolution : pickResolution(charts.size(), gutter);
    const Packing packing = packCharts(sizes, resolution, gutter);

    result.width = result.height = packing.resolution;
    result.chartCount = static_cast<uint32_t>(charts.size());
    result.faceCharts.resize(faces.normals.size());
    for (size_t c = 0; c < charts.size(); ++c)
    {
        const Placement& at = packing.placements[c];
        forRanges(options.parallelFor, charts[c].faces.size(),
                  [&](size_t begin, size_t end)
                  {
                      for (size_t i = begin; i < end; ++i)
                      {
                          const uint32_t f = charts[c].faces[i];
                          result.faceCharts[f] = static_cast<uint32_t>(c);
                          for (int k = 0; k < 3; ++k)
                          {
                              // Layout corners follow the chart's face order, UVs the mesh's: face
                              // 7, corner 2 writes uvs[46] and uvs[47].
                              const Vec2& p = layouts[c].corners[3 * i + k];
                              result.uvs[2 * (3 * f + k)] = toUnit(at.x + p.x * packing.scale, packing.resolution);
                              result.uvs[2 * (3 * f + k) + 1] = toUnit(at.y + p.y * packing.scale, packing.resolution);
                          }
                      }
                  });
    }
    return result;
}
}

#pragma once

#include <cstdint>
#include <vector>

namespace Atlas
{
// Where a chart went, in texels: its content starts at (x, y) and covers its size times `scale`; the gutter
// lies outside that.
struct Placement
{
    uint32_t x = 0, y = 0;
};

struct Packing
{
    std::vector<Placement> placements; // per chart
    double scale = 1;                  // texels per world unit
    uint32_t resolution = 0;           // texels of the square atlas
};

struct ChartSize
{
    double width = 0, height = 0; // world units
};

// The largest scale (within a few percent) at which all charts fit the square atlas on shelves, each with
// `gutter` free texels around it; the atlas doubles while even the smallest scale cannot fit the gutters.
Packing packCharts(const std::vector<ChartSize>& charts, uint32_t resolution, uint32_t gutter);
}

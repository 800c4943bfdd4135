#pragma once

#include "Libraries/Atlas/Charting.h"

namespace Atlas
{
struct Vec2
{
    double x = 0, y = 0;
};

// A chart laid flat in world units: every coordinate within [0, width] x [0, height], width >= height.
struct ChartLayout
{
    std::vector<Vec2> corners; // 3 per face, in the chart's face order
    double width = 0, height = 0;
};

// Projects the chart on the plane of its normal and turns it to the smallest bounding rectangle. `seen` is scratch
// kept across the charts of one mesh: one entry per corner id, all `UINT32_MAX` before the first chart, and
// `chartNumber` differs for every chart.
ChartLayout flattenChart(const Faces& faces, const Chart& chart, std::vector<uint32_t>& seen, uint32_t chartNumber);
}

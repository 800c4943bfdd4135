#include "Libraries/Atlas/Packing.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace Atlas
{
namespace
{
const uint32_t maxResolution = 1u << 15;

uint32_t contentTexels(double extent, double scale)
{
    return std::max<uint32_t>(1, static_cast<uint32_t>(std::ceil(extent * scale)));
}

// Shelves of charts sorted by height, then by index, so equal input always lands in the same places.
bool shelfPack(const std::vector<ChartSize>& charts, double scale, uint32_t resolution, uint32_t gutter,
               std::vector<Placement>& placements)
{
    const size_t count = charts.size();
    std::vector<uint64_t> width(count), height(count);
    for (size_t i = 0; i < count; ++i)
    {
        width[i] = contentTexels(charts[i].width, scale) + 2ull * gutter;
        height[i] = contentTexels(charts[i].height, scale) + 2ull * gutter;
    }
    std::vector<uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return height[a] != height[b] ? height[a] > height[b] : a < b; });
    placements.assign(count, {});
    uint64_t x = 0, y = 0, shelfHeight = 0;
    for (uint32_t i : order)
    {
        if (width[i] > resolution)
            return false;
        if (x + width[i] > resolution)
        {
            y += shelfHeight;
            x = 0;
            shelfHeight = 0;
        }
        if (y + height[i] > resolution)
            return false;
        placements[i] = {static_cast<uint32_t>(x + gutter), static_cast<uint32_t>(y + gutter)};
        x += width[i];
        shelfHeight = std::max(shelfHeight, height[i]);
    }
    return true;
}
}

Packing packCharts(const std::vector<ChartSize>& charts, uint32_t resolution, uint32_t gutter)
{
    double area = 0, longest = 0;
    for (const ChartSize& c : charts)
    {
        area += c.width * c.height;
        longest = std::max(longest, std::max(c.width, c.height));
    }
    Packing packing;
    packing.resolution = std::max<uint32_t>(resolution, 1);
    std::vector<Placement> trial;
    for (;; packing.resolution *= 2)
    {
        const double side = packing.resolution;
        if (!(longest > 0))
        {
            // Only points: any scale places them alike.
            if (shelfPack(charts, 1, packing.resolution, gutter, packing.placements) || packing.resolution >= maxResolution)
                return packing;
            continue;
        }
        // Smallest scale worth trying: the longest chart one texel long, where only the gutters take room.
        const double smallest = 1 / longest;
        double fits = area > 0 ? std::sqrt(side * side * 0.5 / area) : side / (longest * std::sqrt(double(charts.size())));
        fits = std::max(std::min(fits, side / longest), smallest);
        while (!shelfPack(charts, fits, packing.resolution, gutter, trial) && fits > smallest)
            fits = std::max(fits * 0.8, smallest);
        if (!shelfPack(charts, fits, packing.resolution, gutter, trial))
        {
            if (packing.resolution >= maxResolution)
                return packing; // everything at the origin; unreachable for any mesh that fits in memory
            continue;
        }
        // Grow while it fits, then narrow the gap between the last fit and the first miss.
        double misses = fits * 1.25;
        while (misses <= side / longest * 2 && shelfPack(charts, misses, packing.resolution, gutter, trial))
            fits = misses, misses *= 1.25;
        for (int step = 0; step < 12; ++step)
        {
            double middle = (fits + misses) / 2;
            if (shelfPack(charts, middle, packing.resolution, gutter, trial))
                fits = middle;
            else
                misses = middle;
        }
        shelfPack(charts, fits, packing.resolution, gutter, packing.placements);
        packing.scale = fits;
        return packing;
    }
}
}

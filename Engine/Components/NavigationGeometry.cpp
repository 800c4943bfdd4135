#include "Engine/Components/NavigationGeometry.h"

#include <algorithm>
#include <cmath>

void NavigationGeometry::computeBounds()
{
    if (vertices.empty())
    {
        std::fill(bmin, bmin + 3, 0.0f);
        std::fill(bmax, bmax + 3, 0.0f);
        return;
    }
    for (int axis = 0; axis < 3; ++axis)
        bmin[axis] = bmax[axis] = vertices[static_cast<std::size_t>(axis)];
    for (std::size_t at = 0; at < vertices.size(); at += 3)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            bmin[axis] = std::min(bmin[axis], vertices[at + axis]);
            bmax[axis] = std::max(bmax[axis], vertices[at + axis]);
        }
    }
}

namespace
{
// The tiles whose box [k * size - border, (k + 1) * size + border] touches [low, high] (world units measured from
// the grid's corner), clamped to the grid; touching counts.
void tileRange(float low, float high, float size, float border, int count, int& first, int& last)
{
    first = std::max(0, static_cast<int>(std::ceil((low - border) / size)) - 1);
    last = std::min(count - 1, static_cast<int>(std::floor((high + border) / size)));
    // Rounding at the boundaries: keep exactly the tiles whose box touches.
    while (first <= last && (first + 1) * size + border < low)
        ++first;
    while (last >= first && last * size - border > high)
        --last;
}
}

void TileTriangles::build(const NavigationGeometry& geometry, const float origin[2], float tileSize, float border,
                          int tileColumns, int tileRows, int slices, const ForEach& forEach)
{
    columns = tileColumns;
    rows = tileRows;
    const std::size_t tiles = static_cast<std::size_t>(columns) * rows;
    const int count = geometry.triangleCount();
    const int sliceCount = std::max(1, std::min(slices, count / 4096 + 1));
    const auto run = [&](const std::function<void(int)>& task)
    {
        if (forEach && sliceCount > 1)
            forEach(sliceCount, task);
        else
            for (int slice = 0; slice < sliceCount; ++slice)
                task(slice);
    };
    // Each slice's triangles call `visit(triangle, tile)` for every tile they touch, in input order.
    const auto eachSliceTile = [&](int slice, auto&& visit)
    {
        const int first = static_cast<int>(static_cast<long long>(count) * slice / sliceCount);
        const int last = static_cast<int>(static_cast<long long>(count) * (slice + 1) / sliceCount);
        for (int triangle = first; triangle < last; ++triangle)
        {
            const int* corners = &geometry.triangles[static_cast<std::size_t>(triangle) * 3];
            float minX = INFINITY, maxX = -INFINITY, minZ = INFINITY, maxZ = -INFINITY;
            for (int k = 0; k < 3; ++k)
            {
                const float* v = &geometry.vertices[static_cast<std::size_t>(corners[k]) * 3];
                minX = std::min(minX, v[0]), maxX = std::max(maxX, v[0]);
                minZ = std::min(minZ, v[2]), maxZ = std::max(maxZ, v[2]);
            }
            int x0, x1, y0, y1;
            tileRange(minX - origin[0], maxX - origin[0], tileSize, border, columns, x0, x1);
            tileRange(minZ - origin[1], maxZ - origin[1], tileSize, border, rows, y0, y1);
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    visit(triangle, static_cast<std::size_t>(y) * columns + x);
        }
    };
    // Counted per slice and tile, then laid out tile by tile with the slices in order within each tile.
    std::vector<std::size_t> at(static_cast<std::size_t>(sliceCount) * tiles, 0);
    run([&](int slice)
        {
            std::size_t* counts = &at[static_cast<std::size_t>(slice) * tiles];
            eachSliceTile(slice, [counts](int, std::size_t tile) { ++counts[tile]; });
        });
    starts.assign(tiles + 1, 0);
    std::size_t total = 0;
    for (std::size_t tile = 0; tile < tiles; ++tile)
    {
        starts[tile] = total;
        for (int slice = 0; slice < sliceCount; ++slice)
        {
            std::size_t& cell = at[static_cast<std::size_t>(slice) * tiles + tile];
            const std::size_t size = cell;
            cell = total;
            total += size;
        }
    }
    starts[tiles] = total;
    // Not value-initialised: the slices write every entry, each on its own thread's pages.
    list.reset(new int[std::max<std::size_t>(total, 1)]);
    run([&](int slice)
        {
            std::size_t* next = &at[static_cast<std::size_t>(slice) * tiles];
            int* out = list.get();
            eachSliceTile(slice, [next, out](int triangle, std::size_t tile) { out[next[tile]++] = triangle; });
        });
}

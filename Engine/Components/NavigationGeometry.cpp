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
// The tiles whose box [k * size - border, (k + 1) * size + border] (world units measured from the grid's corner)
// touches [low, high] are first(low) … last(high), clamped to the grid (an empty range when first > last);
// touching counts. Both are monotonic, so a triangle's range is the smallest first and the largest last of its
// corners, and each vertex is worked out once.
int firstTile(float low, float size, float border, int count)
{
    int first = std::max(0, static_cast<int>(std::ceil((low - border) / size)) - 1);
    // Rounding at the boundaries: keep exactly the tiles whose box touches.
    while (first < count && (first + 1) * size + border < low)
        ++first;
    return first;
}

int lastTile(float high, float size, float border, int count)
{
    int last = std::min(count - 1, static_cast<int>(std::floor((high + border) / size)));
    while (last >= 0 && last * size - border > high)
        --last;
    return last;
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
    // Per vertex its first and last column, then its first and last row.
    const int vertexCount = geometry.vertexCount();
    std::unique_ptr<int[]> ranges(new int[std::max<std::size_t>(std::size_t(vertexCount) * 4, 1)]);
    run([&](int slice)
        {
            const int first = static_cast<int>(static_cast<long long>(vertexCount) * slice / sliceCount);
            const int last = static_cast<int>(static_cast<long long>(vertexCount) * (slice + 1) / sliceCount);
            for (int vertex = first; vertex < last; ++vertex)
            {
                const float* v = &geometry.vertices[static_cast<std::size_t>(vertex) * 3];
                int* range = &ranges[static_cast<std::size_t>(vertex) * 4];
                range[0] = firstTile(v[0] - origin[0], tileSize, border, columns);
                range[1] = lastTile(v[0] - origin[0], tileSize, border, columns);
                range[2] = firstTile(v[2] - origin[1], tileSize, border, rows);
                range[3] = lastTile(v[2] - origin[1], tileSize, border, rows);
            }
        });
    // Each slice's triangles call `visit(triangle, tile)` for every tile they touch, in input order.
    const auto eachSliceTile = [&](int slice, auto&& visit)
    {
        const int first = static_cast<int>(static_cast<long long>(count) * slice / sliceCount);
        const int last = static_cast<int>(static_cast<long long>(count) * (slice + 1) / sliceCount);
        for (int triangle = first; triangle < last; ++triangle)
        {
            const int* corners = &geometry.triangles[static_cast<std::size_t>(triangle) * 3];
            const int* a = &ranges[static_cast<std::size_t>(corners[0]) * 4];
            const int* b = &ranges[static_cast<std::size_t>(corners[1]) * 4];
            const int* c = &ranges[static_cast<std::size_t>(corners[2]) * 4];
            const int x0 = std::min({a[0], b[0], c[0]}), x1 = std::max({a[1], b[1], c[1]});
            const int y0 = std::min({a[2], b[2], c[2]}), y1 = std::max({a[3], b[3], c[3]});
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

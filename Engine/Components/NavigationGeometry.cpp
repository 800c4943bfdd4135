#include "Engine/Components/NavigationGeometry.h"

#include <algorithm>
#include <cmath>
#include <thread>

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
                          int tileColumns, int tileRows, int threads)
{
    columns = tileColumns;
    rows = tileRows;
    const int count = geometry.triangleCount();
    const int sliceCount = std::max(1, std::min(threads, count / 4096 + 1));
    slices.assign(static_cast<std::size_t>(sliceCount),
                  std::vector<std::vector<int>>(static_cast<std::size_t>(columns) * rows));
    const auto sortSlice = [&](int slice)
    {
        std::vector<std::vector<int>>& bins = slices[static_cast<std::size_t>(slice)];
        const int begin = static_cast<int>(static_cast<long long>(count) * slice / sliceCount);
        const int end = static_cast<int>(static_cast<long long>(count) * (slice + 1) / sliceCount);
        for (int triangle = begin; triangle < end; ++triangle)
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
                    bins[static_cast<std::size_t>(y) * columns + x].push_back(triangle);
        }
    };
    std::vector<std::thread> workers;
    for (int slice = 1; slice < sliceCount; ++slice)
        workers.emplace_back(sortSlice, slice);
    sortSlice(0);
    for (std::thread& worker : workers)
        worker.join();
}

void TileTriangles::gather(int x, int y, std::vector<int>& triangles) const
{
    triangles.clear();
    const std::size_t tile = static_cast<std::size_t>(y) * columns + x;
    for (const std::vector<std::vector<int>>& bins : slices)
        triangles.insert(triangles.end(), bins[tile].begin(), bins[tile].end());
}

std::size_t TileTriangles::entries() const
{
    std::size_t total = 0;
    for (const auto& bins : slices)
        for (const auto& bin : bins)
            total += bin.size();
    return total;
}

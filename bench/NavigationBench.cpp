// Builds the navigation mesh of a generated level of over a million triangles on 1, 2, 4 and all worker threads
// and prints the times and speed-ups. The layer builds are independent per tile, so they should scale with the
// cores; collecting is not timed (the level is generated), assembling the navigation tiles is.
#include "Engine/Components/NavigationGeometry.h"
#include "Engine/Components/NavigationManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{
// Rolling ground of `cells` × `cells` unit quads with a grid of walls.
NavigationGeometry generateLevel(int cells)
{
    NavigationGeometry geometry;
    const auto height = [](float x, float z) { return 2.0f * std::sin(x * 0.05f) * std::cos(z * 0.04f); };
    geometry.vertices.reserve(std::size_t(cells + 1) * (cells + 1) * 3);
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
            geometry.vertices.insert(geometry.vertices.end(), {float(x), height(float(x), float(z)), float(z)});
    geometry.triangles.reserve(std::size_t(cells) * cells * 6);
    for (int z = 0; z < cells; ++z)
    {
        for (int x = 0; x < cells; ++x)
        {
            const int a = z * (cells + 1) + x, b = a + 1, c = a + cells + 1, d = c + 1;
            geometry.triangles.insert(geometry.triangles.end(), {a, c, b, b, c, d});
        }
    }
    // Walls, and pillars every 12 units between them: holes, regions and contours in every tile, as in a town.
    const auto block = [&](float x0, float z0, float x1, float z1, float top)
    {
        const int base = geometry.vertexCount();
        for (float y : {-3.0f, top})
            geometry.vertices.insert(geometry.vertices.end(), {x0, y, z0, x1, y, z0, x1, y, z1, x0, y, z1});
        const int faces[][4] = {{4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
        for (const auto& f : faces)
            geometry.triangles.insert(geometry.triangles.end(),
                                      {base + f[0], base + f[2], base + f[1], base + f[0], base + f[3], base + f[2]});
    };
    for (int wall = 30; wall + 10 < cells; wall += 60)
        block(float(wall), 10.0f, float(wall) + 2.0f, float(cells - 10), 6.0f);
    for (int z = 6; z + 6 < cells; z += 12)
        for (int x = 6; x + 6 < cells; x += 12)
            if (x % 60 < 24 || x % 60 > 36)
                block(float(x), float(z), float(x) + 1.5f, float(z) + 1.5f, 6.0f);
    geometry.computeBounds();
    return geometry;
}

double buildSeconds(const NavigationGeometry& geometry, int workers, NavigationBuildResult& result)
{
    NavigationManager manager;
    manager.workerCount = workers;
    const auto start = std::chrono::steady_clock::now();
    result = manager.buildFromGeometry(geometry, {});
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
}

int main()
{
    const NavigationGeometry geometry = generateLevel(720);
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::printf("navigation build: %d triangles, %d vertices, %d cores\n", geometry.triangleCount(),
                geometry.vertexCount(), cores);
    std::vector<int> counts = {1, 2, 4, cores + 1};
    double single = 0.0;
    for (int workers : counts)
    {
        double best = 1e9;
        NavigationBuildResult result;
        for (int run = 0; run < 5; ++run)
            best = std::min(best, buildSeconds(geometry, workers, result));
        if (workers == 1)
            single = best;
        std::printf("%3d workers: %7.3f s  speed-up %5.2f  (%d x %d tiles, %d layers, %d navigation tiles, %d "
                    "polygons%s)\n",
                    workers, best, single / best, result.tileColumns, result.tileRows, result.layers,
                    result.navMeshTiles, result.polygons, result.succeeded ? "" : ", FAILED");
    }
    return 0;
}

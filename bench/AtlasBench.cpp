// Prints how many triangles per second the lightmap atlas lays out, for bumpy terrain-like meshes whose corners
// all have vertices of their own (as model import hands them over).
#include "Libraries/Atlas/Atlas.h"

#include <chrono>
#include <cstdio>

namespace
{
// Builds a height field of w by h cells as unshared triangles, which main times through
// Atlas::generate at three sizes, printing the mean of several runs for each. The fixed seed gives
// the same mesh on every run, so timings stay comparable.
Atlas::MeshInput bumpyGrid(int w, int h)
{
    std::vector<float> heights;
    uint32_t seed = 7;
    for (int i = 0; i < (w + 1) * (h + 1); ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits of the wrapping 32-bit seed fit a float exactly, so heights lie in [0,
        // 1.5).
        heights.push_back(1.5f * float(seed >> 8) / float(1u << 24));
    }
    Atlas::MeshInput mesh;
    auto corner = [&](int x, int y) {
        mesh.positions.insert(mesh.positions.end(), {float(x), heights[y * (w + 1) + x], float(y)});
        // The index count before the push is the new vertex's number, so indices run 0, 1, 2 and
        // no vertex is shared.
        mesh.indices.push_back(static_cast<uint32_t>(mesh.indices.size()));
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Both triangles of a cell share one diagonal and wind to face +Y.
            corner(x, y), corner(x, y + 1), corner(x + 1, y);
            corner(x + 1, y), corner(x, y + 1), corner(x + 1, y + 1);
        }
    return mesh;
}
}

int main()
{
    struct Size
    {
        int w, h;
    };
    std::printf("%12s %8s %10s %12s %16s\n", "triangles", "charts", "atlas", "seconds", "triangles/s");
    for (Size size : {Size{25, 20}, Size{100, 50}, Size{250, 200}})
    {
        Atlas::MeshInput mesh = bumpyGrid(size.w, size.h);
        const size_t triangles = mesh.indices.size() / 3;
        // Sizes give 2 * w * h triangles: 1,000 and 10,000 run ten times, 100,000 three times.
        const int runs = triangles < 50000 ? 10 : 3;
        Atlas::Result result;
        auto start = std::chrono::steady_clock::now();
        for (int run = 0; run < runs; ++run)
            result = Atlas::generate(mesh);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
        std::printf("%12zu %8u %5ux%-4u %12.4f %16.0f\n", triangles, result.chartCount, result.width, result.height,
                    seconds, triangles / seconds);
    }
    return 0;
}

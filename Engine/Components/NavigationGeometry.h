#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

// The input of one navigation build: the world-space triangles of the scene's navigation-static entities and of
// its terrains. Collected on the main thread before the tile workers start, then only read.
struct NavigationGeometry
{
    std::vector<float> vertices;        // x, y, z per vertex, world units
    std::vector<int> triangles;         // three vertex indices per triangle
    float bmin[3] = {0.0f, 0.0f, 0.0f}; // bounds of every vertex; the origin when there is none
    float bmax[3] = {0.0f, 0.0f, 0.0f};

    int vertexCount() const { return static_cast<int>(vertices.size() / 3); }
    int triangleCount() const { return static_cast<int>(triangles.size() / 3); }
    bool empty() const { return triangles.empty(); }
    // Sets the bounds from the vertices.
    void computeBounds();
};

// The triangles each tile of a build rasterises: those whose x-z bounds touch the tile's box (its cells and the
// border around them), in input order. Sorted out in slices of the triangles that run at once, counted first and
// then written into one array, so that each tile's list is contiguous and, whatever the number of slices, in the
// same order, and so the navigation mesh is the same. Built once per build and then only read by the tile workers.
class TileTriangles
{
public:
    // Runs task(0 … count - 1), each index once, on any threads, and returns when all are done.
    using ForEach = std::function<void(int count, const std::function<void(int)>& task)>;

    // `origin` is the grid's corner (x, z); `tileSize` and `border` are world units. Up to `slices` slices run
    // through `forEach`; an empty one runs them here, one after another.
    void build(const NavigationGeometry& geometry, const float origin[2], float tileSize, float border, int columns,
               int rows, int slices, const ForEach& forEach = {});
    // The triangles (indices into the geometry's triangle list, three corners each) of tile (x, y).
    const int* begin(int x, int y) const { return list.get() + starts[static_cast<std::size_t>(y) * columns + x]; }
    const int* end(int x, int y) const { return list.get() + starts[static_cast<std::size_t>(y) * columns + x + 1]; }
    void gather(int x, int y, std::vector<int>& triangles) const { triangles.assign(begin(x, y), end(x, y)); }
    // How many tiles a triangle touches, summed over all triangles.
    std::size_t entries() const { return starts.empty() ? 0 : starts.back(); }

private:
    int columns = 0;
    int rows = 0;
    std::vector<std::size_t> starts; // per tile (row-major) where its list starts in `list`, and the total last
    std::unique_ptr<int[]> list;     // every tile's triangles, tile after tile
};

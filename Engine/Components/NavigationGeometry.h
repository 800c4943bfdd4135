#pragma once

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
// border around them), in input order. Sorted out on several threads at once, each taking a contiguous slice of
// the triangles, so the order, and so the navigation mesh, is the same for any number of threads. Built once per
// build and then only read by the tile workers.
class TileTriangles
{
public:
    // `origin` is the grid's corner (x, z); `tileSize` and `border` are world units.
    void build(const NavigationGeometry& geometry, const float origin[2], float tileSize, float border, int columns,
               int rows, int threads);
    // The triangles (indices into the geometry's triangle list, three corners each) of tile (x, y).
    void gather(int x, int y, std::vector<int>& triangles) const;
    // How many tiles a triangle touches, summed over all triangles.
    std::size_t entries() const;

private:
    int columns = 0;
    int rows = 0;
    std::vector<std::vector<std::vector<int>>> slices; // per slice, per tile (row-major), triangle indices
};

#pragma once

#include <vector>

// The input of one navigation build: the world-space triangles of the scene's navigation-static entities and of
// its terrains. Collected on the main thread before the tile workers start, then only read.
struct NavigationGeometry
{
    std::vector<float> vertices; // x, y, z per vertex, world units
    std::vector<int> triangles;  // three vertex indices per triangle
    float bmin[3] = {0.0f, 0.0f, 0.0f}; // bounds of every vertex; the origin when there is none
    float bmax[3] = {0.0f, 0.0f, 0.0f};

    int vertexCount() const { return static_cast<int>(vertices.size() / 3); }
    int triangleCount() const { return static_cast<int>(triangles.size() / 3); }
    bool empty() const { return triangles.empty(); }
    // Sets the bounds from the vertices.
    void computeBounds();
};

// Groups the triangles into leaves of a few neighbours each, in a tree of x-z rectangles, so that a tile visits
// only the triangles that may touch it. Built once per build and shared read-only by the tile workers.
class TrianglePartition
{
public:
    struct Node
    {
        float bmin[2]; // x, z
        float bmax[2];
        int index; // a leaf: its first triangle in `triangles`; an inner node: -(nodes in its subtree)
        int count; // a leaf's triangles
    };

    // `trianglesPerLeaf` at least 1.
    void build(const NavigationGeometry& geometry, int trianglesPerLeaf);
    // Up to `capacity` leaves whose rectangle touches the x-z rectangle, in tree order; their count.
    int query(const float bmin[2], const float bmax[2], int* leaves, int capacity) const;

    std::vector<Node> nodes;
    std::vector<int> triangles; // the geometry's triangles reordered so that every leaf's lie together
    int largestLeaf = 0;        // triangles
};

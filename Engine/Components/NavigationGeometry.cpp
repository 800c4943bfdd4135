#include "Engine/Components/NavigationGeometry.h"

#include <algorithm>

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
struct Item
{
    float bmin[2];
    float bmax[2];
    int triangle;
};

struct Builder
{
    std::vector<Item>& items;
    TrianglePartition& partition;
    const std::vector<int>& source;
    int perLeaf;

    void bounds(int begin, int end, float* bmin, float* bmax) const
    {
        bmin[0] = items[begin].bmin[0], bmin[1] = items[begin].bmin[1];
        bmax[0] = items[begin].bmax[0], bmax[1] = items[begin].bmax[1];
        for (int at = begin + 1; at < end; ++at)
        {
            bmin[0] = std::min(bmin[0], items[at].bmin[0]), bmin[1] = std::min(bmin[1], items[at].bmin[1]);
            bmax[0] = std::max(bmax[0], items[at].bmax[0]), bmax[1] = std::max(bmax[1], items[at].bmax[1]);
        }
    }

    // Depth first, each node followed by its first half's subtree, then its second's. The halves are equal in
    // count, so the depth is the logarithm of the triangle count.
    void run(int begin, int end)
    {
        const std::size_t at = partition.nodes.size();
        partition.nodes.push_back({});
        float bmin[2], bmax[2];
        bounds(begin, end, bmin, bmax);
        const int size = end - begin;
        if (size <= perLeaf)
        {
            TrianglePartition::Node& node = partition.nodes[at];
            std::copy(bmin, bmin + 2, node.bmin), std::copy(bmax, bmax + 2, node.bmax);
            node.index = static_cast<int>(partition.triangles.size() / 3);
            node.count = size;
            for (int item = begin; item < end; ++item)
            {
                const auto first = source.begin() + items[item].triangle * 3;
                partition.triangles.insert(partition.triangles.end(), first, first + 3);
            }
            partition.largestLeaf = std::max(partition.largestLeaf, size);
            return;
        }
        const int axis = bmax[1] - bmin[1] > bmax[0] - bmin[0] ? 1 : 0;
        std::sort(items.begin() + begin, items.begin() + end,
                  [axis](const Item& a, const Item& b) { return a.bmin[axis] < b.bmin[axis]; });
        const int split = begin + size / 2;
        run(begin, split);
        run(split, end);
        TrianglePartition::Node& node = partition.nodes[at];
        std::copy(bmin, bmin + 2, node.bmin), std::copy(bmax, bmax + 2, node.bmax);
        node.index = -static_cast<int>(partition.nodes.size() - at);
        node.count = 0;
    }
};

bool overlaps(const float* amin, const float* amax, const float* bmin, const float* bmax)
{
    return !(amin[0] > bmax[0] || amax[0] < bmin[0] || amin[1] > bmax[1] || amax[1] < bmin[1]);
}
}

void TrianglePartition::build(const NavigationGeometry& geometry, int trianglesPerLeaf)
{
    nodes.clear();
    triangles.clear();
    largestLeaf = 0;
    const int count = geometry.triangleCount();
    if (count == 0)
        return;
    std::vector<Item> items(static_cast<std::size_t>(count));
    for (int triangle = 0; triangle < count; ++triangle)
    {
        Item& item = items[static_cast<std::size_t>(triangle)];
        item.triangle = triangle;
        const int* corners = &geometry.triangles[static_cast<std::size_t>(triangle) * 3];
        const float* first = &geometry.vertices[static_cast<std::size_t>(corners[0]) * 3];
        item.bmin[0] = item.bmax[0] = first[0];
        item.bmin[1] = item.bmax[1] = first[2];
        for (int corner = 1; corner < 3; ++corner)
        {
            const float* vertex = &geometry.vertices[static_cast<std::size_t>(corners[corner]) * 3];
            item.bmin[0] = std::min(item.bmin[0], vertex[0]), item.bmax[0] = std::max(item.bmax[0], vertex[0]);
            item.bmin[1] = std::min(item.bmin[1], vertex[2]), item.bmax[1] = std::max(item.bmax[1], vertex[2]);
        }
    }
    const int perLeaf = std::max(1, trianglesPerLeaf);
    nodes.reserve(static_cast<std::size_t>(4 * ((count + perLeaf - 1) / perLeaf)));
    triangles.reserve(geometry.triangles.size());
    Builder{items, *this, geometry.triangles, perLeaf}.run(0, count);
}

int TrianglePartition::query(const float bmin[2], const float bmax[2], int* leaves, int capacity) const
{
    int found = 0;
    const int count = static_cast<int>(nodes.size());
    int at = 0;
    while (at < count)
    {
        const Node& node = nodes[static_cast<std::size_t>(at)];
        const bool touches = overlaps(bmin, bmax, node.bmin, node.bmax);
        const bool leaf = node.index >= 0;
        if (leaf && touches && found < capacity)
            leaves[found++] = at;
        at += touches || leaf ? 1 : -node.index;
    }
    return found;
}

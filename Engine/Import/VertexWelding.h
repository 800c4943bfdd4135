#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Joins the triangle corners of a mesh whose vertex attributes are equal into one vertex, so a model that stores
// every corner apart (as most files do) is drawn from its distinct vertices. Corners come in groups that can
// never share (a control point: corners of other positions), so a corner is only compared with the few vertices
// of its group; cost and memory grow with the corner count, with no per-vertex allocation.
namespace VertexWelding
{
struct Result
{
    std::vector<uint32_t> vertexOfCorner; // per corner: its vertex, numbered in order of first appearance
    std::vector<uint32_t> firstCorner;    // per vertex: the corner it was first seen at
};

// `groupOf(corner)` is below `groupCount`; `same(a, b)` tells whether two corners of one group share a vertex.
// Corners are visited in ascending order, once each.
template <class GroupOf, class Same> Result weld(size_t cornerCount, size_t groupCount, GroupOf groupOf, Same same)
{
    const uint32_t none = UINT32_MAX;
    Result result;
    result.vertexOfCorner.resize(cornerCount);
    std::vector<uint32_t> firstOfGroup(groupCount, none), nextInGroup; // vertices of a group, newest first
    for (uint32_t corner = 0; corner < cornerCount; ++corner)
    {
        uint32_t& head = firstOfGroup[groupOf(corner)];
        uint32_t vertex = head;
        while (vertex != none && !same(result.firstCorner[vertex], corner))
            vertex = nextInGroup[vertex];
        if (vertex == none)
        {
            vertex = static_cast<uint32_t>(result.firstCorner.size());
            result.firstCorner.push_back(corner);
            nextInGroup.push_back(head);
            head = vertex;
        }
        result.vertexOfCorner[corner] = vertex;
    }
    return result;
}
}

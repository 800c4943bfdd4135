/*
 * Measures a triangle mesh for the shape tests: its extent, its volume and how its edges pair up.
 * directedEdges first merges vertices that share a position, then counts triangle sides by
 * direction, and isClosedAndConsistent judges the surface from that map. Indices are read in
 * triples, so their count has to be a multiple of three.
 */
#include "MeshChecks.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace MeshChecks
{
using Procedural::Vec3;

Bounds bounds(const Procedural::Mesh& mesh)
{
    // An empty mesh makes at(0) throw std::out_of_range.
    Bounds b{mesh.positions.at(0), mesh.positions.at(0)};
    for (const Vec3& p : mesh.positions)
    {
        b.low = {std::min(b.low.x, p.x), std::min(b.low.y, p.y), std::min(b.low.z, p.z)};
        b.high = {std::max(b.high.x, p.x), std::max(b.high.y, p.y), std::max(b.high.z, p.z)};
    }
    return b;
}

double signedVolume(const Procedural::Mesh& mesh)
{
    double volume = 0.0;
    for (size_t t = 0; t < mesh.indices.size(); t += 3)
    {
        const Vec3& a = mesh.positions[mesh.indices[t]];
        const Vec3& b = mesh.positions[mesh.indices[t + 1]];
        const Vec3& c = mesh.positions[mesh.indices[t + 2]];
        volume += Procedural::dot(a, Procedural::cross(b, c)) / 6.0;
    }
    return volume;
}

std::map<std::pair<int, int>, int> directedEdges(const Procedural::Mesh& mesh)
{
    std::map<std::tuple<long, long, long>, int> welded;
    std::vector<int> weldedIndex;
    for (const Vec3& p : mesh.positions)
    {
        const auto key = std::make_tuple(std::lround(p.x * 1e5), std::lround(p.y * 1e5), std::lround(p.z * 1e5));
        // emplace keeps an existing entry, so a repeated position gets the number of its first
        // copy; x values 0.00001 and 0.000012 both round to 1.
        weldedIndex.push_back(welded.emplace(key, static_cast<int>(welded.size())).first->second);
    }
    std::map<std::pair<int, int>, int> edges;
    for (size_t t = 0; t < mesh.indices.size(); t += 3)
        for (int corner = 0; corner < 3; ++corner)
        {
            const int from = weldedIndex[mesh.indices[t + corner]];
            const int to = weldedIndex[mesh.indices[t + (corner + 1) % 3]];
            ++edges[{from, to}];
        }
    return edges;
}

bool isClosedAndConsistent(const Procedural::Mesh& mesh)
{
    const auto edges = directedEdges(mesh);
    for (const auto& [edge, count] : edges)
    {
        const auto back = edges.find({edge.second, edge.first});
        if (count != 1 || back == edges.end() || back->second != 1)
            return false;
    }
    // An empty mesh gives the loop nothing to reject, so it is turned down here.
    return !edges.empty();
}
} // namespace MeshChecks

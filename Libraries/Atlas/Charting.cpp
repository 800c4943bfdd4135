#include "Libraries/Atlas/Charting.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace Atlas
{
namespace
{
Vec3 sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 cross(const Vec3& a, const Vec3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float finiteOrZero(float v)
{
    // -0 and 0 must join as one position.
    return std::isfinite(v) && v != 0.0f ? v : 0.0f;
}

// Corner ids that are equal exactly when the positions are bitwise equal.
std::vector<uint32_t> weldCorners(const std::vector<Vec3>& corners)
{
    std::vector<uint32_t> order(corners.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<uint32_t>(i);
    auto less = [&](uint32_t a, uint32_t b) {
        const Vec3 &p = corners[a], &q = corners[b];
        if (p.x != q.x)
            return p.x < q.x;
        if (p.y != q.y)
            return p.y < q.y;
        if (p.z != q.z)
            return p.z < q.z;
        return a < b;
    };
    std::sort(order.begin(), order.end(), less);
    std::vector<uint32_t> ids(corners.size());
    uint32_t id = 0;
    for (size_t i = 0; i < order.size(); ++i)
    {
        const Vec3 &p = corners[order[i]];
        if (i > 0)
        {
            const Vec3& q = corners[order[i - 1]];
            if (p.x != q.x || p.y != q.y || p.z != q.z)
                ++id;
        }
        ids[order[i]] = id;
    }
    return ids;
}

// Faces that share a manifold edge, per face ascending.
std::vector<std::vector<uint32_t>> edgeNeighbours(const std::vector<uint32_t>& ids, size_t faceCount)
{
    std::vector<std::pair<uint64_t, uint32_t>> edges;
    edges.reserve(faceCount * 3);
    for (uint32_t f = 0; f < faceCount; ++f)
        for (int k = 0; k < 3; ++k)
        {
            uint32_t a = ids[3 * f + k], b = ids[3 * f + (k + 1) % 3];
            if (a == b)
                continue;
            edges.emplace_back((uint64_t(std::min(a, b)) << 32) | std::max(a, b), f);
        }
    std::sort(edges.begin(), edges.end());
    std::vector<std::vector<uint32_t>> neighbours(faceCount);
    for (size_t begin = 0; begin < edges.size();)
    {
        size_t end = begin;
        while (end < edges.size() && edges[end].first == edges[begin].first)
            ++end;
        // Only an edge of exactly two faces joins them: across a fin or a duplicated face a chart would fold
        // onto itself.
        if (end - begin == 2 && edges[begin].second != edges[begin + 1].second)
        {
            neighbours[edges[begin].second].push_back(edges[begin + 1].second);
            neighbours[edges[begin + 1].second].push_back(edges[begin].second);
        }
        begin = end;
    }
    for (std::vector<uint32_t>& list : neighbours)
    {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    return neighbours;
}

bool hasArea(const Vec3& normal) { return normal.x != 0 || normal.y != 0 || normal.z != 0; }

// The area-weighted mean direction when every face of the chart faces it, for a flatter layout; else the seed's.
Vec3 projectionNormal(const Faces& faces, const std::vector<uint32_t>& chartFaces, const Vec3& seedNormal)
{
    Vec3 sum;
    for (uint32_t f : chartFaces)
    {
        sum.x += faces.normals[f].x * faces.areas[f];
        sum.y += faces.normals[f].y * faces.areas[f];
        sum.z += faces.normals[f].z * faces.areas[f];
    }
    double length = std::sqrt(dot(sum, sum));
    if (!(length > 0))
        return seedNormal;
    Vec3 mean{sum.x / length, sum.y / length, sum.z / length};
    for (uint32_t f : chartFaces)
        if (hasArea(faces.normals[f]) && dot(mean, faces.normals[f]) < 0.1)
            return seedNormal;
    return mean;
}
}

Faces readFaces(const std::vector<float>& positions, const std::vector<uint32_t>& indices)
{
    const size_t vertexCount = positions.size() / 3;
    const size_t faceCount = indices.size() / 3;
    Faces faces;
    faces.corners.resize(faceCount * 3);
    faces.normals.resize(faceCount);
    faces.areas.resize(faceCount);
    for (size_t i = 0; i < faceCount * 3; ++i)
    {
        size_t v = indices[i];
        if (v < vertexCount)
            faces.corners[i] = {finiteOrZero(positions[3 * v]), finiteOrZero(positions[3 * v + 1]),
                                finiteOrZero(positions[3 * v + 2])};
    }
    for (size_t f = 0; f < faceCount; ++f)
    {
        Vec3 e1 = sub(faces.corners[3 * f + 1], faces.corners[3 * f]);
        Vec3 e2 = sub(faces.corners[3 * f + 2], faces.corners[3 * f]);
        Vec3 n = cross(e1, e2);
        double length = std::sqrt(dot(n, n));
        // Relative to its edges, so a sliver of any size counts as degenerate once its angle vanishes.
        if (length > 1e-9 * std::sqrt(dot(e1, e1) * dot(e2, e2)) && std::isfinite(length) && length > 0)
        {
            faces.normals[f] = {n.x / length, n.y / length, n.z / length};
            faces.areas[f] = length / 2;
        }
    }
    return faces;
}

std::vector<Chart> buildCharts(const Faces& faces, float maxAngle)
{
    const size_t faceCount = faces.normals.size();
    const std::vector<std::vector<uint32_t>> neighbours = edgeNeighbours(weldCorners(faces.corners), faceCount);
    const float angle = std::isfinite(maxAngle) ? std::min(std::max(maxAngle, 0.0f), 85.0f) : 60.0f;
    const double minCosine = std::cos(angle * M_PI / 180.0) - 1e-9;

    std::vector<Chart> charts;
    std::vector<bool> taken(faceCount, false);
    std::deque<uint32_t> queue;
    auto grow = [&](uint32_t seed) {
        Chart chart;
        const Vec3 seedNormal = faces.normals[seed];
        taken[seed] = true;
        queue.push_back(seed);
        while (!queue.empty())
        {
            uint32_t f = queue.front();
            queue.pop_front();
            chart.faces.push_back(f);
            // A seed without area takes nothing: such a seed is a degenerate face that no chart reached.
            if (!hasArea(seedNormal))
                continue;
            for (uint32_t g : neighbours[f])
            {
                if (taken[g] || (hasArea(faces.normals[g]) && dot(faces.normals[g], seedNormal) < minCosine))
                    continue;
                taken[g] = true;
                queue.push_back(g);
            }
        }
        chart.normal = hasArea(seedNormal) ? projectionNormal(faces, chart.faces, seedNormal) : Vec3{0, 0, 1};
        charts.push_back(std::move(chart));
    };
    for (uint32_t f = 0; f < faceCount; ++f)
        if (!taken[f] && hasArea(faces.normals[f]))
            grow(f);
    for (uint32_t f = 0; f < faceCount; ++f)
        if (!taken[f])
            grow(f);
    return charts;
}
}

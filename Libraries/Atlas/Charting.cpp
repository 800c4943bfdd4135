#include "Libraries/Atlas/Charting.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

namespace Atlas
{
namespace
{
Vec3 sub(const Vec3& a, const Vec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float finiteOrZero(float v)
{
    // -0 and 0 must join as one position.
    return std::isfinite(v) && v != 0.0f ? v : 0.0f;
}

const uint32_t none = UINT32_MAX;

uint64_t mixWord(uint64_t hash, uint64_t word)
{
    hash ^= word;
    hash *= 0x9E3779B97F4A7C15ull;
    return hash ^ (hash >> 31);
}

// Corner ids numbered in order of first appearance, equal exactly when the positions are (finite, and -0 already
// made 0, so equal values have equal bits). A hash table rather than a sort: linear in the corner count.
std::vector<uint32_t> weldCorners(const std::vector<Vec3>& corners, uint32_t& idCount)
{
    size_t capacity = 16;
    while (capacity < 2 * corners.size())
        capacity *= 2;
    const size_t mask = capacity - 1;
    std::vector<uint32_t> table(capacity, none); // a corner that holds the id's position
    std::vector<uint32_t> ids(corners.size());
    idCount = 0;
    for (size_t i = 0; i < corners.size(); ++i)
    {
        const Vec3& p = corners[i];
        uint64_t bits[3];
        std::memcpy(bits, &p, sizeof bits);
        size_t at = mixWord(mixWord(mixWord(0, bits[0]), bits[1]), bits[2]) & mask;
        for (;; at = (at + 1) & mask)
        {
            if (table[at] == none)
            {
                table[at] = static_cast<uint32_t>(i);
                ids[i] = idCount++;
                break;
            }
            const Vec3& q = corners[table[at]];
            if (p.x == q.x && p.y == q.y && p.z == q.z)
            {
                ids[i] = ids[table[at]];
                break;
            }
        }
    }
    return ids;
}

// Per face up to three neighbours, ascending, then `none`: the faces across each of its manifold edges. Only an
// edge of exactly two faces joins them: across a fin or a duplicated face a chart would fold onto itself.
std::vector<uint32_t> edgeNeighbours(const std::vector<uint32_t>& ids, uint32_t idCount, size_t faceCount,
                                     const ParallelFor& parallelFor)
{
    // The faces at each id, ascending; a face with a repeated corner is listed once per corner, side by side.
    std::vector<uint32_t> start(size_t(idCount) + 1, 0), facesAt(faceCount * 3);
    for (uint32_t id : ids)
        ++start[id + 1];
    for (size_t i = 0; i < idCount; ++i)
        start[i + 1] += start[i];
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (uint32_t f = 0; f < faceCount; ++f)
        for (int k = 0; k < 3; ++k)
            facesAt[fill[ids[3 * f + k]]++] = f;

    auto edgesOf = [&](uint32_t g, uint32_t a, uint32_t b)
    {
        int count = 0;
        for (int k = 0; k < 3; ++k)
        {
            const uint32_t p = ids[3 * g + k], q = ids[3 * g + (k + 1) % 3];
            count += p != q && ((p == a && q == b) || (p == b && q == a));
        }
        return count;
    };
    std::vector<uint32_t> neighbours(faceCount * 3, none);
    forRanges(parallelFor, faceCount,
              [&](size_t begin, size_t end)
              {
                  for (uint32_t f = static_cast<uint32_t>(begin); f < end; ++f)
                  {
                      uint32_t* own = &neighbours[3 * f];
                      int found = 0;
                      for (int k = 0; k < 3; ++k)
                      {
                          const uint32_t a = ids[3 * f + k], b = ids[3 * f + (k + 1) % 3];
                          if (a == b)
                              continue;
                          int entries = 0;
                          uint32_t other = none;
                          for (uint32_t i = start[a], previous = none; i < start[a + 1]; previous = facesAt[i++])
                          {
                              const uint32_t g = facesAt[i];
                              if (g == previous)
                                  continue;
                              const int count = edgesOf(g, a, b);
                              entries += count;
                              if (count && g != f)
                                  other = g;
                          }
                          if (entries == 2 && other != none && edgesOf(f, a, b) == 1)
                              own[found++] = other;
                      }
                      std::sort(own, own + found);
                      std::fill(std::unique(own, own + found), own + 3, none);
                  }
              });
    return neighbours;
}

bool hasArea(const Vec3& normal)
{
    return normal.x != 0 || normal.y != 0 || normal.z != 0;
}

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

void forRanges(const ParallelFor& parallelFor, size_t count, const std::function<void(size_t, size_t)>& body)
{
    // Ranges of some thousands of items: enough to share out, each far larger than handing it over costs.
    const size_t rangeSize = 16384;
    const size_t ranges = (count + rangeSize - 1) / rangeSize;
    if (!parallelFor || ranges < 2)
    {
        body(0, count);
        return;
    }
    parallelFor(ranges, [&](size_t range) { body(range * rangeSize, std::min(count, (range + 1) * rangeSize)); });
}

Faces readFaces(const std::vector<float>& positions, const std::vector<uint32_t>& indices,
                const ParallelFor& parallelFor)
{
    const size_t vertexCount = positions.size() / 3;
    const size_t faceCount = indices.size() / 3;
    Faces faces;
    faces.corners.resize(faceCount * 3);
    faces.normals.resize(faceCount);
    faces.areas.resize(faceCount);
    forRanges(parallelFor, faceCount * 3,
              [&](size_t begin, size_t end)
              {
                  for (size_t i = begin; i < end; ++i)
                  {
                      size_t v = indices[i];
                      if (v < vertexCount)
                          faces.corners[i] = {finiteOrZero(positions[3 * v]), finiteOrZero(positions[3 * v + 1]),
                                              finiteOrZero(positions[3 * v + 2])};
                  }
              });
    faces.ids = weldCorners(faces.corners, faces.idCount);
    forRanges(parallelFor, faceCount,
              [&](size_t begin, size_t end)
              {
                  for (size_t f = begin; f < end; ++f)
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
              });
    return faces;
}

std::vector<Chart> buildCharts(const Faces& faces, float maxAngle, const ParallelFor& parallelFor)
{
    const size_t faceCount = faces.normals.size();
    const std::vector<uint32_t> neighbours = edgeNeighbours(faces.ids, faces.idCount, faceCount, parallelFor);
    const float angle = std::isfinite(maxAngle) ? std::min(std::max(maxAngle, 0.0f), 85.0f) : 60.0f;
    const double minCosine = std::cos(angle * M_PI / 180.0) - 1e-9;

    std::vector<Chart> charts;
    std::vector<bool> taken(faceCount, false);
    std::deque<uint32_t> queue;
    auto grow = [&](uint32_t seed)
    {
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
            for (int k = 0; k < 3 && neighbours[3 * f + k] != none; ++k)
            {
                const uint32_t g = neighbours[3 * f + k];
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

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace Atlas
{
struct Vec3
{
    double x = 0, y = 0, z = 0;
};

// The triangles as the charting sees them: three positions per face, finite, and a unit normal or none.
struct Faces
{
    std::vector<Vec3> corners; // 3 per face
    std::vector<Vec3> normals; // 1 per face; zero for a face without area
    std::vector<double> areas; // 1 per face, world units squared
    std::vector<uint32_t> ids; // 3 per face: equal exactly when the corners' positions are equal
    uint32_t idCount = 0;
};

struct Chart
{
    std::vector<uint32_t> faces; // ascending in growth order
    Vec3 normal;                 // unit direction every face of the chart faces within 90 degrees of
};

// Runs `body(begin, end)` over [0, count) split into ranges, through a caller's parallelFor when it has one.
using ParallelFor = std::function<void(size_t count, const std::function<void(size_t)>& task)>;
void forRanges(const ParallelFor& parallelFor, size_t count, const std::function<void(size_t, size_t)>& body);

Faces readFaces(const std::vector<float>& positions, const std::vector<uint32_t>& indices,
                const ParallelFor& parallelFor = {});

// Grows charts from the lowest free face over edges whose end points have equal positions, while a face stays
// within maxAngle (degrees) of the seed's normal. Faces without area join whichever chart reaches them first.
std::vector<Chart> buildCharts(const Faces& faces, float maxAngle, const ParallelFor& parallelFor = {});
}

/*
 * Turns a profile into a surface of revolution in two passes: the first emits a row of vertices
 * per profile point, the second joins neighbouring rows with triangles. Rows hold the indices
 * returned by the mesh, so successive runs can be appended to one mesh. Runs share no vertices, so
 * each keeps its own normals and UVs where two of them meet.
 */
#include "Libraries/Procedural/Revolve.h"

#include "Libraries/Procedural/Mesh.h"

#include <cmath>

namespace Procedural
{
namespace
{
constexpr float twoPi = 6.28318530717958647692f;

uint32_t addProfileVertex(Mesh& mesh, const ProfilePoint& point, float turn, CapMapping mapping, float planarRadius)
{
    const float angle = turn * twoPi;
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const Vec3 position{point.radius * s, point.height, point.radius * c};
    const Vec3 normal = normalized({point.normalRadial * s, point.normalHeight, point.normalRadial * c});
    Vec2 uv{turn, point.v};
    // The axis maps to (0.5, 0.5); x = planarRadius gives u = 1 and z = planarRadius gives v = 0.
    if (mapping == CapMapping::Planar)
        uv = {0.5f + 0.5f * position.x / planarRadius, 0.5f - 0.5f * position.z / planarRadius};
    return mesh.addVertex(position, normal, uv);
}
} // namespace

void revolve(Mesh& mesh, const std::vector<ProfilePoint>& run, unsigned segments, CapMapping mapping,
             float planarRadius)
{
    // rows[k][j]: vertex of profile point k at segment edge j (j == segments closes the seam with u = 1),
    // or at the middle of segment j for a pole.
    std::vector<std::vector<uint32_t>> rows;
    for (const ProfilePoint& point : run)
    {
        std::vector<uint32_t> row;
        const bool pole = point.radius <= 0.0f;
        for (unsigned j = 0; j < (pole ? segments : segments + 1); ++j)
        {
            // The seam's angle is taken as 0 so its vertices sit exactly on those of the first edge.
            const float turn = pole ? (j + 0.5f) / segments : static_cast<float>(j) / segments;
            ProfilePoint at = point;
            if (pole)
                at.radius = 0.0f;
            uint32_t index = addProfileVertex(mesh, at, j == segments ? 0.0f : turn, mapping, planarRadius);
            // Passing turn 0 left u at 0 here, which would run the texture backwards across the
            // last segment.
            if (j == segments && mapping == CapMapping::Wrapped)
                mesh.uvs[index].x = 1.0f;
            row.push_back(index);
        }
        rows.push_back(std::move(row));
    }

    for (size_t k = 0; k + 1 < run.size(); ++k)
    {
        const bool upperPole = run[k].radius <= 0.0f;
        const bool lowerPole = run[k + 1].radius <= 0.0f;
        // Two neighbouring points on the axis span no surface.
        if (upperPole && lowerPole)
            continue;
        const std::vector<uint32_t>& upper = rows[k];
        const std::vector<uint32_t>& lower = rows[k + 1];
        for (unsigned j = 0; j < segments; ++j)
        {
            // A pole row has no entry at j + 1 for the last segment, so only the ring row is
            // indexed there.
            if (upperPole)
                mesh.addTriangle(upper[j], lower[j], lower[j + 1]);
            else if (lowerPole)
                mesh.addTriangle(upper[j], lower[j], upper[j + 1]);
            else
            {
                // Both triangles share the diagonal from upper[j] to lower[j + 1].
                mesh.addTriangle(upper[j], lower[j], lower[j + 1]);
                mesh.addTriangle(upper[j], lower[j + 1], upper[j + 1]);
            }
        }
    }
}
} // namespace Procedural

/*
 * Builds boxes, planes and pyramids as triangle meshes centred on the origin. The flat rectangles
 * all come from one grid helper, which appends to the mesh it is given, so a shape is assembled by
 * calling it once per rectangle; the pyramid adds its sloping sides itself. Faces share no
 * vertices, which keeps each normal constant up to the edge. Sizes that are not positive give an
 * empty mesh.
 */
#include "Libraries/Procedural/Shapes.h"

namespace Procedural
{
namespace
{
// A flat grid centred on `centre` spanning `across` (u direction) and `up` (v direction); cross(across, up)
// is the front side, so its quads wind counter-clockwise seen from there.
void addGrid(Mesh& mesh, const Vec3& centre, const Vec3& across, const Vec3& up, unsigned uSegments, unsigned vSegments)
{
    const Vec3 normal = normalized(cross(across, up));
    const Vec3 corner = centre - across * 0.5f - up * 0.5f;
    // Indices start after the vertices already in the mesh, so grids can be added one after
    // another.
    const uint32_t first = static_cast<uint32_t>(mesh.positions.size());
    for (unsigned j = 0; j <= vSegments; ++j)
        for (unsigned i = 0; i <= uSegments; ++i)
        {
            // Needs at least one segment each way, as zero would divide by zero.
            const float u = static_cast<float>(i) / uSegments;
            const float v = static_cast<float>(j) / vSegments;
            mesh.addVertex(corner + across * u + up * v, normal, {u, v});
        }
    // A row holds uSegments + 1 vertices: with 2 by 1 segments, at(1, 1) is first + 4.
    const auto at = [first, uSegments](unsigned i, unsigned j) { return first + j * (uSegments + 1) + i; };
    for (unsigned j = 0; j < vSegments; ++j)
        for (unsigned i = 0; i < uSegments; ++i)
        {
            mesh.addTriangle(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            mesh.addTriangle(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
}
} // namespace

Mesh makeBox(const BoxParameters& p)
{
    Mesh mesh;
    // Written as a negated test so that NaN sizes are rejected too.
    if (!(p.width > 0.0f && p.height > 0.0f && p.depth > 0.0f))
        return mesh;
    const Vec3 x{p.width, 0.0f, 0.0f};
    const Vec3 y{0.0f, p.height, 0.0f};
    const Vec3 z{0.0f, 0.0f, p.depth};
    // The order and signs of the two spans turn each front outward: here cross(-z, y) is +x.
    addGrid(mesh, x * 0.5f, z * -1.0f, y, 1, 1);
    addGrid(mesh, x * -0.5f, z, y, 1, 1);
    addGrid(mesh, y * 0.5f, x, z * -1.0f, 1, 1);
    addGrid(mesh, y * -0.5f, x, z, 1, 1);
    addGrid(mesh, z * 0.5f, x, y, 1, 1);
    addGrid(mesh, z * -0.5f, x * -1.0f, y, 1, 1);
    return mesh;
}

Mesh makePlane(const PlaneParameters& p)
{
    Mesh mesh;
    if (!(p.width > 0.0f && p.depth > 0.0f) || p.widthSegments < 1 || p.depthSegments < 1)
        return mesh;
    // The second span runs towards -z so that the plane faces +y.
    addGrid(mesh, {}, {p.width, 0.0f, 0.0f}, {0.0f, 0.0f, -p.depth}, p.widthSegments, p.depthSegments);
    return mesh;
}

Mesh makePyramid(const PyramidParameters& p)
{
    Mesh mesh;
    if (!(p.baseSize > 0.0f && p.height > 0.0f))
        return mesh;
    const float half = p.baseSize * 0.5f;
    const float bottom = -p.height * 0.5f;
    const Vec3 apex{0.0f, p.height * 0.5f, 0.0f};
    // Counter-clockwise seen from above, so each side (corner i, corner i + 1, apex) faces outward.
    const Vec3 corners[4] = {
        {-half, bottom, half}, {half, bottom, half}, {half, bottom, -half}, {-half, bottom, -half}};
    for (int i = 0; i < 4; ++i)
    {
        const Vec3& a = corners[i];
        const Vec3& b = corners[(i + 1) % 4];
        // With base and height 2, the first side gives cross((2, 0, 0), (1, 2, -1)) = (0, 2, 4):
        // outward and upward.
        const Vec3 normal = normalized(cross(b - a, apex - a));
        const uint32_t first = mesh.addVertex(a, normal, {0.0f, 0.0f});
        mesh.addVertex(b, normal, {1.0f, 0.0f});
        mesh.addVertex(apex, normal, {0.5f, 1.0f});
        mesh.addTriangle(first, first + 1, first + 2);
    }
    // cross(x, z) is -y, so the base faces down.
    addGrid(mesh, {0.0f, bottom, 0.0f}, {p.baseSize, 0.0f, 0.0f}, {0.0f, 0.0f, p.baseSize}, 1, 1);
    return mesh;
}
} // namespace Procedural

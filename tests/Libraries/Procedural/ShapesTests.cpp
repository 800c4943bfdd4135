/*
 * Checks the generated shapes against geometry worked out by hand. Each row of a table gives a
 * generator with its expected bounds, volume and an inside point, and the parameterised tests
 * build that mesh anew and measure it, partly through MeshChecks. The plane's border and the
 * teapot have tests of their own, since their expectations do not fit the table. A last test
 * covers parameters the generators must refuse.
 */
#include "MeshChecks.h"

#include "Libraries/Procedural/Shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace Procedural;

namespace
{
constexpr double pi = 3.14159265358979323846;

// Where a vertex's normal must point away from: the centre for convex shapes, the circle through the middle of
// the wall for rings, a point below for the plane.
using Inside = std::function<Vec3(const Vec3& position)>;

// Ignores the position and returns the origin, which suits the convex shapes because they are
// centred there.
Vec3 centre(const Vec3&)
{
    return {};
}

// Moves a point onto the circle of this radius in the plane y = 0, keeping its direction from the
// y axis. With radius 0.375, the inner wall vertex (0.25, 0.5, 0) maps to (0.375, 0, 0); the
// difference (-0.125, 0.5, 0) agrees with a normal of (-1, 0, 0), though that normal points at the
// axis. The point must lie off the axis, or the division has a zero divisor.
Inside ringOfRadius(float radius)
{
    return [radius](const Vec3& p) {
        const float around = std::hypot(p.x, p.z);
        return Vec3{p.x / around * radius, 0.0f, p.z / around * radius};
    };
}

struct ShapeCase
{
    std::string name;
    std::function<Mesh()> make;
    MeshChecks::Bounds expectedBounds;
    // False skips the volume check, so expectedVolume has no effect for the planes.
    bool closed;
    double expectedVolume; // cubic world units, of the ideal shape; the tessellation loses up to a few percent
    Inside inside;
};

std::ostream& operator<<(std::ostream& out, const ShapeCase& shape)
{
    return out << shape.name;
}

// Volumes are written out from the parameters. The default capsule spans 2 in height with radius
// 0.5, leaving a straight part of 1: pi * 0.25 for the cylinder plus pi / 6 for the two half
// spheres. For rings, the inside radius is midway between the walls, as 0.95 is between 0.9 and
// 1.0. The planes use a point at y = -1 directly below the vertex, so their check comes down to a
// normal with positive y.
const ShapeCase shapeCases[] = {
    {"Box", [] { return makeBox(); }, {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}, true, 1.0, centre},
    {"BoxOfOwnSize", [] { return makeBox({2.0f, 3.0f, 4.0f}); }, {{-1.0f, -1.5f, -2.0f}, {1.0f, 1.5f, 2.0f}}, true,
     24.0, centre},
    {"Plane", [] { return makePlane(); }, {{-0.5f, 0.0f, -0.5f}, {0.5f, 0.0f, 0.5f}}, false, 0.0,
     [](const Vec3& p) { return Vec3{p.x, -1.0f, p.z}; }},
    {"PlaneOfGrid", [] { return makePlane({4.0f, 2.0f, 4, 3}); }, {{-2.0f, 0.0f, -1.0f}, {2.0f, 0.0f, 1.0f}}, false,
     0.0, [](const Vec3& p) { return Vec3{p.x, -1.0f, p.z}; }},
    {"Pyramid", [] { return makePyramid(); }, {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}, true, 1.0 / 3.0, centre},
    {"Sphere", [] { return makeSphere(); }, {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}, true, pi / 6.0, centre},
    {"CoarseSphere", [] { return makeSphere({2.0f, 4, 2}); }, {{-2.0f, -2.0f, -2.0f}, {2.0f, 2.0f, 2.0f}}, true,
     4.0 / 3.0 * 8.0, centre}, // an octahedron
    {"Capsule", [] { return makeCapsule(); }, {{-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}}, true,
     pi * 0.25 + pi / 6.0, centre},
    {"CapsuleWithoutStraightPart", [] { return makeCapsule({0.5f, 1.0f, 32, 8, 3}); },
     {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}, true, pi / 6.0, centre},
    {"CapsuleOfManyRings", [] { return makeCapsule({0.25f, 3.0f, 16, 4, 5}); },
     {{-0.25f, -1.5f, -0.25f}, {0.25f, 1.5f, 0.25f}}, true, pi * 0.0625 * 2.5 + pi * 0.0625 / 3.0, centre},
    {"Cylinder", [] { return makeCylinder(); }, {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}, true, pi * 0.25, centre},
    {"TallCylinder", [] { return makeCylinder({1.0f, 4.0f, 64, 4}); }, {{-1.0f, -2.0f, -1.0f}, {1.0f, 2.0f, 1.0f}},
     true, pi * 4.0, centre},
    {"Cone", [] { return makeCone(); }, {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}, true, pi * 0.25 / 3.0, centre},
    {"ConeOfRings", [] { return makeCone({1.0f, 2.0f, 48, 3}); }, {{-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}}, true,
     pi * 2.0 / 3.0, centre},
    {"Tube", [] { return makeTube(); }, {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}, true, pi * (0.25 - 0.0625),
     ringOfRadius(0.375f)},
    {"ThinTube", [] { return makeTube({1.0f, 0.9f, 2.0f, 64, 2}); }, {{-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}},
     true, pi * (1.0 - 0.81) * 2.0, ringOfRadius(0.95f)},
    {"Torus", [] { return makeTorus(); }, {{-0.5f, -0.125f, -0.5f}, {0.5f, 0.125f, 0.5f}}, true,
     2.0 * pi * pi * 0.375 * 0.125 * 0.125, ringOfRadius(0.375f)},
};

class ShapeTest : public testing::TestWithParam<ShapeCase>
{
};

TEST_P(ShapeTest, hasWellFormedVerticesAndTriangles)
{
    const Mesh mesh = GetParam().make();
    // These checks are assertions because the loops below use one vertex number for positions,
    // normals and uvs alike.
    ASSERT_FALSE(mesh.indices.empty());
    ASSERT_EQ(mesh.indices.size() % 3, 0u);
    ASSERT_EQ(mesh.normals.size(), mesh.positions.size());
    ASSERT_EQ(mesh.uvs.size(), mesh.positions.size());
    for (uint32_t index : mesh.indices)
        ASSERT_LT(index, mesh.positions.size());
    for (size_t v = 0; v < mesh.positions.size(); ++v)
    {
        const Vec3& p = mesh.positions[v];
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << "vertex " << v;
        EXPECT_NEAR(length(mesh.normals[v]), 1.0f, 1e-4f) << "vertex " << v;
        const Vec2& uv = mesh.uvs[v];
        // A NaN coordinate fails too, as its comparisons are false.
        EXPECT_TRUE(uv.x >= 0.0f && uv.x <= 1.0f && uv.y >= 0.0f && uv.y <= 1.0f)
            << "vertex " << v << " uv " << uv.x << ", " << uv.y;
    }
}

TEST_P(ShapeTest, hasNoTriangleOfZeroArea)
{
    const Mesh mesh = GetParam().make();
    for (size_t t = 0; t < mesh.indices.size(); t += 3)
    {
        const Vec3& a = mesh.positions[mesh.indices[t]];
        const Vec3& b = mesh.positions[mesh.indices[t + 1]];
        const Vec3& c = mesh.positions[mesh.indices[t + 2]];
        // The cross product's length is twice the triangle's area, so the limit corresponds to an
        // area of 5e-8.
        EXPECT_GT(length(cross(b - a, c - a)), 1e-7f) << "triangle " << t / 3;
    }
}

// The tolerance is far below the tessellation error, so a round shape passes only with vertices on
// its x and z extremes. A ring of 4 starting on +x has them; a ring of 6 with radius 0.5 would
// reach just 0.433 along z.
TEST_P(ShapeTest, fillsTheBoundsItsParametersGive)
{
    const Mesh mesh = GetParam().make();
    const MeshChecks::Bounds actual = MeshChecks::bounds(mesh);
    const MeshChecks::Bounds& expected = GetParam().expectedBounds;
    EXPECT_NEAR(actual.low.x, expected.low.x, 1e-5f);
    EXPECT_NEAR(actual.low.y, expected.low.y, 1e-5f);
    EXPECT_NEAR(actual.low.z, expected.low.z, 1e-5f);
    EXPECT_NEAR(actual.high.x, expected.high.x, 1e-5f);
    EXPECT_NEAR(actual.high.y, expected.high.y, 1e-5f);
    EXPECT_NEAR(actual.high.z, expected.high.z, 1e-5f);
}

TEST_P(ShapeTest, facesOutwardWithNormalsThatAgreeWithItsWinding)
{
    const Mesh mesh = GetParam().make();
    for (size_t t = 0; t < mesh.indices.size(); t += 3)
    {
        const Vec3& a = mesh.positions[mesh.indices[t]];
        // Counter-clockwise corners, seen from outside, make this cross product point outward.
        const Vec3 face = normalized(cross(mesh.positions[mesh.indices[t + 1]] - a, mesh.positions[mesh.indices[t + 2]] - a));
        for (int corner = 0; corner < 3; ++corner)
        {
            const uint32_t v = mesh.indices[t + corner];
            EXPECT_GT(dot(face, mesh.normals[v]), 0.0f) << "triangle " << t / 3 << " vertex " << v;
            const Vec3& p = mesh.positions[v];
            // Needed besides the check against the face: if winding and normals were both flipped
            // they would still agree with each other, but not with the direction away from the
            // inside point.
            EXPECT_GT(dot(mesh.normals[v], p - GetParam().inside(p)), 0.0f) << "vertex " << v;
        }
    }
}

TEST_P(ShapeTest, enclosesItsVolumeWhereItIsClosed)
{
    const ShapeCase& shape = GetParam();
    const Mesh mesh = shape.make();
    if (!shape.closed)
    {
        // An open surface still has every edge in at most two triangles that agree on their winding.
        for (const auto& [edge, count] : MeshChecks::directedEdges(mesh))
            EXPECT_EQ(count, 1) << "edge " << edge.first << "-" << edge.second;
        // The signed volume of an open surface depends on where the origin lies, so it is not
        // compared.
        return;
    }
    // Comes before the volume, which is meaningful only for a closed surface with consistent
    // winding.
    EXPECT_TRUE(MeshChecks::isClosedAndConsistent(mesh));
    const double volume = MeshChecks::signedVolume(mesh);
    EXPECT_GT(volume, 0.0);
    // Flat facets cut off part of a round shape: a ring of 16 vertices covers about 97 percent of
    // its circle, within the 5 percent allowed.
    EXPECT_NEAR(volume, shape.expectedVolume, shape.expectedVolume * 0.05);
}

// The row's name becomes the test's suffix, so names have to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Procedural, ShapeTest, testing::ValuesIn(shapeCases),
                         [](const testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

TEST(PlaneTest, isOpenAlongItsFourSidesOnly)
{
    const Mesh mesh = makePlane({1.0f, 1.0f, 3, 2});
    const auto edges = MeshChecks::directedEdges(mesh);
    int border = 0;
    // An edge inside the grid is run once in each direction by its two triangles; a border edge
    // has no reverse. The 3 by 2 grid has 12 triangles and so 36 directed edges: 13 inner edges
    // taken twice, plus 10 on the border.
    for (const auto& [edge, count] : edges)
        if (!edges.count({edge.second, edge.first}))
            ++border;
    EXPECT_EQ(border, 2 * (3 + 2));
    EXPECT_EQ(mesh.triangleCount(), 12u);
}

TEST(TeapotTest, isCentredAndAsWideAsItsSize)
{
    const Mesh mesh = makeTeapot({2.0f, 6});
    const MeshChecks::Bounds b = MeshChecks::bounds(mesh);
    EXPECT_NEAR(b.high.x - b.low.x, 2.0f, 1e-5f);
    // Opposite limits cancel only when the mesh is centred: here -1 and 1.
    EXPECT_NEAR(b.low.x + b.high.x, 0.0f, 1e-5f);
    EXPECT_NEAR(b.low.y + b.high.y, 0.0f, 1e-5f);
    EXPECT_NEAR(b.low.z + b.high.z, 0.0f, 1e-5f);
    // Standing upright: shorter than it is wide, and symmetric front to back.
    EXPECT_LT(b.high.y - b.low.y, 2.0f);
    EXPECT_GT(b.high.y - b.low.y, 0.8f);
}

TEST(TeapotTest, isWeldedIntoOneSmoothFacingOutwardSurface)
{
    const Mesh mesh = makeTeapot();
    ASSERT_FALSE(mesh.indices.empty());
    // 32 patches of 8 x 8 quads, less one sliver per quad at the lid's and the bottom's poles (8 patches).
    EXPECT_EQ(mesh.triangleCount(), 32u * 64u * 2u - 8u * 8u);
    // Welded: no two vertices share a position, so the seams between patches have no cracks.
    const auto edges = MeshChecks::directedEdges(mesh);
    // A count of 2 would mean that two triangles run the same way along an edge, so one is flipped
    // or doubled.
    for (const auto& [edge, count] : edges)
        EXPECT_EQ(count, 1) << "edge " << edge.first << "-" << edge.second;
    // Only the sign is tested, as there is no ideal volume to compare with; it shows that the
    // surface as a whole faces outward.
    EXPECT_GT(MeshChecks::signedVolume(mesh), 0.0);
    for (size_t v = 0; v < mesh.positions.size(); ++v)
    {
        EXPECT_NEAR(length(mesh.normals[v]), 1.0f, 1e-4f) << "vertex " << v;
        EXPECT_TRUE(mesh.uvs[v].x >= 0.0f && mesh.uvs[v].x <= 1.0f && mesh.uvs[v].y >= 0.0f && mesh.uvs[v].y <= 1.0f);
    }
}

TEST(TeapotTest, pointsItsLidKnobAndBottomPolesStraightUpAndDown)
{
    const Mesh mesh = makeTeapot();
    // Finds the highest vertex, the tip of the knob; on a tie the first one stays.
    size_t top = 0;
    for (size_t v = 1; v < mesh.positions.size(); ++v)
        if (mesh.positions[v].y > mesh.positions[top].y)
            top = v;
    EXPECT_NEAR(mesh.normals[top].y, 1.0f, 1e-4f);
    // The bottom's pole lies straight below the knob, on the axis of the body.
    const Vec3 axis = mesh.positions[top];
    int poles = 0;
    for (size_t v = 0; v < mesh.positions.size(); ++v)
    {
        const Vec3& p = mesh.positions[v];
        // The distance ignores height, so what remains is every other vertex on the vertical line
        // through the knob. A second copy of the knob's tip would get through as well and fail the
        // check for negative y.
        if (v == top || std::hypot(p.x - axis.x, p.z - axis.z) > 1e-5f)
            continue;
        ++poles;
        EXPECT_LT(p.y, 0.0f);
        EXPECT_NEAR(mesh.normals[v].y, -1.0f, 1e-4f);
    }
    // Exactly one also rules out that the loop found nothing and checked nothing.
    EXPECT_EQ(poles, 1);
}

TEST(ShapeParametersTest, invalidParametersGiveAnEmptyMesh)
{
    // Several rows sit just past a limit: a capsule of radius 0.5 is 1.0 wide, so a height of 0.9
    // is refused, while the table above accepts 1.0. NaN has its own row because a test such as
    // radius <= 0 is false for it and would let it through.
    const std::pair<const char*, std::function<Mesh()>> cases[] = {
        {"box of zero width", [] { return makeBox({0.0f, 1.0f, 1.0f}); }},
        {"plane without segments", [] { return makePlane({1.0f, 1.0f, 0, 1}); }},
        {"pyramid of negative height", [] { return makePyramid({1.0f, -1.0f}); }},
        {"sphere of two segments", [] { return makeSphere({0.5f, 2, 8}); }},
        {"sphere of NaN radius", [] { return makeSphere({std::nanf(""), 8, 8}); }},
        {"capsule shorter than its width", [] { return makeCapsule({0.5f, 0.9f}); }},
        {"cylinder of zero height", [] { return makeCylinder({0.5f, 0.0f}); }},
        {"cone without height segments", [] { return makeCone({0.5f, 1.0f, 8, 0}); }},
        {"tube with its inner wall outside", [] { return makeTube({0.5f, 0.6f}); }},
        {"tube without an inner wall", [] { return makeTube({0.5f, 0.0f}); }},
        {"torus thicker than its ring", [] { return makeTorus({0.2f, 0.3f}); }},
        {"teapot of zero size", [] { return makeTeapot({0.0f}); }},
    };
    for (const auto& [name, make] : cases)
    {
        const Mesh mesh = make();
        EXPECT_TRUE(mesh.positions.empty() && mesh.indices.empty()) << name;
    }
}
} // namespace

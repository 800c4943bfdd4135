/*
 * Checks faceNormal and smoothNormals on small meshes built in code. A mesh is a list of points
 * plus three point indices per triangle; its face normals go into smoothNormals together with the
 * indices, and one normal per corner comes back. Expected results are either worked out from the
 * geometry or taken from a slow reference scan. Comparisons with that scan on the bumpy grid, and
 * between worker counts, are byte for byte, so the order of additions matters as well as the
 * values.
 */
#include "Engine/Import/NormalSmoothing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
// Corner i belongs to triangle i / 3 and names a control point by its index in points; two corners
// are neighbours by index, not by position.
struct Mesh
{
    std::vector<Ogre::Vector3> points;
    std::vector<int> corners;

    std::vector<Ogre::Vector3> faceNormals() const
    {
        std::vector<Ogre::Vector3> normals;
        // Written as t + 2 < size so that an empty list does not wrap the unsigned subtraction,
        // and an incomplete last triple is ignored.
        for (size_t t = 0; t + 2 < corners.size(); t += 3)
            normals.push_back(faceNormal(points[corners[t]], points[corners[t + 1]], points[corners[t + 2]]));
        return normals;
    }
};

// The whole-mesh scan that the neighbour lists replace: every triangle against every other, in index order.
std::vector<Ogre::Vector3> referenceSmoothing(const std::vector<int>& c, std::vector<Ogre::Vector3> n)
{
    for (Ogre::Vector3& normal : n)
        normal.normalise();
    size_t count = c.size() / 3;
    std::vector<Ogre::Vector3> result;
    for (size_t a = 0; a < count; ++a)
    {
        Ogre::Vector3 sum[3] = {Ogre::Vector3::ZERO, Ogre::Vector3::ZERO, Ogre::Vector3::ZERO};
        int total[3] = {0, 0, 0};
        // Corners of one triangle on the same control point share the slot of the first: indices
        // 0, 0, 3 give slots 0, 0, 2.
        int slot[3];
        for (int k = 0; k < 3; ++k)
            slot[k] = c[3 * a + k] == c[3 * a] ? 0 : (c[3 * a + k] == c[3 * a + 1] ? 1 : k);
        for (int k = 0; k < 3; ++k)
        {
            // Runs once per corner, so a triangle that uses a point twice counts its own normal
            // twice there.
            sum[slot[k]] += n[a];
            total[slot[k]] += 1;
        }
        for (size_t i = 0; i < count; ++i)
        {
            // 0.5 is the cosine of 60 degrees. The product keeps its sign, so a neighbour facing
            // the other way is negative and left out.
            if (i == a || n[a].dotProduct(n[i]) < 0.5f)
                continue;
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k)
                    if (c[3 * i + j] == c[3 * a + k])
                    {
                        // Each matching pair of corners adds once. With triangles 0, 1, 2 and 0,
                        // 0, 3, the first receives the second's normal twice at point 0; the
                        // second receives the first's twice as well, beside its own two.
                        sum[slot[k]] += n[i];
                        total[slot[k]] += 1;
                    }
        }
        // Dividing before normalising leaves the direction alone but affects rounding, which the
        // byte comparison would notice.
        for (int k = 0; k < 3; ++k)
            result.push_back((sum[slot[k]] / float(total[slot[k]])).normalisedCopy());
    }
    return result;
}

// A height field of w x h quads with a pseudo-random bumpy surface, so some neighbours smooth and some do not.
Mesh bumpyGrid(int w, int h)
{
    Mesh mesh;
    uint32_t seed = 12345;
    for (int y = 0; y <= h; ++y)
        for (int x = 0; x <= w; ++x)
        {
            // Unsigned arithmetic wraps modulo 2^32, so each run gets the same heights.
            seed = seed * 1664525u + 1013904223u;
            // The shift leaves 24 bits, which a float holds exactly; the height lies from 0 to
            // just under 2.
            mesh.points.emplace_back(float(x), float(seed >> 8) / float(1u << 24) * 2.0f, float(y));
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // A row has w + 1 points. For w = 12, the quad at x = 0, y = 1 starts at i = 13 and
            // gives triangles 13, 26, 14 and 14, 26, 27.
            int i = y * (w + 1) + x;
            mesh.corners.insert(mesh.corners.end(), {i, i + w + 1, i + 1, i + 1, i + w + 1, i + w + 2});
        }
    return mesh;
}

Mesh cube()
{
    Mesh mesh;
    // Bits 0, 1 and 2 of i are x, y and z: point 5 is (1, 0, 1).
    for (int i = 0; i < 8; ++i)
        mesh.points.emplace_back(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1));
    // Outward winding, two triangles per side, control points shared across the sides.
    mesh.corners = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                    2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
    return mesh;
}

// A failed ASSERT returns from this helper only; the calling test carries on.
void expectUnitAndFinite(const std::vector<Ogre::Vector3>& normals)
{
    for (const Ogre::Vector3& n : normals)
    {
        ASSERT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z));
        ASSERT_NEAR(n.length(), 1.0f, 1e-5f);
    }
}

// Stricter than ==, since it tells 0 from -0. The size check comes first so that memcmp cannot
// read past the shorter vector.
bool sameBytes(const std::vector<Ogre::Vector3>& a, const std::vector<Ogre::Vector3>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Ogre::Vector3)) == 0;
}
}

TEST(NormalSmoothing, faceNormalFollowsWindingAndGivesZeroWithoutArea)
{
    EXPECT_EQ(faceNormal({0, 0, 0}, {0, 0, 1}, {1, 0, 0}), Ogre::Vector3(0, 1, 0));
    EXPECT_EQ(faceNormal({0, 0, 0}, {1, 0, 0}, {0, 0, 1}), Ogre::Vector3(0, -1, 0));
    EXPECT_EQ(faceNormal({0, 0, 0}, {1, 1, 1}, {2, 2, 2}), Ogre::Vector3::ZERO);
    EXPECT_EQ(faceNormal({1, 2, 3}, {1, 2, 3}, {1, 2, 3}), Ogre::Vector3::ZERO);
    // NaN compares unequal to everything, so the check below passes only if the result is a real
    // zero vector.
    float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(faceNormal({nan, 0, 0}, {1, 0, 0}, {0, 0, 1}), Ogre::Vector3::ZERO);
}

TEST(NormalSmoothing, cubeEdgesStayHard)
{
    Mesh mesh = cube();
    std::vector<Ogre::Vector3> faces = mesh.faceNormals();
    std::vector<Ogre::Vector3> normals = smoothNormals(mesh.corners, faces);
    ASSERT_EQ(normals.size(), mesh.corners.size());
    // Adjacent sides have a dot product of 0, below the threshold, and the two triangles of one
    // side share a normal, so averaging changes nothing.
    for (size_t i = 0; i < normals.size(); ++i)
        EXPECT_LT(normals[i].distance(faces[i / 3]), 1e-6f) << "corner " << i;
}

TEST(NormalSmoothing, cylinderCornersAverageTheirNeighbours)
{
    // 16 sides, 22.5 degrees apart: each corner leans to the radial direction through its control point (exactly
    // radial only where both sides contribute equally many triangles), while a face normal is 11.25 degrees off.
    const int sides = 16;
    Mesh mesh;
    for (int s = 0; s < sides; ++s)
    {
        float angle = Ogre::Math::TWO_PI * s / sides;
        mesh.points.emplace_back(std::cos(angle), 0.0f, std::sin(angle));
        mesh.points.emplace_back(std::cos(angle), 1.0f, std::sin(angle));
    }
    for (int s = 0; s < sides; ++s)
    {
        // Even indices are the bottom ring, odd ones the top. The modulo closes the ring: side 15
        // has b0 = 30 and b1 = 0.
        int b0 = 2 * s, t0 = b0 + 1, b1 = (2 * s + 2) % (2 * sides), t1 = b1 + 1;
        mesh.corners.insert(mesh.corners.end(), {b0, t0, b1, b1, t0, t1});
    }
    std::vector<Ogre::Vector3> normals = smoothNormals(mesh.corners, mesh.faceNormals());
    expectUnitAndFinite(normals);
    for (size_t i = 0; i < normals.size(); ++i)
    {
        Ogre::Vector3 p = mesh.points[mesh.corners[i]];
        Ogre::Vector3 radial = Ogre::Vector3(p.x, 0, p.z).normalisedCopy();
        // At each point one side gives two triangles and the other one, which leans the average
        // about 3.8 degrees off radial, a cosine near 0.998. An unsmoothed normal reaches only
        // 0.981 and fails.
        EXPECT_GT(normals[i].dotProduct(radial), 0.997f) << "corner " << i;
    }
}

TEST(NormalSmoothing, smoothingFollowsControlPointsAndRealAngles)
{
    // Two triangles hinged on the edge x = 0; the second is tilted by `angle` degrees and is wound either way.
    struct Case
    {
        const char* name;
        float angle;
        bool sharedControlPoints;
        bool flipped;
        bool smoothed;
    };
    const Case cases[] = {
        {"30 degrees, shared", 30, true, false, true},
        {"30 degrees, same positions only", 30, false, false, false},
        {"75 degrees stays hard", 75, true, false, false},
        // Summing absolute component products would rate both flipped pairs at 0.7 or more and cancel them.
        {"flipped neighbour keeps its own normal", 0, true, true, false},
        {"opposite facing at 45 degrees", 45, true, true, false},
    };
    for (const Case& c : cases)
    {
        Mesh mesh;
        float a = Ogre::Math::DegreesToRadians(c.angle);
        mesh.points = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {-std::cos(a), std::sin(a), 0}};
        // Points 4 and 5 are copies of 0 and 1, so the hinge then coincides in position but not in
        // index.
        int hingeA = c.sharedControlPoints ? 0 : 4, hingeB = c.sharedControlPoints ? 1 : 5;
        mesh.points.push_back(mesh.points[0]);
        mesh.points.push_back(mesh.points[1]);
        mesh.corners = {0, 1, 2};
        // A consistently wound neighbour runs along the shared edge in the opposite direction;
        // keeping the first triangle's direction turns its normal over.
        if (c.flipped)
            mesh.corners.insert(mesh.corners.end(), {hingeA, hingeB, 3});
        else
            mesh.corners.insert(mesh.corners.end(), {hingeB, hingeA, 3});
        std::vector<Ogre::Vector3> faces = mesh.faceNormals();
        std::vector<Ogre::Vector3> normals = smoothNormals(mesh.corners, faces);
        expectUnitAndFinite(normals);
        // Used only for the smoothed case; for the flat flipped pair the two normals cancel to
        // zero.
        Ogre::Vector3 average = (faces[0] + faces[1]).normalisedCopy();
        EXPECT_LT(normals[0].distance(c.smoothed ? average : faces[0]), 1e-6f) << c.name;
        EXPECT_LT(normals[2].distance(faces[0]), 1e-6f) << c.name; // not on the hinge
        EXPECT_LT(normals[5].distance(faces[1]), 1e-6f) << c.name;
    }
}

TEST(NormalSmoothing, degenerateTrianglesGiveNoZeroOrNaNAndDoNotBendNeighbours)
{
    float nan = std::numeric_limits<float>::quiet_NaN();
    Mesh mesh;
    mesh.points = {{0, 0, 0}, {0, 0, 1}, {1, 0.5f, 0}, {2, 1, 0}, {5, 5, 5}};
    mesh.corners = {0, 1, 2,  // a slope 27 degrees from up, which an up-facing default would bend
                    0, 2, 3,  // collinear sliver on the floor's edge
                    0, 0, 1,  // a control point used twice
                    4, 4, 4,  // a single point
                    0, 1, 4}; // given a NaN face normal below
    std::vector<Ogre::Vector3> faces = mesh.faceNormals();
    // Overwrites the computed normal of the last triangle, so smoothNormals itself has to cope
    // with NaN input.
    faces[4] = Ogre::Vector3(nan, 0, 0);
    std::vector<Ogre::Vector3> normals = smoothNormals(mesh.corners, faces);
    ASSERT_EQ(normals.size(), 15u);
    expectUnitAndFinite(normals);
    for (int i = 0; i < 3; ++i)
        EXPECT_LT(normals[i].distance(faces[0]), 1e-6f);
    // Triangles without a usable normal get straight up at every corner, even where they share
    // points with the slope.
    for (int i = 3; i < 15; ++i)
        EXPECT_EQ(normals[i], Ogre::Vector3(0, 1, 0)) << "corner " << i;
}

TEST(NormalSmoothing, repeatedControlPointAccumulatesTwice)
{
    // Triangle 1 uses control point 0 twice, so at that point triangle 0 counts it twice against its own once.
    Mesh mesh;
    float a = Ogre::Math::DegreesToRadians(40);
    mesh.points = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {-std::cos(a), std::sin(a), 0}};
    mesh.corners = {0, 1, 2, 1, 0, 3};
    // The normals come from the intact mesh, because the repeated triangle below has no area and
    // would yield zero.
    std::vector<Ogre::Vector3> faces = mesh.faceNormals();

    std::vector<int> repeated = {0, 1, 2, 0, 0, 3};
    std::vector<Ogre::Vector3> normals = smoothNormals(repeated, faces);
    EXPECT_LT(normals[0].distance((faces[0] + 2 * faces[1]).normalisedCopy()), 1e-6f);
    EXPECT_LT(normals[1].distance(faces[0]), 1e-6f);
    EXPECT_EQ(normals[3], normals[4]);
    // Both normals count twice here, so the weights are equal again and the plain average is
    // expected.
    EXPECT_LT(normals[3].distance((faces[0] + faces[1]).normalisedCopy()), 1e-6f);
    EXPECT_TRUE(referenceSmoothing(repeated, faces) == normals);
}

TEST(NormalSmoothing, matchesTheWholeMeshScanExactly)
{
    Mesh mesh = bumpyGrid(12, 9);
    std::vector<Ogre::Vector3> faces = mesh.faceNormals();
    std::vector<Ogre::Vector3> expected = referenceSmoothing(mesh.corners, faces);
    std::vector<Ogre::Vector3> normals = smoothNormals(mesh.corners, faces, 3);
    EXPECT_TRUE(sameBytes(normals, expected));
    // The bumps make the test meaningful: some corners smoothed, some kept hard.
    int smoothed = 0;
    for (size_t i = 0; i < normals.size(); ++i)
        smoothed += normals[i].distance(faces[i / 3]) > 1e-4f;
    // Of the 648 corners, more than 20 must move away from their face normal and more than 20 must
    // stay.
    EXPECT_GT(smoothed, 20);
    EXPECT_LT(smoothed, int(normals.size()) - 20);
}

TEST(NormalSmoothing, resultIsTheSameForAnyWorkerCount)
{
    Mesh mesh = bumpyGrid(40, 31);
    std::vector<Ogre::Vector3> faces = mesh.faceNormals();
    std::vector<Ogre::Vector3> one = smoothNormals(mesh.corners, faces, 1);
    expectUnitAndFinite(one);
    // The counts include one far above the usual core count and 0; each must reproduce the
    // single-worker bytes.
    for (unsigned workers : {2u, 5u, 64u, 1000u, 0u})
        EXPECT_TRUE(sameBytes(smoothNormals(mesh.corners, faces, workers), one)) << workers << " workers";
}

TEST(NormalSmoothing, fewerTrianglesThanWorkersAndAnEmptyMesh)
{
    // One quad gives two triangles, so most of the 64 workers requested below have no triangle to
    // take.
    Mesh mesh = bumpyGrid(1, 1);
    std::vector<Ogre::Vector3> faces = mesh.faceNormals();
    std::vector<Ogre::Vector3> one = smoothNormals(mesh.corners, faces, 1);
    ASSERT_EQ(one.size(), 6u);
    EXPECT_TRUE(sameBytes(smoothNormals(mesh.corners, faces, 64), one));
    EXPECT_TRUE(sameBytes(smoothNormals(mesh.corners, faces, 0), one));
    EXPECT_TRUE(smoothNormals({}, {}, 0).empty());
    EXPECT_TRUE(smoothNormals({}, {}, 7).empty());
}

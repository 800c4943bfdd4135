/*
 * Tests Atlas::generate, which gives a triangle mesh one UV pair per index and one chart number
 * per face. Small builders produce the input with a separate vertex for every triangle corner, so
 * faces can only be joined into charts by comparing positions. Results then pass through shared
 * checks: expectValid comes first, because the later helpers use its array sizes and chart numbers
 * as indices, then expectGutters measures the spacing in texels and expectNoOverlap rasterises the
 * triangles. The tests add their own expectations on top, such as chart counts, even scaling,
 * atlas growth or byte-for-byte equality between runs.
 */
#include "Libraries/Atlas/Atlas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace
{
struct P
{
    float x, y, z;
};

// Every corner gets a vertex of its own, as the mesh building hands them over.
Atlas::MeshInput soup(const std::vector<P>& points, const std::vector<uint32_t>& triangles)
{
    Atlas::MeshInput mesh;
    for (uint32_t i : triangles)
    {
        mesh.positions.insert(mesh.positions.end(), {points[i].x, points[i].y, points[i].z});
        // Taken before the push, the size is the new corner's own number, so indices run 0, 1, 2
        // and so on. The tests rely on this when they read corner i straight from positions[3 *
        // i].
        mesh.indices.push_back(static_cast<uint32_t>(mesh.indices.size()));
    }
    return mesh;
}

// Bits 0, 1 and 2 of a point's number are its x, y and z, so point 5 is (1, 0, 1). The triangles
// wind outward and come in pairs, two in a row for each side, which the cube test uses to compare
// faces t and t + 1.
Atlas::MeshInput cube()
{
    std::vector<P> points;
    for (int i = 0; i < 8; ++i)
        points.push_back({float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
    return soup(points, {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                         2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5});
}

// A w x h grid on the xz plane, facing up; `bump` lifts every vertex by a pseudo-random height.
Atlas::MeshInput grid(int w, int h, float bump = 0)
{
    std::vector<P> points;
    uint32_t seed = 99;
    for (int y = 0; y <= h; ++y)
        for (int x = 0; x <= w; ++x)
        {
            // The unsigned product wraps modulo 2^32, and the fixed start value gives the same
            // heights on every run. The top 24 bits divided by 2^24 fit a float exactly and lie in
            // [0, 1), so a height stays below `bump`.
            seed = seed * 1664525u + 1013904223u;
            points.push_back({float(x), bump * float(seed >> 8) / float(1u << 24), float(y)});
        }
    std::vector<uint32_t> triangles;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Rows hold w + 1 points. With w = 4, the quad at x = 1, y = 1 has i = 6 and becomes
            // triangles 6, 11, 7 and 7, 11, 12.
            uint32_t i = y * (w + 1) + x;
            triangles.insert(triangles.end(), {i, i + w + 1, i + 1, i + 1, i + w + 1, i + w + 2});
        }
    return soup(points, triangles);
}

Atlas::MeshInput sphere(int segments, int rings)
{
    std::vector<P> points;
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s)
        {
            // The modulo gives the last column the very angle of the first, so both get identical
            // positions and the sphere closes. With 2 * pi instead, rounding in sin would leave a
            // seam between them.
            double theta = M_PI * r / rings, phi = 2 * M_PI * (s % segments) / segments;
            points.push_back({float(std::sin(theta) * std::cos(phi)), float(std::cos(theta)),
                              float(std::sin(theta) * std::sin(phi))});
        }
    std::vector<uint32_t> triangles;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
        {
            uint32_t i = r * (segments + 1) + s, below = i + segments + 1;
            // Outward winding; the pole rows keep their zero-area triangles, as many exported spheres do.
            triangles.insert(triangles.end(), {i, i + 1, below + 1, i, below + 1, below});
        }
    return soup(points, triangles);
}

struct Box
{
    // Starting inverted lets the first corner set all four sides without a special case.
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
};

// Bounds each chart in texels rather than in UV units. There are two floats per corner and three
// corners per face, so corner i belongs to face i / 3. Chart numbers must be below chartCount, as
// they index the boxes directly.
std::vector<Box> chartBoxes(const Atlas::Result& result)
{
    std::vector<Box> boxes(result.chartCount);
    for (size_t i = 0; i < result.uvs.size() / 2; ++i)
    {
        Box& b = boxes[result.faceCharts[i / 3]];
        double x = result.uvs[2 * i] * double(result.width), y = result.uvs[2 * i + 1] * double(result.height);
        b.minX = std::min(b.minX, x), b.maxX = std::max(b.maxX, x), b.minY = std::min(b.minY, y),
        b.maxY = std::max(b.maxY, y);
    }
    return boxes;
}

void expectValid(const Atlas::MeshInput& mesh, const Atlas::Result& result)
{
    ASSERT_EQ(result.uvs.size(), mesh.indices.size() * 2);
    ASSERT_EQ(result.faceCharts.size(), mesh.indices.size() / 3);
    ASSERT_EQ(result.width, result.height);
    // A NaN fails both comparisons, so this catches it as well as values out of range.
    for (float uv : result.uvs)
        ASSERT_TRUE(uv >= 0.0f && uv <= 1.0f) << uv;
    for (uint32_t chart : result.faceCharts)
        ASSERT_LT(chart, result.chartCount);
}

// Every chart's texel rectangle keeps `gutter` free texels to the atlas border and to every other chart's gutter.
void expectGutters(const Atlas::Result& result, double gutter)
{
    // UVs are floats that get scaled back to texels, so an edge meant to lie exactly on the gutter
    // can land a rounding error beside it.
    const double slack = 1e-3;
    std::vector<Box> boxes = chartBoxes(result);
    for (const Box& b : boxes)
    {
        ASSERT_GE(b.minX, gutter - slack);
        ASSERT_GE(b.minY, gutter - slack);
        ASSERT_LE(b.maxX, result.width - gutter + slack);
        ASSERT_LE(b.maxY, result.height - gutter + slack);
    }
    std::vector<size_t> order(boxes.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorting by left edge lets the pair loop stop early: once a box starts two gutters or more
    // past the right edge of the current one, all later boxes do too. With gutter 2 and a right
    // edge at 10, a box starting at 14 ends the loop, while one at 13 must be clear vertically.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return boxes[a].minX < boxes[b].minX; });
    for (size_t i = 0; i < order.size(); ++i)
        for (size_t j = i + 1; j < order.size() && boxes[order[j]].minX < boxes[order[i]].maxX + 2 * gutter - slack;
             ++j)
        {
            const Box &a = boxes[order[i]], &b = boxes[order[j]];
            // The distance is two gutters because each chart brings its own and they may not share
            // texels.
            bool apart = a.maxY + 2 * gutter - slack <= b.minY || b.maxY + 2 * gutter - slack <= a.minY;
            ASSERT_TRUE(apart) << "charts " << order[i] << " and " << order[j] << " meet";
        }
}

// Counts the triangles over every texel centre; none may be covered twice, within a chart or across charts.
void expectNoOverlap(const Atlas::Result& result)
{
    // The cast widens the product to size_t before multiplying, so a large atlas cannot wrap in 32
    // bits.
    std::vector<uint8_t> covered(size_t(result.width) * result.height, 0);
    for (size_t t = 0; t < result.uvs.size() / 6; ++t)
    {
        double x[3], y[3];
        for (int k = 0; k < 3; ++k)
            x[k] = result.uvs[6 * t + 2 * k] * double(result.width),
            y[k] = result.uvs[6 * t + 2 * k + 1] * double(result.height);
        // This is twice the signed area. Its size filters out triangles too thin to cover a texel
        // centre, and its sign tells the edge test below which way the triangle winds.
        double area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
        if (std::abs(area) < 1e-12)
            continue;
        int x0 = int(std::floor(std::min({x[0], x[1], x[2]}))), x1 = int(std::ceil(std::max({x[0], x[1], x[2]})));
        int y0 = int(std::floor(std::min({y[0], y[1], y[2]}))), y1 = int(std::ceil(std::max({y[0], y[1], y[2]})));
        for (int ty = std::max(y0, 0); ty < std::min<int>(y1, result.height); ++ty)
            for (int tx = std::max(x0, 0); tx < std::min<int>(x1, result.width); ++tx)
            {
                double px = tx + 0.5, py = ty + 0.5;
                bool inside = true;
                for (int k = 0; k < 3 && inside; ++k)
                {
                    int n = (k + 1) % 3;
                    double edge = (x[n] - x[k]) * (py - y[k]) - (y[n] - y[k]) * (px - x[k]);
                    // Flipping the sign for clockwise triangles makes a mirrored triangle count
                    // like any other, so a fold shows up as double cover. A centre exactly on an
                    // edge belongs to neither neighbour: in the triangle (0,0), (2,0), (0,2) the
                    // centre (0.5, 0.5) gives 1, 2 and 1 and is inside, while (1.5, 0.5) gives 0
                    // on the slanted edge and is not.
                    inside = (area > 0 ? edge : -edge) > 1e-9;
                }
                if (inside)
                {
                    // The post-increment yields the count before this triangle, so the first cover
                    // sees 0 and a second one sees 1 and fails.
                    ASSERT_EQ(covered[size_t(ty) * result.width + tx]++, 0) << "texel " << tx << ", " << ty;
                }
            }
    }
}

// Returns twice the area of triangle t in UV units, positive when it winds counter-clockwise with
// u to the right and v up. Only the sign matters to the caller.
double signedArea(const Atlas::Result& result, size_t t)
{
    const float* uv = &result.uvs[6 * t];
    return (uv[2] - uv[0]) * (uv[5] - uv[1]) - (uv[3] - uv[1]) * (uv[4] - uv[0]);
}
}

TEST(Atlas, emptyMeshGivesAnEmptyResult)
{
    Atlas::Result empty = Atlas::generate({});
    EXPECT_TRUE(empty.uvs.empty());
    EXPECT_EQ(empty.chartCount, 0u);
    EXPECT_EQ(empty.width, 0u);

    Atlas::MeshInput partial;
    partial.positions = {0, 0, 0, 1, 0, 0};
    // Two indices make no whole triangle, yet each still gets a UV pair: four zeros, and no chart.
    partial.indices = {0, 1};
    Atlas::Result result = Atlas::generate(partial);
    EXPECT_EQ(result.uvs, std::vector<float>(4, 0.0f));
    EXPECT_EQ(result.chartCount, 0u);
}

TEST(Atlas, cubeGetsOneChartPerSideJoinedByPosition)
{
    Atlas::MeshInput mesh = cube();
    Atlas::Result result = Atlas::generate(mesh);
    expectValid(mesh, result);
    EXPECT_EQ(result.chartCount, 6u);
    // Faces t and t + 1 are the two halves of one side. They share no vertex index, so a common
    // chart shows that corners were matched by position.
    for (size_t t = 0; t < 12; t += 2)
        EXPECT_EQ(result.faceCharts[t], result.faceCharts[t + 1]) << "side " << t / 2;
    // Within a side, corners at one position share one UV: no seam inside a chart.
    for (size_t a = 0; a < 36; ++a)
        for (size_t b = 0; b < 36; ++b)
            if (result.faceCharts[a / 3] == result.faceCharts[b / 3] &&
                std::memcmp(&mesh.positions[3 * a], &mesh.positions[3 * b], 12) == 0)
            {
                EXPECT_EQ(result.uvs[2 * a], result.uvs[2 * b]);
                EXPECT_EQ(result.uvs[2 * a + 1], result.uvs[2 * b + 1]);
            }
    expectGutters(result, 2);
    expectNoOverlap(result);
}

TEST(Atlas, planeGridIsOneChartWithoutDistortion)
{
    Atlas::MeshInput mesh = grid(20, 10);
    Atlas::Result result = Atlas::generate(mesh);
    expectValid(mesh, result);
    EXPECT_EQ(result.chartCount, 1u);
    // A flat chart keeps every length in the same proportion, in both atlas directions.
    double scale = 0;
    for (size_t i = 0; i < mesh.indices.size(); ++i)
    {
        // The next corner of the same triangle, wrapping at the third: 3 leads to 4, 4 to 5, and 5
        // back to 3. The heights are left out of the lengths below because this grid is flat.
        size_t j = i % 3 == 2 ? i - 2 : i + 1;
        double world = std::hypot(mesh.positions[3 * i] - mesh.positions[3 * j],
                                  mesh.positions[3 * i + 2] - mesh.positions[3 * j + 2]);
        double texels = std::hypot((result.uvs[2 * i] - result.uvs[2 * j]) * result.width,
                                   (result.uvs[2 * i + 1] - result.uvs[2 * j + 1]) * result.height);
        if (scale == 0)
            scale = texels / world;
        ASSERT_NEAR(texels / world, scale, scale * 1e-4) << "edge of corner " << i;
    }
    // The chart uses most of the atlas's width: the packer scales it up rather than leaving it tiny.
    std::vector<Box> boxes = chartBoxes(result);
    EXPECT_GT(boxes[0].maxX - boxes[0].minX, 0.8 * result.width);
    expectGutters(result, 2);
}

TEST(Atlas, sphereChartsStayFlatEnoughAndUnfolded)
{
    Atlas::MeshInput mesh = sphere(24, 12);
    Atlas::Result result = Atlas::generate(mesh);
    expectValid(mesh, result);
    EXPECT_GT(result.chartCount, 4u);
    EXPECT_LT(result.chartCount, 60u);
    for (size_t t = 0; t < mesh.indices.size() / 3; ++t)
    {
        const float* p = &mesh.positions[9 * t];
        double e1[3] = {p[3] - p[0], p[4] - p[1], p[5] - p[2]}, e2[3] = {p[6] - p[0], p[7] - p[1], p[8] - p[2]};
        double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        // The length is twice the triangle's area. The collapsed triangles at the poles are
        // skipped, since the sign of their UV area carries no meaning. All others wind outward, so
        // a positive UV area means the chart shows the surface from outside.
        if (std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) > 1e-6)
        {
            EXPECT_GT(signedArea(result, t), 0) << "triangle " << t << " is mirrored or folded";
        }
    }
    expectGutters(result, 2);
    expectNoOverlap(result);
}

TEST(Atlas, chartAngleDecidesWhichNeighboursJoin)
{
    // A 16-sided prism: neighbouring sides are 22.5 degrees apart.
    std::vector<P> points;
    for (int s = 0; s < 16; ++s)
    {
        float a = float(2 * M_PI * s / 16);
        points.push_back({std::cos(a), 0, std::sin(a)});
        points.push_back({std::cos(a), 2, std::sin(a)});
    }
    std::vector<uint32_t> triangles;
    for (uint32_t s = 0; s < 16; ++s)
    {
        // The modulo closes the ring: side 15 gets b1 = 32 % 32 = 0, the first bottom point.
        uint32_t b0 = 2 * s, t0 = b0 + 1, b1 = (2 * s + 2) % 32, t1 = b1 + 1;
        triangles.insert(triangles.end(), {b0, t0, b1, b1, t0, t1});
    }
    Atlas::MeshInput mesh = soup(points, triangles);
    struct Case
    {
        float angle;
        uint32_t charts;
    };
    // A chart grows from the lowest free side over the free sides within the angle of it: at 30 degrees
    // {0, 1, 15}, then pairs from side 2 on and side 14 alone; at 60 degrees {14..2}, then threes and {12, 13}.
    for (Case c : {Case{10, 16}, Case{30, 8}, Case{60, 5}})
    {
        Atlas::Options options;
        options.maxChartAngle = c.angle;
        Atlas::Result result = Atlas::generate(mesh, options);
        expectValid(mesh, result);
        // At 10 degrees no neighbour joins, which leaves 16 charts. At 30 one step of 22.5 fits:
        // three sides, six pairs from 2 to 13 and side 14 make 8. At 60 two steps, 45 degrees,
        // fit: five sides, three groups of three from 3 to 11 and the pair {12, 13} make 5.
        EXPECT_EQ(result.chartCount, c.charts) << c.angle << " degrees";
        expectGutters(result, 2);
        expectNoOverlap(result);
    }
}

TEST(Atlas, degenerateTrianglesGetFiniteUVsInsideTheAtlas)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Atlas::MeshInput mesh = soup({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {2, 0, 0}, {7, 7, 7}, {nan, 0, 0}},
                                 {0, 2, 1,                 // a floor triangle
                                  0, 1, 3,                 // a collinear sliver on its edge: joins its chart
                                  4, 4, 4,                 // a lone point: a chart of its own
                                  5, 3, 4});               // a NaN position counts as the origin
    // Appended directly because soup would use 1000 to read its own point list. The mesh has 12
    // vertices at this point, and the face must still get its UVs and a chart number.
    mesh.indices.insert(mesh.indices.end(), {0, 1, 1000}); // an index past the vertices
    Atlas::Result result = Atlas::generate(mesh);
    expectValid(mesh, result);
    for (float uv : result.uvs)
        ASSERT_TRUE(std::isfinite(uv));
    EXPECT_EQ(result.faceCharts[1], result.faceCharts[0]);
    EXPECT_NE(result.faceCharts[2], result.faceCharts[0]);
    expectGutters(result, 2);
    expectNoOverlap(result);

    Atlas::Result again = Atlas::generate(sphere(8, 6));
    for (float uv : again.uvs)
        ASSERT_TRUE(std::isfinite(uv));
}

TEST(Atlas, duplicatedFacesAndFinsDoNotFoldAChart)
{
    // A 4 x 4 grid whose middle quad is there twice with the same winding, and a fin standing on one grid edge.
    Atlas::MeshInput mesh = grid(4, 4);
    // The first two triangles repeat the grid's own corners and winding. The third rises from the
    // edge (1,0,1)-(2,0,1), where four triangles now meet: two of the grid, one of the copy and
    // the fin.
    Atlas::MeshInput twin = soup({{1, 0, 1}, {1, 0, 2}, {2, 0, 1}, {2, 0, 2}, {1, 1, 1}}, {0, 1, 2, 2, 1, 3, 0, 2, 4});
    for (float p : twin.positions)
        mesh.positions.push_back(p);
    // Numbering continues after the grid's 96 corners, giving 96 to 104. The twin's own indices
    // start at 0 and would point at grid vertices.
    for (size_t i = 0; i < twin.indices.size(); ++i)
        mesh.indices.push_back(static_cast<uint32_t>(mesh.indices.size()));
    Atlas::Result result = Atlas::generate(mesh);
    expectValid(mesh, result);
    expectGutters(result, 2);
    // The two copies of the quad would cover the same texels if they landed in one chart, so this
    // check fails unless they are kept apart.
    expectNoOverlap(result);
}

TEST(Atlas, sameInputGivesTheSameBytes)
{
    Atlas::MeshInput mesh = sphere(32, 16);
    Atlas::Options options;
    options.gutter = 3;
    Atlas::Result first = Atlas::generate(mesh, options);
    Atlas::Result second = Atlas::generate(mesh, options);
    // The sizes must match before memcmp, which reads the first vector's length from both buffers.
    ASSERT_EQ(first.uvs.size(), second.uvs.size());
    EXPECT_EQ(std::memcmp(first.uvs.data(), second.uvs.data(), first.uvs.size() * sizeof(float)), 0);
    EXPECT_EQ(first.faceCharts, second.faceCharts);
    EXPECT_EQ(first.width, second.width);
}

TEST(Atlas, aCallersThreadsGiveTheSameBytes)
{
    // Many charts, and faces enough that the work is split into ranges.
    Atlas::MeshInput mesh = grid(250, 200, 1.5f);
    const Atlas::Result alone = Atlas::generate(mesh);
    Atlas::Options options;
    size_t tasks = 0;
    // Runs task(i) once for every i below count, each on its own thread, and returns only after
    // joining them all, so no task outlives the call.
    options.parallelFor = [&](size_t count, const std::function<void(size_t)>& task)
    {
        tasks += count;
        std::vector<std::thread> threads;
        // The test comes before the decrement, so an unsigned i runs 2, 1, 0 for a count of 3 and
        // not at all for 0. Starting in reverse helps expose output that depends on the order of
        // the ranges.
        for (size_t i = count; i-- > 0;) // the last range first
            threads.emplace_back(task, i);
        for (std::thread& thread : threads)
            thread.join();
    };
    const Atlas::Result shared = Atlas::generate(mesh, options);
    // Without this the comparison could pass with the callback never used.
    EXPECT_GT(tasks, 0u);
    ASSERT_EQ(shared.uvs.size(), alone.uvs.size());
    EXPECT_EQ(std::memcmp(shared.uvs.data(), alone.uvs.data(), alone.uvs.size() * sizeof(float)), 0);
    EXPECT_EQ(shared.faceCharts, alone.faceCharts);
    EXPECT_EQ(shared.width, alone.width);
}

TEST(Atlas, guttersHoldForAnyWidthAndResolution)
{
    Atlas::MeshInput mesh = sphere(16, 8);
    struct Case
    {
        float gutter;
        uint32_t resolution;
        // The spacing to check in whole texels: a gutter of 2.5 is expected to be rounded up to 3.
        // With 0 the charts may touch, but still may not overlap.
        double expectedGutter;
    };
    for (Case c : {Case{0, 128, 0}, Case{1, 64, 1}, Case{2.5f, 256, 3}, Case{8, 512, 8}})
    {
        Atlas::Options options;
        options.gutter = c.gutter;
        options.resolution = c.resolution;
        Atlas::Result result = Atlas::generate(mesh, options);
        expectValid(mesh, result);
        EXPECT_EQ(result.width, c.resolution) << c.gutter;
        expectGutters(result, c.expectedGutter);
        expectNoOverlap(result);
    }
}

TEST(Atlas, atlasGrowsWhenTheGuttersAloneOverflowIt)
{
    // 3,000 separate triangles facing every way; with a 2-texel gutter each needs at least 25 texels.
    std::vector<P> points;
    std::vector<uint32_t> triangles;
    for (uint32_t i = 0; i < 3000; ++i)
    {
        float a = float(i) * 0.37f, b = float(i) * 0.11f;
        // Origins lie 3 apart in rows of 50, so i = 123 sits at (69, 6, 0). The other corners
        // stray at most 1 from it in x and y, so no two triangles share a position and each must
        // become its own chart.
        P o{float(i % 50) * 3, float(i / 50) * 3, 0};
        points.push_back(o);
        points.push_back({o.x + std::cos(a), o.y + std::sin(a) * std::cos(b), o.z + std::sin(b)});
        points.push_back({o.x - std::sin(a), o.y + std::cos(a), o.z + 0.5f});
        triangles.insert(triangles.end(), {3 * i, 3 * i + 1, 3 * i + 2});
    }
    Atlas::MeshInput mesh = soup(points, triangles);
    Atlas::Options options;
    // At least 3,000 * 25 = 75,000 texels are needed while 64 x 64 offers 4,096, so no packing
    // fits at this size. A square atlas needs a side of at least 274.
    options.resolution = 64;
    Atlas::Result result = Atlas::generate(mesh, options);
    expectValid(mesh, result);
    EXPECT_EQ(result.chartCount, 3000u);
    EXPECT_GT(result.width, 64u);
    expectGutters(result, 2);
    expectNoOverlap(result);
}

TEST(Atlas, bigMeshStaysValid)
{
    Atlas::MeshInput mesh = grid(250, 200, 1.5f); // 100,000 triangles
    Atlas::Result result = Atlas::generate(mesh);
    expectValid(mesh, result);
    // Random heights of up to 1.5 over unit cells tilt neighbouring triangles strongly against
    // each other, so the surface cannot stay in one chart as the flat grid does.
    EXPECT_GT(result.chartCount, 1u);
    expectGutters(result, 2);
}

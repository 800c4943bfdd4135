#include "Libraries/Procedural/Shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>

namespace Procedural
{
namespace
{
// Newell's teapot, Z up, as the usual ten patches: one quarter of the rim, body, lid and bottom (mirrored into
// four) and one half of the handle and spout (mirrored into two). Each patch is 4 x 4 control points.
constexpr int patchCount = 10;
constexpr int quarterPatches = 6; // the first six are mirrored in X and Y, the rest in Y only

const int patches[patchCount][16] = {
    // rim
    {102, 103, 104, 105, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    // body
    {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27},
    {24, 25, 26, 27, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40},
    // lid
    {96, 96, 96, 96, 97, 98, 99, 100, 101, 101, 101, 101, 0, 1, 2, 3},
    {0, 1, 2, 3, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117},
    // bottom
    {118, 118, 118, 118, 124, 122, 119, 121, 123, 126, 125, 120, 40, 39, 38, 37},
    // handle
    {41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56},
    {53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 28, 65, 66, 67},
    // spout
    {68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83},
    {80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95},
};

const float controlPoints[127][3] = {
    {0.2f, 0.0f, 2.7f},        {0.2f, -0.112f, 2.7f},        {0.112f, -0.2f, 2.7f},        {0.0f, -0.2f, 2.7f},
    {1.3375f, 0.0f, 2.53125f}, {1.3375f, -0.749f, 2.53125f}, {0.749f, -1.3375f, 2.53125f}, {0.0f, -1.3375f, 2.53125f},
    {1.4375f, 0.0f, 2.53125f}, {1.4375f, -0.805f, 2.53125f}, {0.805f, -1.4375f, 2.53125f}, {0.0f, -1.4375f, 2.53125f},
    {1.5f, 0.0f, 2.4f},        {1.5f, -0.84f, 2.4f},         {0.84f, -1.5f, 2.4f},         {0.0f, -1.5f, 2.4f},
    {1.75f, 0.0f, 1.875f},     {1.75f, -0.98f, 1.875f},      {0.98f, -1.75f, 1.875f},      {0.0f, -1.75f, 1.875f},
    {2.0f, 0.0f, 1.35f},       {2.0f, -1.12f, 1.35f},        {1.12f, -2.0f, 1.35f},        {0.0f, -2.0f, 1.35f},
    {2.0f, 0.0f, 0.9f},        {2.0f, -1.12f, 0.9f},         {1.12f, -2.0f, 0.9f},         {0.0f, -2.0f, 0.9f},
    {-2.0f, 0.0f, 0.9f},       {2.0f, 0.0f, 0.45f},          {2.0f, -1.12f, 0.45f},        {1.12f, -2.0f, 0.45f},
    {0.0f, -2.0f, 0.45f},      {1.5f, 0.0f, 0.225f},         {1.5f, -0.84f, 0.225f},       {0.84f, -1.5f, 0.225f},
    {0.0f, -1.5f, 0.225f},     {1.5f, 0.0f, 0.15f},          {1.5f, -0.84f, 0.15f},        {0.84f, -1.5f, 0.15f},
    {0.0f, -1.5f, 0.15f},      {-1.6f, 0.0f, 2.025f},        {-1.6f, -0.3f, 2.025f},       {-1.5f, -0.3f, 2.25f},
    {-1.5f, 0.0f, 2.25f},      {-2.3f, 0.0f, 2.025f},        {-2.3f, -0.3f, 2.025f},       {-2.5f, -0.3f, 2.25f},
    {-2.5f, 0.0f, 2.25f},      {-2.7f, 0.0f, 2.025f},        {-2.7f, -0.3f, 2.025f},       {-3.0f, -0.3f, 2.25f},
    {-3.0f, 0.0f, 2.25f},      {-2.7f, 0.0f, 1.8f},          {-2.7f, -0.3f, 1.8f},         {-3.0f, -0.3f, 1.8f},
    {-3.0f, 0.0f, 1.8f},       {-2.7f, 0.0f, 1.575f},        {-2.7f, -0.3f, 1.575f},       {-3.0f, -0.3f, 1.35f},
    {-3.0f, 0.0f, 1.35f},      {-2.5f, 0.0f, 1.125f},        {-2.5f, -0.3f, 1.125f},       {-2.65f, -0.3f, 0.9375f},
    {-2.65f, 0.0f, 0.9375f},   {-2.0f, -0.3f, 0.9f},         {-1.9f, -0.3f, 0.6f},         {-1.9f, 0.0f, 0.6f},
    {1.7f, 0.0f, 1.425f},      {1.7f, -0.66f, 1.425f},       {1.7f, -0.66f, 0.6f},         {1.7f, 0.0f, 0.6f},
    {2.6f, 0.0f, 1.425f},      {2.6f, -0.66f, 1.425f},       {3.1f, -0.66f, 0.825f},       {3.1f, 0.0f, 0.825f},
    {2.3f, 0.0f, 2.1f},        {2.3f, -0.25f, 2.1f},         {2.4f, -0.25f, 2.025f},       {2.4f, 0.0f, 2.025f},
    {2.7f, 0.0f, 2.4f},        {2.7f, -0.25f, 2.4f},         {3.3f, -0.25f, 2.4f},         {3.3f, 0.0f, 2.4f},
    {2.8f, 0.0f, 2.475f},      {2.8f, -0.25f, 2.475f},       {3.525f, -0.25f, 2.49375f},   {3.525f, 0.0f, 2.49375f},
    {2.9f, 0.0f, 2.475f},      {2.9f, -0.15f, 2.475f},       {3.45f, -0.15f, 2.5125f},     {3.45f, 0.0f, 2.5125f},
    {2.8f, 0.0f, 2.4f},        {2.8f, -0.15f, 2.4f},         {3.2f, -0.15f, 2.4f},         {3.2f, 0.0f, 2.4f},
    {0.0f, 0.0f, 3.15f},       {0.8f, 0.0f, 3.15f},          {0.8f, -0.45f, 3.15f},        {0.45f, -0.8f, 3.15f},
    {0.0f, -0.8f, 3.15f},      {0.0f, 0.0f, 2.85f},          {1.4f, 0.0f, 2.4f},           {1.4f, -0.784f, 2.4f},
    {0.784f, -1.4f, 2.4f},     {0.0f, -1.4f, 2.4f},          {0.4f, 0.0f, 2.55f},          {0.4f, -0.224f, 2.55f},
    {0.224f, -0.4f, 2.55f},    {0.0f, -0.4f, 2.55f},         {1.3f, 0.0f, 2.55f},          {1.3f, -0.728f, 2.55f},
    {0.728f, -1.3f, 2.55f},    {0.0f, -1.3f, 2.55f},         {1.3f, 0.0f, 2.4f},           {1.3f, -0.728f, 2.4f},
    {0.728f, -1.3f, 2.4f},     {0.0f, -1.3f, 2.4f},          {0.0f, 0.0f, 0.0f},           {1.425f, -0.798f, 0.0f},
    {1.5f, 0.0f, 0.075f},      {1.425f, 0.0f, 0.0f},         {0.798f, -1.425f, 0.0f},      {0.0f, -1.5f, 0.075f},
    {0.0f, -1.425f, 0.0f},     {1.5f, -0.84f, 0.075f},       {0.84f, -1.5f, 0.075f},
};

using Patch = std::array<Vec3, 16>;

// The data's Z-up points turned into the engine's Y-up frame.
Vec3 point(int index, float signX, float signY)
{
    const float* c = controlPoints[index];
    return {c[0] * signX, c[2], -c[1] * signY};
}

// All 32 patches. A mirror in one axis reverses the columns so every copy keeps the original's winding.
std::vector<Patch> allPatches()
{
    std::vector<Patch> result;
    for (int i = 0; i < patchCount; ++i)
    {
        const int copies = i < quarterPatches ? 4 : 2;
        for (int copy = 0; copy < copies; ++copy)
        {
            const float signY = (copy == 1 || copy == 3) ? -1.0f : 1.0f;
            const float signX = copy >= 2 ? -1.0f : 1.0f;
            const bool reversed = signX * signY < 0.0f;
            Patch patch;
            for (int row = 0; row < 4; ++row)
                for (int column = 0; column < 4; ++column)
                    patch[row * 4 + column] =
                        point(patches[i][row * 4 + (reversed ? 3 - column : column)], signX, signY);
            result.push_back(patch);
        }
    }
    return result;
}

std::array<float, 4> bernstein(float t)
{
    const float s = 1.0f - t;
    return {s * s * s, 3.0f * s * s * t, 3.0f * s * t * t, t * t * t};
}

Vec3 evaluate(const Patch& patch, float u, float v)
{
    const std::array<float, 4> bu = bernstein(u);
    const std::array<float, 4> bv = bernstein(v);
    Vec3 sum;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            sum = sum + patch[row * 4 + column] * (bv[row] * bu[column]);
    return sum;
}

// Seam and pole points come out of the evaluation exactly equal, or within float rounding: a grid of about
// a millionth of the teapot's size welds them without joining distinct points.
std::tuple<long, long, long> weldKey(const Vec3& p)
{
    constexpr float cell = 1e-5f;
    return {std::lround(p.x / cell), std::lround(p.y / cell), std::lround(p.z / cell)};
}
} // namespace

Mesh makeTeapot(const TeapotParameters& p)
{
    Mesh mesh;
    if (!(p.size > 0.0f) || p.patchSegments < 1)
        return mesh;
    const unsigned n = p.patchSegments;

    std::map<std::tuple<long, long, long>, uint32_t> welded;
    for (const Patch& patch : allPatches())
    {
        std::vector<uint32_t> grid;
        for (unsigned j = 0; j <= n; ++j)
            for (unsigned i = 0; i <= n; ++i)
            {
                const Vec3 position = evaluate(patch, static_cast<float>(i) / n, static_cast<float>(j) / n);
                const auto found = welded.emplace(weldKey(position), static_cast<uint32_t>(mesh.positions.size()));
                if (found.second)
                    mesh.addVertex(position, {}, {});
                grid.push_back(found.first->second);
            }
        const auto at = [&grid, n](unsigned i, unsigned j) { return grid[j * (n + 1) + i]; };
        const auto addFace = [&mesh](uint32_t a, uint32_t b, uint32_t c)
        {
            // Quads against a pole collapse to a triangle and one sliver of zero area, which is dropped.
            const Vec3 area = cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
            if (a != b && b != c && a != c && length(area) > 1e-12f)
                mesh.addTriangle(a, b, c);
        };
        for (unsigned j = 0; j < n; ++j)
            for (unsigned i = 0; i < n; ++i)
            {
                addFace(at(i, j), at(i + 1, j), at(i + 1, j + 1));
                addFace(at(i, j), at(i + 1, j + 1), at(i, j + 1));
            }
    }

    // Face normals weighted by area, summed over the welded vertices: smooth across the seams, and the poles of
    // the lid and the bottom get the mean of their ring of triangles instead of a zero derivative.
    std::vector<Vec3> sums(mesh.positions.size());
    for (size_t t = 0; t < mesh.indices.size(); t += 3)
    {
        const uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        const Vec3 face = cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
        for (uint32_t v : {a, b, c})
            sums[v] = sums[v] + face;
    }
    for (size_t v = 0; v < sums.size(); ++v)
        mesh.normals[v] = normalized(sums[v]);

    // Centred on its bounds and scaled to the asked size; UVs project the side view onto the texture.
    Vec3 low = mesh.positions.front(), high = low;
    for (const Vec3& q : mesh.positions)
    {
        low = {std::min(low.x, q.x), std::min(low.y, q.y), std::min(low.z, q.z)};
        high = {std::max(high.x, q.x), std::max(high.y, q.y), std::max(high.z, q.z)};
    }
    const Vec3 centre = (low + high) * 0.5f;
    const Vec3 extent = high - low;
    const float scale = p.size / extent.x;
    for (size_t v = 0; v < mesh.positions.size(); ++v)
    {
        const Vec3 q = mesh.positions[v];
        mesh.uvs[v] = {(q.x - low.x) / extent.x, (q.y - low.y) / extent.y};
        mesh.positions[v] = (q - centre) * scale;
    }
    return mesh;
}
} // namespace Procedural

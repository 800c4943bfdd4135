#pragma once

#include <cstdint>
#include <vector>

// Lightmap texture coordinates for a mesh: charts packed without overlap, every coordinate inside [0, 1].
namespace Atlas
{
struct MeshInput
{
    std::vector<float> positions; // 3 per vertex
    std::vector<float> normals;   // 3 per vertex or empty
    std::vector<float> uvs;       // 2 per vertex or empty, a hint
    std::vector<uint32_t> indices; // 3 per triangle
};

struct Options
{
    uint32_t resolution = 0;  // texels along an edge; 0 picks one
    float gutter = 2.0f;      // texels between charts
    float maxChartAngle = 60; // degrees
};

struct Result
{
    std::vector<float> uvs; // 2 per index entry, each in [0,1]
    uint32_t width = 0, height = 0;
    uint32_t chartCount = 0;
};

Result generate(const MeshInput& mesh, const Options& options = {});
}

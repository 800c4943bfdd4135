#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Procedural
{
struct Vec2
{
    float x = 0.0f;
    float y = 0.0f;
};

struct Vec3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// An indexed triangle list. Front faces wind counter-clockwise seen from outside and normals point outward.
// Tangents are left to the importer, which derives them from the normals and UVs.
struct Mesh
{
    std::vector<Vec3> positions;   // world units
    std::vector<Vec3> normals;     // unit length, one per position
    std::vector<Vec2> uvs;         // inside [0, 1], one per position
    std::vector<uint32_t> indices; // three per triangle

    size_t triangleCount() const { return indices.size() / 3; }
    uint32_t addVertex(const Vec3& position, const Vec3& normal, const Vec2& uv);
    void addTriangle(uint32_t a, uint32_t b, uint32_t c);
};

Vec3 operator+(const Vec3& a, const Vec3& b);
Vec3 operator-(const Vec3& a, const Vec3& b);
Vec3 operator*(const Vec3& a, float scale);
float dot(const Vec3& a, const Vec3& b);
Vec3 cross(const Vec3& a, const Vec3& b);
float length(const Vec3& v);
// The zero vector stays zero.
Vec3 normalized(const Vec3& v);

// Turns positions and normals about the X axis by the angle (radians, right-handed).
void rotateAboutX(Mesh& mesh, float radians);
} // namespace Procedural

/*
 * Builds indexed triangle meshes and provides the vector arithmetic used to fill them. Callers
 * append vertices first and pass the returned indices to addTriangle, which does not check them.
 * Rotation edits a finished mesh in place and leaves its indices alone.
 */
#include "Libraries/Procedural/Mesh.h"

#include <cmath>

namespace Procedural
{
uint32_t Mesh::addVertex(const Vec3& position, const Vec3& normal, const Vec2& uv)
{
    positions.push_back(position);
    normals.push_back(normal);
    uvs.push_back(uv);
    // The three arrays grow together, so this index is valid in each of them.
    return static_cast<uint32_t>(positions.size() - 1);
}

void Mesh::addTriangle(uint32_t a, uint32_t b, uint32_t c)
{
    indices.insert(indices.end(), {a, b, c});
}

Vec3 operator+(const Vec3& a, const Vec3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Vec3 operator-(const Vec3& a, const Vec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 operator*(const Vec3& a, float scale)
{
    return {a.x * scale, a.y * scale, a.z * scale};
}

float dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float length(const Vec3& v)
{
    return std::sqrt(dot(v, v));
}

Vec3 normalized(const Vec3& v)
{
    const float size = length(v);
    return size > 0.0f ? v * (1.0f / size) : v;
}

void rotateAboutX(Mesh& mesh, float radians)
{
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    // The braces read the old y and z before v is assigned. A quarter turn takes (0, 1, 0) to (0,
    // 0, 1).
    const auto turn = [c, s](Vec3& v) { v = {v.x, v.y * c - v.z * s, v.y * s + v.z * c}; };
    for (Vec3& p : mesh.positions)
        turn(p);
    for (Vec3& n : mesh.normals)
        turn(n);
}
} // namespace Procedural

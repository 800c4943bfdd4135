/*
 * Provides the vector and matrix arithmetic that picking, dragging and drawing are built on.
 * Everything is passed by value or const reference and returned as a new value, apart from the
 * setters that write into a matrix. Products apply the right-hand matrix first, so projection *
 * view takes a world point through the view and then the projection.
 */
#pragma once

// Small vector and matrix helpers of the gizmo; matrices are column-major for column vectors.
#include <cmath>

namespace ImGuizmo
{
namespace Math
{
struct Vec3
{
    float x = 0, y = 0, z = 0;
    Vec3() = default;
    Vec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(float f) const { return {x * f, y * f, z * f}; }
    Vec3 operator-() const { return {-x, -y, -z}; }
    float operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
};

inline float dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline float length(const Vec3& a)
{
    return std::sqrt(dot(a, a));
}

// A vector too short to have a direction becomes zero instead of dividing by almost nothing;
// callers may therefore get a result of length 0.
inline Vec3 normalized(const Vec3& a)
{
    const float l = length(a);
    return l > 1e-20f ? a * (1.0f / l) : Vec3(0, 0, 0);
}

struct Vec4
{
    float x = 0, y = 0, z = 0, w = 0;
};

struct Mat4
{
    // A new matrix is the identity, which the inverse and the rotation rely on.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    // Reads 16 floats, column after column.
    static Mat4 from(const float* values)
    {
        Mat4 result;
        for (int i = 0; i < 16; ++i)
            result.m[i] = values[i];
        return result;
    }
    // Row 1 of column 3, the y of the translation, is m[13].
    float& at(int row, int column) { return m[column * 4 + row]; }
    float at(int row, int column) const { return m[column * 4 + row]; }
    Vec3 column(int c) const { return {m[c * 4], m[c * 4 + 1], m[c * 4 + 2]}; }
    // Leaves the fourth element of the column as it was.
    void setColumn(int c, const Vec3& v)
    {
        m[c * 4] = v.x;
        m[c * 4 + 1] = v.y;
        m[c * 4 + 2] = v.z;
    }
    Mat4 operator*(const Mat4& o) const
    {
        Mat4 result;
        for (int row = 0; row < 4; ++row)
            for (int c = 0; c < 4; ++c)
            {
                float sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += at(row, k) * o.at(k, c);
                result.at(row, c) = sum;
            }
        return result;
    }
    // With w = 1 the translation column counts, as for a point; with w = 0 it drops out, as for a
    // direction. No division by the resulting w is done here.
    Vec4 transform(const Vec3& p, float w) const
    {
        Vec4 r;
        r.x = at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3) * w;
        r.y = at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3) * w;
        r.z = at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3) * w;
        r.w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3) * w;
        return r;
    }
    Vec3 transformDirection(const Vec3& d) const
    {
        const Vec4 r = transform(d, 0);
        return {r.x, r.y, r.z};
    }
};

// The inverse of a general matrix; the identity for a singular one.
Mat4 inverse(const Mat4& a);
// Rotation by `radians` about the unit axis, right-handed.
Mat4 rotation(const Vec3& axis, float radians);
}
}

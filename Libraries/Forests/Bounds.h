#pragma once

namespace Forests
{
// An axis-aligned rectangle on the ground plane: x from left to right, z from top to bottom (world units).
struct TBounds
{
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    TBounds() = default;
    TBounds(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    float width() const { return right - left; }
    float height() const { return bottom - top; }
    bool empty() const { return width() <= 0.0f || height() <= 0.0f; }
    // Half-open: the right and bottom edges belong to the next rectangle.
    bool contains(float x, float z) const { return x >= left && x < right && z >= top && z < bottom; }
};
}

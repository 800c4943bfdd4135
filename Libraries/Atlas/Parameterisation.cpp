/*
 * Lays a chart flat: its corners are projected on two axes in the plane of the chart's normal,
 * then turned to the bounding rectangle of least area. The convex hull of the distinct positions
 * supplies the directions to try, one per hull edge. The corners end up starting at 0 on both
 * axes, with the longer side along x. A chart needs at least one face, since without corners the
 * bounds would stay infinite.
 */
#include "Libraries/Atlas/Parameterisation.h"

#include <algorithm>
#include <cmath>

namespace Atlas
{
namespace
{
// Positive when o, a, b turn anticlockwise and zero when they lie on one line, so the hull's `<=
// 0` also drops points in the middle of a side.
double cross2(const Vec2& o, const Vec2& a, const Vec2& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Monotone chain; the bounding rectangle of least area has a side on one of its edges.
std::vector<Vec2> convexHull(std::vector<Vec2> points)
{
    std::sort(points.begin(), points.end(),
              [](const Vec2& a, const Vec2& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    points.erase(std::unique(points.begin(), points.end(),
                             [](const Vec2& a, const Vec2& b) { return a.x == b.x && a.y == b.y; }),
                 points.end());
    if (points.size() < 3)
        return points;
    std::vector<Vec2> hull(points.size() * 2);
    size_t k = 0;
    for (const Vec2& p : points)
    {
        while (k >= 2 && cross2(hull[k - 2], hull[k - 1], p) <= 0)
            --k;
        hull[k++] = p;
    }
    // The upper chain runs back from the last point but one, and `lower` stops it from popping the
    // finished lower chain. It ends on the first point again, which the resize drops; a straight
    // row of points leaves its two ends.
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;)
    {
        while (k >= lower && cross2(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    hull.resize(k - 1);
    return hull;
}

struct Frame
{
    // The direction (cos, sin) lands on +x: with cos 0 and sin 1, the point (0, 1) becomes (1, 0).
    double cos = 1, sin = 0;
    Vec2 apply(const Vec2& p) const { return {p.x * cos + p.y * sin, -p.x * sin + p.y * cos}; }
};
}

ChartLayout flattenChart(const Faces& faces, const Chart& chart, std::vector<uint32_t>& seen, uint32_t chartNumber)
{
    // A tangent basis from the axis the normal leans on least, so nearly equal normals give nearly equal bases.
    const Vec3& n = chart.normal;
    double ax = std::abs(n.x), ay = std::abs(n.y), az = std::abs(n.z);
    Vec3 axis = ax <= ay && ax <= az ? Vec3{1, 0, 0} : (ay <= az ? Vec3{0, 1, 0} : Vec3{0, 0, 1});
    Vec3 t{n.y * axis.z - n.z * axis.y, n.z * axis.x - n.x * axis.z, n.x * axis.y - n.y * axis.x};
    // The smallest component of a unit normal is at most 0.577, so this length is at least 0.816
    // and never zero.
    double tl = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
    t = {t.x / tl, t.y / tl, t.z / tl};
    Vec3 b{n.y * t.z - n.z * t.y, n.z * t.x - n.x * t.z, n.x * t.y - n.y * t.x};

    ChartLayout layout;
    layout.corners.reserve(chart.faces.size() * 3);
    // Corners of equal position project alike, so the hull needs each position once.
    std::vector<Vec2> distinct;
    for (uint32_t f : chart.faces)
        for (int k = 0; k < 3; ++k)
        {
            const Vec3& p = faces.corners[3 * f + k];
            layout.corners.push_back({p.x * t.x + p.y * t.y + p.z * t.z, p.x * b.x + p.y * b.y + p.z * b.z});
            uint32_t& last = seen[faces.ids[3 * f + k]];
            if (last != chartNumber)
            {
                last = chartNumber;
                distinct.push_back(layout.corners.back());
            }
        }

    std::vector<Vec2> hull = convexHull(std::move(distinct));
    Frame best;
    double bestArea = INFINITY;
    for (size_t i = 0; i < hull.size(); ++i)
    {
        const Vec2 &p = hull[i], &q = hull[(i + 1) % hull.size()];
        double length = std::hypot(q.x - p.x, q.y - p.y);
        if (!(length > 0))
            continue;
        Frame frame{(q.x - p.x) / length, (q.y - p.y) / length};
        double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
        for (const Vec2& h : hull)
        {
            Vec2 r = frame.apply(h);
            minX = std::min(minX, r.x), maxX = std::max(maxX, r.x), minY = std::min(minY, r.y),
            maxY = std::max(maxY, r.y);
        }
        double area = (maxX - minX) * (maxY - minY);
        // The margin lets the first of several equal rectangles win, so rounding does not choose
        // between the sides of a square.
        if (area < bestArea * (1 - 1e-9))
            bestArea = area, best = frame;
    }

    double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    for (Vec2& c : layout.corners)
    {
        c = best.apply(c);
        minX = std::min(minX, c.x), maxX = std::max(maxX, c.x), minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
    }
    layout.width = maxX - minX;
    layout.height = maxY - minY;
    // A quarter turn, not a mirroring, so the winding stays: at 2 wide and 5 high, the corner
    // (minX, minY) goes to (5, 0).
    const bool turn = layout.height > layout.width;
    for (Vec2& c : layout.corners)
        c = turn ? Vec2{maxY - c.y, c.x - minX} : Vec2{c.x - minX, c.y - minY};
    if (turn)
        std::swap(layout.width, layout.height);
    return layout;
}
}

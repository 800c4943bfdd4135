#include "Libraries/Procedural/Revolve.h"
#include "Libraries/Procedural/Shapes.h"

#include <cmath>

namespace Procedural
{
namespace
{
constexpr float pi = 3.14159265358979323846f;

// A flat disc or ring at `height`, facing up or down, as a run from the inside out (up) or outside in (down).
std::vector<ProfilePoint> flatRing(float innerRadius, float outerRadius, float height, bool facingUp)
{
    const float normalHeight = facingUp ? 1.0f : -1.0f;
    ProfilePoint inner{innerRadius, height, 0.0f, normalHeight, 0.0f};
    ProfilePoint outer{outerRadius, height, 0.0f, normalHeight, 0.0f};
    if (facingUp)
        return {inner, outer};
    return {outer, inner};
}

// A straight wall from (radius, top) down to (radius, bottom) or back up, in `steps` rows; the normal is
// (normalRadial, normalHeight) all along. v runs from 1 at the top to 0 at the bottom.
std::vector<ProfilePoint> straightRun(float topRadius, float top, float bottomRadius, float bottom, float normalRadial,
                                      float normalHeight, unsigned steps, bool downwards)
{
    std::vector<ProfilePoint> run;
    for (unsigned k = 0; k <= steps; ++k)
    {
        const float t = static_cast<float>(downwards ? k : steps - k) / steps;
        run.push_back({topRadius + (bottomRadius - topRadius) * t, top + (bottom - top) * t, normalRadial, normalHeight,
                       1.0f - t});
    }
    return run;
}

// Quarter circles of a sphere of `radius` around (0, centre), from the angle `from` to `to` (radians from +Y).
void appendArc(std::vector<ProfilePoint>& run, float radius, float centre, float from, float to, unsigned steps,
               bool skipFirst)
{
    for (unsigned k = skipFirst ? 1 : 0; k <= steps; ++k)
    {
        const float angle = from + (to - from) * k / steps;
        // Exact zeros at the poles keep them on the axis despite sin(pi) not being 0 in floats.
        const bool pole = (k == 0 && from <= 0.0f) || (k == steps && to >= pi);
        const float s = pole ? 0.0f : std::sin(angle);
        run.push_back({radius * s, centre + radius * std::cos(angle), s, std::cos(angle), 0.0f});
    }
}

// v follows the length along the profile, from 1 at its start to 0 at its end.
void setVByLength(std::vector<ProfilePoint>& run)
{
    std::vector<float> along(run.size(), 0.0f);
    for (size_t k = 1; k < run.size(); ++k)
        along[k] = along[k - 1] + std::hypot(run[k].radius - run[k - 1].radius, run[k].height - run[k - 1].height);
    for (size_t k = 0; k < run.size(); ++k)
        run[k].v = 1.0f - along[k] / along.back();
}
} // namespace

Mesh makeSphere(const SphereParameters& p)
{
    Mesh mesh;
    if (!(p.radius > 0.0f) || p.segments < 3 || p.rings < 2)
        return mesh;
    std::vector<ProfilePoint> run;
    appendArc(run, p.radius, 0.0f, 0.0f, pi, p.rings, false);
    setVByLength(run);
    revolve(mesh, run, p.segments);
    return mesh;
}

Mesh makeCapsule(const CapsuleParameters& p)
{
    Mesh mesh;
    if (!(p.radius > 0.0f) || !(p.height >= 2.0f * p.radius) || p.segments < 3 || p.capRings < 1 || p.bodyRings < 1)
        return mesh;
    const float halfBody = p.height * 0.5f - p.radius;
    std::vector<ProfilePoint> run;
    appendArc(run, p.radius, halfBody, 0.0f, pi * 0.5f, p.capRings, false);
    if (halfBody > 0.0f)
        for (unsigned k = 1; k < p.bodyRings; ++k)
            run.push_back({p.radius, halfBody - 2.0f * halfBody * k / p.bodyRings, 1.0f, 0.0f, 0.0f});
    // Without a straight part the two equators coincide; a second equator row would give zero-area quads.
    appendArc(run, p.radius, -halfBody, pi * 0.5f, pi, p.capRings, halfBody <= 0.0f);
    setVByLength(run);
    revolve(mesh, run, p.segments);
    return mesh;
}

Mesh makeCylinder(const CylinderParameters& p)
{
    Mesh mesh;
    if (!(p.radius > 0.0f && p.height > 0.0f) || p.segments < 3 || p.heightSegments < 1)
        return mesh;
    const float top = p.height * 0.5f;
    revolve(mesh, flatRing(0.0f, p.radius, top, true), p.segments, CapMapping::Planar, p.radius);
    revolve(mesh, straightRun(p.radius, top, p.radius, -top, 1.0f, 0.0f, p.heightSegments, true), p.segments);
    revolve(mesh, flatRing(0.0f, p.radius, -top, false), p.segments, CapMapping::Planar, p.radius);
    return mesh;
}

Mesh makeCone(const ConeParameters& p)
{
    Mesh mesh;
    if (!(p.radius > 0.0f && p.height > 0.0f) || p.segments < 3 || p.heightSegments < 1)
        return mesh;
    const float top = p.height * 0.5f;
    const float slant = std::hypot(p.radius, p.height);
    revolve(mesh, straightRun(0.0f, top, p.radius, -top, p.height / slant, p.radius / slant, p.heightSegments, true),
            p.segments);
    revolve(mesh, flatRing(0.0f, p.radius, -top, false), p.segments, CapMapping::Planar, p.radius);
    return mesh;
}

Mesh makeTube(const TubeParameters& p)
{
    Mesh mesh;
    if (!(p.innerRadius > 0.0f && p.outerRadius > p.innerRadius && p.height > 0.0f) || p.segments < 3 ||
        p.heightSegments < 1)
        return mesh;
    const float top = p.height * 0.5f;
    const float r = p.outerRadius;
    revolve(mesh, flatRing(p.innerRadius, r, top, true), p.segments, CapMapping::Planar, r);
    revolve(mesh, straightRun(r, top, r, -top, 1.0f, 0.0f, p.heightSegments, true), p.segments);
    revolve(mesh, flatRing(p.innerRadius, r, -top, false), p.segments, CapMapping::Planar, r);
    revolve(mesh, straightRun(p.innerRadius, top, p.innerRadius, -top, -1.0f, 0.0f, p.heightSegments, false),
            p.segments);
    return mesh;
}

Mesh makeTorus(const TorusParameters& p)
{
    Mesh mesh;
    if (!(p.minorRadius > 0.0f && p.majorRadius > p.minorRadius) || p.segments < 3 || p.sides < 3)
        return mesh;
    // Clockwise round the cross-section from its top: outwards, down, back in along the inside, up.
    std::vector<ProfilePoint> run;
    for (unsigned k = 0; k <= p.sides; ++k)
    {
        const float angle = pi * 0.5f - 2.0f * pi * (k % p.sides) / p.sides;
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        run.push_back(
            {p.majorRadius + p.minorRadius * c, p.minorRadius * s, c, s, 1.0f - static_cast<float>(k) / p.sides});
    }
    revolve(mesh, run, p.segments);
    return mesh;
}
} // namespace Procedural

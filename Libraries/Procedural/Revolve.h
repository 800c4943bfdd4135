#pragma once

#include <vector>

namespace Procedural
{
struct Mesh;

// One point of a profile in the half plane of radius (right) and height (up).
struct ProfilePoint
{
    float radius = 0.0f;       // world units from the Y axis; 0 is a pole on the axis
    float height = 0.0f;       // world units along Y
    float normalRadial = 0.0f; // normal in the profile plane, unit length together with normalHeight
    float normalHeight = 0.0f;
    float v = 0.0f; // texture coordinate along the profile, [0, 1]
};

enum class CapMapping
{
    Wrapped, // u runs once around the axis, v comes from the profile
    Planar   // u and v project the surface straight onto the XZ plane (caps and rings)
};

// Sweeps one smooth run of a profile once around the Y axis, with `segments` steps (at least 3). The run walks the
// outline clockwise in the radius-height half plane (outward is on its left, seen from the axis), which gives
// counter-clockwise front faces. A pole row becomes one triangle per segment with its own vertex, so no triangle
// has zero area and every pole vertex keeps the normal of its segment. `planarRadius` (world units) maps the
// widest ring onto the edge of the texture in planar mapping.
void revolve(Mesh& mesh, const std::vector<ProfilePoint>& run, unsigned segments,
             CapMapping mapping = CapMapping::Wrapped, float planarRadius = 1.0f);
} // namespace Procedural

#pragma once

#include "Libraries/Procedural/Mesh.h"

#include <map>
#include <utility>

// Geometry measures the shape tests share.
namespace MeshChecks
{
struct Bounds
{
    Procedural::Vec3 low;
    Procedural::Vec3 high;
};

Bounds bounds(const Procedural::Mesh& mesh);

// Sum of the signed volumes of the tetrahedra from the origin to each triangle (cubic world units); positive
// when the triangles of a closed surface face outward.
double signedVolume(const Procedural::Mesh& mesh);

// How often each directed edge occurs, between vertices welded by position (a copy of a vertex on a UV seam
// counts as the same vertex).
std::map<std::pair<int, int>, int> directedEdges(const Procedural::Mesh& mesh);

// Every edge borders exactly two triangles that run through it in opposite directions.
bool isClosedAndConsistent(const Procedural::Mesh& mesh);
} // namespace MeshChecks

#pragma once

#include "Libraries/Procedural/Mesh.h"

// Generators of the editor's primitive shapes. Every shape is centred on the origin with Y up; the defaults make
// shapes about one world unit across. Invalid parameters (a size that is not positive, too few segments) give an
// empty mesh.
namespace Procedural
{
struct BoxParameters
{
    float width = 1.0f;  // world units along X
    float height = 1.0f; // world units along Y
    float depth = 1.0f;  // world units along Z
};

// Flat in XZ, facing +Y; open, so it is seen from above only.
struct PlaneParameters
{
    float width = 1.0f;         // world units along X
    float depth = 1.0f;         // world units along Z
    unsigned widthSegments = 1; // quads along X, at least 1
    unsigned depthSegments = 1; // quads along Z, at least 1
};

struct SphereParameters
{
    float radius = 0.5f;    // world units
    unsigned segments = 32; // around the Y axis, at least 3
    unsigned rings = 16;    // pole to pole, at least 2
};

// A cylinder with hemispherical ends along Y.
struct CapsuleParameters
{
    float radius = 0.5f;    // world units
    float height = 2.0f;    // world units from tip to tip, at least twice the radius
    unsigned segments = 32; // around the Y axis, at least 3
    unsigned capRings = 8;  // per hemisphere, pole to equator, at least 1
    unsigned bodyRings = 1; // along the straight part, at least 1
};

// Capped, along Y.
struct CylinderParameters
{
    float radius = 0.5f;         // world units
    float height = 1.0f;         // world units
    unsigned segments = 32;      // around the Y axis, at least 3
    unsigned heightSegments = 1; // along Y, at least 1
};

// Apex at +Y, capped base at -Y.
struct ConeParameters
{
    float radius = 0.5f;         // world units, of the base
    float height = 1.0f;         // world units, base to apex
    unsigned segments = 32;      // around the Y axis, at least 3
    unsigned heightSegments = 1; // base to apex, at least 1
};

// Square base at -Y, apex at +Y.
struct PyramidParameters
{
    float baseSize = 1.0f; // world units, side of the base along X and Z
    float height = 1.0f;   // world units, base to apex
};

// A hollow cylinder along Y: outer and inner walls joined by flat rings at both ends.
struct TubeParameters
{
    float outerRadius = 0.5f;    // world units
    float innerRadius = 0.25f;   // world units, above 0 and below the outer radius
    float height = 1.0f;         // world units
    unsigned segments = 32;      // around the Y axis, at least 3
    unsigned heightSegments = 1; // along Y, at least 1
};

// A ring around the Y axis.
struct TorusParameters
{
    float majorRadius = 0.375f; // world units, axis to the centre of the ring's cross-section
    float minorRadius = 0.125f; // world units, of the cross-section, above 0 and below the major radius
    unsigned segments = 32;     // around the Y axis, at least 3
    unsigned sides = 16;        // around the cross-section, at least 3
};

// The classic Bezier-patch teapot, spout towards +X, standing on its base. It is open where the handle and the
// spout meet the body.
struct TeapotParameters
{
    float size = 1.0f;          // world units, from the handle's back to the spout's tip along X
    unsigned patchSegments = 8; // quads per patch side, at least 1
};

Mesh makeBox(const BoxParameters& parameters = {});
Mesh makePlane(const PlaneParameters& parameters = {});
Mesh makePyramid(const PyramidParameters& parameters = {});
Mesh makeSphere(const SphereParameters& parameters = {});
Mesh makeCapsule(const CapsuleParameters& parameters = {});
Mesh makeCylinder(const CylinderParameters& parameters = {});
Mesh makeCone(const ConeParameters& parameters = {});
Mesh makeTube(const TubeParameters& parameters = {});
Mesh makeTorus(const TorusParameters& parameters = {});
Mesh makeTeapot(const TeapotParameters& parameters = {});
} // namespace Procedural

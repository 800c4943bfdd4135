#pragma once

// The state the gizmo keeps between frames, shared by the handles and the view cube.
#include "Libraries/Gizmo/GizmoMath.h"

#include <imgui.h>

struct ImGuiWindow;

namespace ImGuizmo
{
enum class Handle
{
    None,
    AxisX,
    AxisY,
    AxisZ,
    PlaneX, // the plane whose normal is X
    PlaneY,
    PlaneZ,
    Centre,     // uniform scale
    ScreenRing, // rotation about the view direction
};

struct Context
{
    ImDrawList* drawList = nullptr; // null outside `BeginFrame`: the foreground list stands in
    ImGuiWindow* host = nullptr;    // the window the gizmo draws in; only its hover counts
    ImVec4 rect{0, 0, 1, 1};        // x, y, width, height (pixels)
    ImVec4 clip{0, 0, 0, 0};
    bool clipSet = false;
    bool enabled = true;

    Handle hovered = Handle::None;
    Handle active = Handle::None;
    bool usingHandle = false;
    int operation = 0;

    // The drag: where it started and the plane the pointer's ray is cut with.
    Math::Mat4 startModel;
    Math::Vec3 planeOrigin;
    Math::Vec3 planeNormal;
    Math::Vec3 startHit;
    Math::Vec3 lastRingVector;
    float ringAngle = 0; // radians turned so far
    float startMouseX = 0;
    Math::Vec3 axes[3];
    float handleLength = 1; // world units of a handle

    // The view cube's rectangle as last drawn, and its press.
    ImVec4 cubeRect{0, 0, 0, 0};
    bool overViewCube = false;
    bool cubePressed = false;
    bool cubeDragged = false;
    ImVec2 cubePressMouse{0, 0};
    ImVec2 cubeLastMouse{0, 0};
};

Context& context();
ImDrawList* drawList();
// The pointer may act on the gizmo: it is inside the clip rectangle and over the gizmo's window.
bool pointerAvailable();
bool insideRect(const ImVec2& point, const ImVec4& rect);
// The point lies inside the convex quad, whichever way round its corners go.
bool insideQuad(const ImVec2& point, const ImVec2 (&quad)[4]);
}

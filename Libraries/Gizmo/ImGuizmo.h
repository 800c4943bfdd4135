#pragma once

#include <imgui.h>

// A transform gizmo and a view cube drawn with Dear ImGui. Matrices are 16 floats, column-major (element
// [row][column] at index column * 4 + row), for column vectors; angles are in degrees. One gizmo per program:
// the state lives in the library between frames, and everything runs on the ImGui thread.
namespace ImGuizmo
{
enum OPERATION
{
    TRANSLATE,
    ROTATE,
    SCALE,
};

enum MODE
{
    LOCAL, // handles follow the model's axes
    WORLD, // handles follow the world's axes; scaling is always along the model's axes
};

// Inside the current ImGui window: the gizmo draws into a child window "gizmo" over the rectangle of `SetRect`,
// clipped to the rectangle of `SetClipRect`. Call once per frame before `Manipulate` and `ViewManipulate`.
void BeginFrame();
// Screen rectangle (pixels) onto which the projection maps.
void SetRect(float x, float y, float width, float height);
// Drawing and picking stop at this rectangle (pixels).
void SetClipRect(float x, float y, float width, float height);
// A disabled gizmo draws nothing and takes no input; disabling drops a drag in progress.
void Enable(bool enable);
// The pointer is over one of the handles (as of the last `Manipulate`).
bool IsOver();
// A handle is being dragged.
bool IsUsing();
// The pointer is inside the view cube's rectangle (as of the last `ViewManipulate`).
bool IsOverViewCube();

// Draws the handles of `operation` on `matrix` and applies the drag of a handle to it. `snap` holds the steps of
// the three axes: world units for moves, degrees for rotations (first value), factors for scales; zero steps do
// not snap. `localBounds` (minimum x, y, z, maximum x, y, z in model space) draws the model's box outline; the box
// has no handles of its own. `deltaMatrix` receives this frame's change. Returns whether the matrix changed.
bool Manipulate(const float* view, const float* projection, OPERATION operation, MODE mode, float* matrix,
                float* deltaMatrix = nullptr, const float* snap = nullptr, const float* localBounds = nullptr);
// Draws a cube that shows the view's directions at `position` (pixels) with `size`. A click on a face, an edge or
// a corner turns the view to look from there at the point `length` (world units) in front of the camera; a drag
// inside the cube orbits around that point.
void ViewManipulate(float* view, float length, ImVec2 position, ImVec2 size, ImU32 backgroundColor);

// Translation, Euler angles (degrees, applied X, then Y, then Z) and scale of a matrix, and back.
void DecomposeMatrixToComponents(const float* matrix, float* translation, float* rotation, float* scale);
void RecomposeMatrixFromComponents(const float* translation, const float* rotation, const float* scale, float* matrix);
}

// The view cube: a small cube turned as the view is, whose faces, edges and corners turn the view to look from
// their side, and which orbits the view when dragged.
#include "Libraries/Gizmo/ImGuizmo.h"

#include "Libraries/Gizmo/GizmoContext.h"

#include <algorithm>

namespace ImGuizmo
{
using Math::Mat4;
using Math::Vec3;

namespace
{
// The cube's camera: the cube of side 1 seen from this distance, filling this share of the square.
const float CUBE_DISTANCE = 3.0f;
const float CUBE_FILL = 0.95f;
// Pixels the pointer moves before a press on the cube becomes an orbit, and radians per pixel of orbit.
const float CUBE_DRAG_THRESHOLD = 3.0f;
const float ORBIT_SPEED = 0.01f;

const ImU32 FACE_COLOURS[3] = {IM_COL32(170, 60, 60, 235), IM_COL32(70, 150, 60, 235), IM_COL32(55, 90, 180, 235)};
const ImU32 CELL_LINES = IM_COL32(20, 20, 20, 160);
const ImU32 CELL_HOVER = IM_COL32(255, 214, 48, 255);
const char* const FACE_LABELS[6] = {"X", "Y", "Z", "-X", "-Y", "-Z"};

// u and v are unit axes in the face's plane, with cross(u, v) equal to normal; axis picks the
// colour, so opposite faces share one.
struct Face
{
    Vec3 normal, u, v;
    int axis;
};

Face face(int index)
{
    // Indices 0 to 2 face +x, +y, +z and 3 to 5 the opposite ways, in step with FACE_LABELS: index
    // 4 gives axis 1 and sign -1, the -Y face.
    const int axis = index % 3;
    const float sign = index < 3 ? 1.0f : -1.0f;
    Vec3 normal, u, v;
    const Vec3 unit[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    normal = unit[axis] * sign;
    u = unit[(axis + 1) % 3];
    v = Math::cross(normal, u);
    return {normal, u, v, axis};
}

struct CubeView
{
    Mat4 rotation; // the view's rotation, no translation
    ImVec2 centre;
    float scale;
};

ImVec2 projectCube(const CubeView& cube, const Vec3& point)
{
    const Vec3 p = cube.rotation.transformDirection(point);
    // Cube points lie within 0.87 of the origin, so the depth stays above 2 and the division is
    // well defined. Screen y grows downwards, hence the minus on p.y below.
    const float depth = CUBE_DISTANCE - p.z;
    return ImVec2(cube.centre.x + p.x / depth * cube.scale, cube.centre.y - p.y / depth * cube.scale);
}

bool faceVisible(const CubeView& cube, const Face& f)
{
    const Vec3 normal = cube.rotation.transformDirection(f.normal);
    const Vec3 centre = normal * 0.5f;
    // The cube's camera sits at +z in view space.
    return Math::dot(normal, Vec3(0, 0, CUBE_DISTANCE) - centre) > 1e-4f;
}

// Cell (a, b) of the face's 3 by 3 grid, each index from -1 to 1: a = -1 covers u from -1/2 to
// -1/6, a = 0 from -1/6 to 1/6. The corners go round the perimeter, as the quad drawing and
// picking take them.
void cellQuad(const CubeView& cube, const Face& f, int a, int b, ImVec2 (&quad)[4])
{
    const float third = 1.0f / 3.0f;
    const float u0 = (float(a) - 0.5f) * third, u1 = (float(a) + 0.5f) * third;
    const float v0 = (float(b) - 0.5f) * third, v1 = (float(b) + 0.5f) * third;
    const Vec3 base = f.normal * 0.5f;
    quad[0] = projectCube(cube, base + f.u * u0 + f.v * v0);
    quad[1] = projectCube(cube, base + f.u * u1 + f.v * v0);
    quad[2] = projectCube(cube, base + f.u * u1 + f.v * v1);
    quad[3] = projectCube(cube, base + f.u * u0 + f.v * v1);
}

// A view matrix that looks from `eye` at `target`.
Mat4 lookAt(const Vec3& eye, const Vec3& target, const Vec3& upHint)
{
    // The camera looks along its own -z, so its third axis points from the target back to the eye.
    const Vec3 back = Math::normalized(eye - target);
    Vec3 right = Math::normalized(Math::cross(upHint, back));
    // A unit vector passes this test; a zero one, as when upHint is parallel to back, gets -z as
    // its up hint instead.
    if (Math::length(right) < 0.5f)
        right = Math::normalized(Math::cross(Vec3(0, 0, -1), back));
    const Vec3 up = Math::cross(back, right);
    Mat4 camera;
    camera.setColumn(0, right);
    camera.setColumn(1, up);
    camera.setColumn(2, back);
    camera.setColumn(3, eye);
    // The columns place the camera in the world; the view matrix is the opposite mapping.
    return Math::inverse(camera);
}
}

void ViewManipulate(float* view, float length, ImVec2 position, ImVec2 size, ImU32 backgroundColor)
{
    Context& state = context();
    state.cubeRect = ImVec4(position.x, position.y, size.x, size.y);
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    state.overViewCube = insideRect(mouse, state.cubeRect);

    Mat4 viewMatrix = Mat4::from(view);
    const Mat4 camera = Math::inverse(viewMatrix);
    const Vec3 eye = camera.column(3);
    const Vec3 forward = -Math::normalized(camera.column(2));
    // The point that both the orbit and the click turn around. It is derived again from the view
    // on each call, so a caller that changes length between frames moves it.
    const Vec3 pivot = eye + forward * length;

    CubeView cube;
    cube.rotation = viewMatrix;
    cube.rotation.setColumn(3, Vec3(0, 0, 0));
    cube.centre = ImVec2(position.x + size.x * 0.5f, position.y + size.y * 0.5f);
    // The factor undoes the division by depth: a 100 pixel square gives 142.5, so a face seen
    // head-on (depth 2.5) is 57 pixels wide, and the cube's corners stay inside the square at any
    // angle.
    cube.scale = std::min(size.x, size.y) * CUBE_FILL * CUBE_DISTANCE * 0.5f;

    // The cell under the pointer: a face's centre, an edge or a corner, as the direction to look from.
    bool hoveredCell = false;
    Vec3 hoveredDirection;
    int hoveredFace = -1, hoveredA = 0, hoveredB = 0;
    // Gates hovering and the start of a press only; a press already begun carries on below even
    // when the pointer leaves the square.
    const bool usable = state.overViewCube && !IsUsing() && pointerAvailable();
    if (usable)
        for (int index = 0; index < 6 && !hoveredCell; ++index)
        {
            const Face f = face(index);
            if (!faceVisible(cube, f))
                continue;
            for (int a = -1; a <= 1 && !hoveredCell; ++a)
                for (int b = -1; b <= 1 && !hoveredCell; ++b)
                {
                    ImVec2 quad[4];
                    cellQuad(cube, f, a, b, quad);
                    if (insideQuad(mouse, quad))
                    {
                        hoveredCell = true;
                        // On the +X face u is y and v is z, so a = 1, b = 0 gives (0.71, 0.71, 0),
                        // the edge between +X and +Y, and a = b = 1 gives the corner (0.58, 0.58,
                        // 0.58).
                        hoveredDirection = Math::normalized(f.normal + f.u * float(a) + f.v * float(b));
                        hoveredFace = index, hoveredA = a, hoveredB = b;
                    }
                }
        }

    ImDrawList* list = drawList();
    if ((backgroundColor >> IM_COL32_A_SHIFT) & 0xFF)
        list->AddRectFilled(position, ImVec2(position.x + size.x, position.y + size.y), backgroundColor, 4.0f);
    // The visible faces of a convex body do not overlap on screen, so they need no sorting by
    // depth.
    for (int index = 0; index < 6; ++index)
    {
        const Face f = face(index);
        if (!faceVisible(cube, f))
            continue;
        // Faces seen more squarely are lit more.
        const float facing = std::clamp(cube.rotation.transformDirection(f.normal).z, 0.0f, 1.0f);
        const ImVec4 base = ImGui::ColorConvertU32ToFloat4(FACE_COLOURS[f.axis]);
        const float light = 0.55f + 0.45f * facing;
        const ImU32 colour =
            ImGui::ColorConvertFloat4ToU32(ImVec4(base.x * light, base.y * light, base.z * light, base.w));
        for (int a = -1; a <= 1; ++a)
            for (int b = -1; b <= 1; ++b)
            {
                ImVec2 quad[4];
                cellQuad(cube, f, a, b, quad);
                // Without a hovered cell hoveredFace stays -1 and matches no index, although
                // hoveredA and hoveredB are then 0, a valid cell.
                const bool lit = index == hoveredFace && a == hoveredA && b == hoveredB;
                list->AddQuadFilled(quad[0], quad[1], quad[2], quad[3], lit ? CELL_HOVER : colour);
                list->AddQuad(quad[0], quad[1], quad[2], quad[3], CELL_LINES, 1.0f);
            }
        const ImVec2 label = projectCube(cube, f.normal * 0.5f);
        const ImVec2 textSize = ImGui::CalcTextSize(FACE_LABELS[index]);
        list->AddText(ImVec2(label.x - textSize.x * 0.5f, label.y - textSize.y * 0.5f), IM_COL32(255, 255, 255, 230),
                      FACE_LABELS[index]);
    }

    // A press on the cube becomes an orbit once it moves, and a click on a cell when it is released in place.
    if (usable && ImGui::IsMouseClicked(ImGuiMouseButton_Left))
    {
        state.cubePressed = true;
        state.cubeDragged = false;
        state.cubePressMouse = mouse;
        state.cubeLastMouse = mouse;
    }
    if (!state.cubePressed)
        return;
    if (ImGui::IsMouseDown(ImGuiMouseButton_Left))
    {
        // The larger of the two axis distances counts: a move of (2, 3) pixels is still a click,
        // (4, 0) is a drag. Once set, cubeDragged holds until the next press, so returning to the
        // start does not turn a drag into a click.
        const float moved =
            std::max(std::fabs(mouse.x - state.cubePressMouse.x), std::fabs(mouse.y - state.cubePressMouse.y));
        if (moved > CUBE_DRAG_THRESHOLD)
            state.cubeDragged = true;
        if (state.cubeDragged)
        {
            // Only the movement since the last frame is applied: 10 pixels to the right turn the
            // camera by -0.1 radians.
            const float yaw = -(mouse.x - state.cubeLastMouse.x) * ORBIT_SPEED;
            const float pitch = -(mouse.y - state.cubeLastMouse.y) * ORBIT_SPEED;
            const Vec3 right = Math::normalized(camera.column(0));
            // The pitch about the camera's right axis acts first, then the yaw about the world's
            // y. Neither tips a level right axis, so the orbit adds no roll.
            const Mat4 turn = Math::rotation(Vec3(0, 1, 0), yaw) * Math::rotation(right, pitch);
            Mat4 turned;
            for (int i = 0; i < 3; ++i)
                turned.setColumn(i, turn.transformDirection(camera.column(i)));
            // Eye and axes take the same turn, so the pivot stays straight ahead at the same
            // distance.
            turned.setColumn(3, pivot + turn.transformDirection(eye - pivot));
            viewMatrix = Math::inverse(turned);
            std::copy(viewMatrix.m, viewMatrix.m + 16, view);
        }
        // Updated before the threshold is passed too, so the orbit starts without a jump.
        state.cubeLastMouse = mouse;
        return;
    }
    state.cubePressed = false;
    // The cell that counts is the one under the pointer at release, not at the press.
    if (state.cubeDragged || !hoveredCell)
        return;
    // Only the centres of the Y faces exceed 0.99 (an edge has 0.71), and there the world's y has
    // no sideways part to give a right axis. The camera's current up keeps the heading it had.
    const Vec3 up = std::fabs(hoveredDirection.y) > 0.99f ? Math::normalized(camera.column(1)) : Vec3(0, 1, 0);
    viewMatrix = lookAt(pivot + hoveredDirection * length, pivot, up);
    std::copy(viewMatrix.m, viewMatrix.m + 16, view);
}
}

/*
 * Draws move, rotate and scale handles over a scene view, finds the one under the pointer and
 * turns a mouse drag into a new model matrix. Each Manipulate call derives the view data,
 * continues a running drag or picks a handle and perhaps starts one, and draws last. Picking,
 * dragging and drawing share one state that lives between frames. SetRect must come before
 * BeginFrame and Manipulate, as both work in its rectangle, and BeginFrame chooses the window that
 * receives the drawing. The last two functions split a matrix into translation, angles in degrees
 * and scale, and build it again.
 */
#include "Libraries/Gizmo/ImGuizmo.h"

#include "Libraries/Gizmo/GizmoContext.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>

namespace ImGuizmo
{
using Math::Mat4;
using Math::Vec3;

namespace
{
// A single instance, so two gizmos handled in the same frame would share one hover and one drag.
Context state;

const ImU32 AXIS_COLOURS[3] = {IM_COL32(226, 58, 58, 255), IM_COL32(90, 196, 64, 255), IM_COL32(52, 110, 240, 255)};
const ImU32 PLANE_COLOURS[3] = {IM_COL32(226, 58, 58, 90), IM_COL32(90, 196, 64, 90), IM_COL32(52, 110, 240, 90)};
const ImU32 HIGHLIGHT = IM_COL32(255, 214, 48, 255);
const ImU32 HIGHLIGHT_FILL = IM_COL32(255, 214, 48, 150);
const ImU32 WHITE = IM_COL32(235, 235, 235, 255);
const ImU32 TEXT_BACK = IM_COL32(0, 0, 0, 160);

// Pixels: how near the pointer must be to a handle, and the size of handles on screen.
const float PICK_DISTANCE = 7.0f;
const float AXIS_THICKNESS = 3.0f;
const float RING_THICKNESS = 3.0f;
const float SCALE_BOX = 5.0f;
const float CENTRE_BOX = 7.0f;
const int RING_SEGMENTS = 64;
// Share of the handle length where the plane squares sit, and where axes start.
const float PLANE_NEAR = 0.22f;
const float PLANE_FAR = 0.5f;
const float AXIS_START = 0.12f;
// The view ring's radius as a multiple of the axis rings' radius. Picking, drawing and the swept
// fan all use it, so that they agree.
const float SCREEN_RING_FACTOR = 1.2f;

// What one frame knows of the view.
struct Frame
{
    Mat4 view;
    Mat4 viewProjection;
    Mat4 inverseViewProjection;
    Vec3 cameraPosition;
    Vec3 cameraRight;
};

// Refilled at the start of each Manipulate call, before anything is projected.
Frame frame;

// World point to pixels; false, with `out` untouched, for a point level with or behind the camera.
// Normalised y grows upwards but pixels grow downwards, hence the flip: in an 800 by 600 rectangle
// at (0, 0), normalised (0.5, 0.5) lands at (600, 150).
bool project(const Vec3& point, ImVec2& out)
{
    const Math::Vec4 clip = frame.viewProjection.transform(point, 1);
    // A negative w would mirror a point behind the camera onto the screen, and a w near zero would
    // blow up the divisions.
    if (clip.w <= 1e-6f)
        return false;
    const float x = clip.x / clip.w;
    const float y = clip.y / clip.w;
    out.x = state.rect.x + (x * 0.5f + 0.5f) * state.rect.z;
    out.y = state.rect.y + (0.5f - y * 0.5f) * state.rect.w;
    return true;
}

// For callers that must have some point to draw with, such as the centre.
ImVec2 projectOr(const Vec3& point, const ImVec2& fallback)
{
    ImVec2 out;
    return project(point, out) ? out : fallback;
}

// Reverses `project`: the pointer's pixel becomes normalised x and y, and is then taken back to
// the world at two depths. The ray starts at the nearer point and runs through the other. The
// rectangle's width and height must not be zero, which SetRect ensures.
void pointerRay(Vec3& origin, Vec3& direction)
{
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const float x = (mouse.x - state.rect.x) / state.rect.z * 2 - 1;
    const float y = 1 - (mouse.y - state.rect.y) / state.rect.w * 2;
    const Math::Vec4 nearPoint = frame.inverseViewProjection.transform(Vec3(x, y, -1), 1);
    const Math::Vec4 midPoint = frame.inverseViewProjection.transform(Vec3(x, y, 0), 1);
    const Vec3 a(nearPoint.x / nearPoint.w, nearPoint.y / nearPoint.w, nearPoint.z / nearPoint.w);
    const Vec3 b(midPoint.x / midPoint.w, midPoint.y / midPoint.w, midPoint.z / midPoint.w);
    origin = a;
    direction = Math::normalized(b - a);
}

// Where the pointer's ray meets the plane; false when it runs along it or away from it.
bool pointerOnPlane(const Vec3& planeOrigin, const Vec3& normal, Vec3& hit)
{
    Vec3 origin, direction;
    pointerRay(origin, direction);
    const float along = Math::dot(direction, normal);
    // The divisor below is the cosine between ray and normal; close to zero the hit would shoot
    // off towards infinity.
    if (std::fabs(along) < 1e-6f)
        return false;
    // With the plane at z = 0, its normal along +z and a ray from z = 10 pointing down, this is
    // -10 / -1 = 10 units along the ray.
    const float t = Math::dot(planeOrigin - origin, normal) / along;
    if (t < 0)
        return false;
    hit = origin + direction * t;
    return true;
}

// Projects the point onto the line and clamps to the ends. From (0, 0) to (10, 0), the point (13,
// 4) gives t = 1.3, clamped to 1, and so a distance of 5 to the far end. A segment of no length
// counts as its start point.
float distanceToSegment(const ImVec2& p, const ImVec2& a, const ImVec2& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float lengthSquared = dx * dx + dy * dy;
    float t = lengthSquared > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

float screenDistance(const ImVec2& a, const ImVec2& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

// Relies on the X, Y and Z values standing next to each other in the enumeration, as do the two
// functions below.
Handle axisHandle(int axis)
{
    return Handle(int(Handle::AxisX) + axis);
}

Handle planeHandle(int axis)
{
    return Handle(int(Handle::PlaneX) + axis);
}

// Gives 0 to 2 for an axis handle or for the plane with that normal. Anything else gives -1, which
// must not be used as an index into the axes.
int handleAxis(Handle handle)
{
    if (handle >= Handle::AxisX && handle <= Handle::AxisZ)
        return int(handle) - int(Handle::AxisX);
    if (handle >= Handle::PlaneX && handle <= Handle::PlaneZ)
        return int(handle) - int(Handle::PlaneX);
    return -1;
}

// During a drag the grabbed handle stays lit wherever the pointer goes; otherwise the hovered one
// is lit.
bool isShown(Handle handle)
{
    return state.usingHandle ? state.active == handle : state.hovered == handle;
}

ImU32 axisColour(Handle handle, int axis)
{
    return isShown(handle) ? HIGHLIGHT : AXIS_COLOURS[axis];
}

Vec3 viewDirectionAt(const Vec3& point)
{
    return Math::normalized(point - frame.cameraPosition);
}

// An axis seen end-on, or a plane seen edge-on, cannot be dragged sensibly and is neither drawn nor picked.
bool axisUsable(const Vec3& origin, int axis)
{
    // 0.98 is the cosine of about 11.5 degrees, so an axis closer than that to the line of sight
    // is left out.
    return std::fabs(Math::dot(viewDirectionAt(origin), state.axes[axis])) < 0.98f;
}

bool planeUsable(const Vec3& origin, int axis)
{
    // The axis is the plane's normal here, so the test is the other way round: the line of sight
    // must meet the plane at more than about 11.5 degrees.
    return std::fabs(Math::dot(viewDirectionAt(origin), state.axes[axis])) > 0.2f;
}

// The square lies between the two axes other than `axis`: for X it is spanned by Y and Z. Its
// corners go round in order, which both the inside test and the quad drawing need.
void planeQuad(const Vec3& origin, int axis, ImVec2 (&quad)[4], bool& visible)
{
    const Vec3& u = state.axes[(axis + 1) % 3];
    const Vec3& v = state.axes[(axis + 2) % 3];
    const float l = state.handleLength;
    const Vec3 corners[4] = {
        origin + (u * PLANE_NEAR + v * PLANE_NEAR) * l, origin + (u * PLANE_FAR + v * PLANE_NEAR) * l,
        origin + (u * PLANE_FAR + v * PLANE_FAR) * l, origin + (u * PLANE_NEAR + v * PLANE_FAR) * l};
    visible = true;
    // Projecting comes first in the condition, so the remaining corners are still computed after
    // one has failed.
    for (int i = 0; i < 4; ++i)
        visible = project(corners[i], quad[i]) && visible;
}

// The points of the ring about `axis` and whether each one faces the camera.
void ringPoints(const Vec3& origin, int axis, ImVec2 (&points)[RING_SEGMENTS + 1], bool (&front)[RING_SEGMENTS + 1])
{
    const Vec3& u = state.axes[(axis + 1) % 3];
    const Vec3& v = state.axes[(axis + 2) % 3];
    const Vec3 toCamera = -viewDirectionAt(origin);
    for (int i = 0; i <= RING_SEGMENTS; ++i)
    {
        // The last index comes back to the full circle, so the segments from i to i + 1 close the
        // ring without a special case.
        const float angle = float(i) / RING_SEGMENTS * 2 * IM_PI;
        const Vec3 offset = (u * std::cos(angle) + v * std::sin(angle)) * state.handleLength;
        // The limit lies slightly below zero, so the front half reaches a little past the
        // silhouette.
        front[i] = Math::dot(Math::normalized(offset), toCamera) > -0.05f;
        // A point that cannot be projected has no valid pixel position and is marked as not
        // facing, which keeps callers from using it.
        front[i] = project(origin + offset, points[i]) && front[i];
    }
}

// Finds the handle under the pointer. Rotation tries the axis rings before the view ring, scaling
// the centre box before the axes, and moving the axes before the plane squares. Visibility tests
// and sizes match those of the draw functions; change them together, or the user could grab
// something that is not shown.
Handle pickHandle(OPERATION operation, const Vec3& origin, const ImVec2& centre)
{
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const float l = state.handleLength;
    if (operation == ROTATE)
    {
        Handle best = Handle::None;
        // Starting at the limit means that anything farther away is never taken; at equal
        // distances the earlier axis stays.
        float bestDistance = PICK_DISTANCE;
        for (int axis = 0; axis < 3; ++axis)
        {
            ImVec2 points[RING_SEGMENTS + 1];
            bool front[RING_SEGMENTS + 1];
            ringPoints(origin, axis, points, front);
            for (int i = 0; i < RING_SEGMENTS; ++i)
            {
                // Only segments with both ends facing the camera are drawn, so only those can be
                // picked.
                if (!front[i] || !front[i + 1])
                    continue;
                const float d = distanceToSegment(mouse, points[i], points[i + 1]);
                if (d < bestDistance)
                {
                    bestDistance = d;
                    best = axisHandle(axis);
                }
            }
        }
        if (best != Handle::None)
            return best;
        // One handle length to the camera's right gives the radius in pixels, measured in the same
        // way as in `drawRotate`.
        const ImVec2 edge = projectOr(origin + frame.cameraRight * l, centre);
        const float radius = screenDistance(edge, centre) * SCREEN_RING_FACTOR;
        if (std::fabs(screenDistance(mouse, centre) - radius) < PICK_DISTANCE)
            return Handle::ScreenRing;
        return Handle::None;
    }

    // Tested first, because the centre box would otherwise compete with axes that start close to
    // it.
    if (operation == SCALE && screenDistance(mouse, centre) < CENTRE_BOX + 2)
        return Handle::Centre;
    Handle best = Handle::None;
    float bestDistance = PICK_DISTANCE;
    for (int axis = 0; axis < 3; ++axis)
    {
        if (!axisUsable(origin, axis))
            continue;
        ImVec2 start, end;
        if (!project(origin + state.axes[axis] * (l * AXIS_START), start) ||
            !project(origin + state.axes[axis] * l, end))
            continue;
        const float d = distanceToSegment(mouse, start, end);
        if (d < bestDistance)
        {
            bestDistance = d;
            best = axisHandle(axis);
        }
    }
    if (best != Handle::None || operation != TRANSLATE)
        return best;
    // Plane squares may overlap on screen: the one seen most squarely wins.
    float bestFacing = 0;
    for (int axis = 0; axis < 3; ++axis)
    {
        if (!planeUsable(origin, axis))
            continue;
        ImVec2 quad[4];
        bool visible = false;
        planeQuad(origin, axis, quad, visible);
        const float facing = std::fabs(Math::dot(viewDirectionAt(origin), state.axes[axis]));
        if (visible && insideQuad(mouse, quad) && facing > bestFacing)
        {
            bestFacing = facing;
            best = planeHandle(axis);
        }
    }
    return best;
}

// The plane the pointer slides on while an axis is dragged: through the axis, as square to the view as it can be.
Vec3 axisDragNormal(const Vec3& origin, const Vec3& axis)
{
    const Vec3 view = viewDirectionAt(origin);
    // Removes the part of the view direction that lies along the axis, so the normal is square to
    // the axis. For axis (1, 0, 0) and view (0.6, 0, -0.8), (0, 0, -0.8) remains. Looking straight
    // along the axis would leave nothing, a case that `axisUsable` keeps from being picked.
    const Vec3 across = view - axis * Math::dot(view, axis);
    return Math::normalized(across);
}

// Rounds to the nearest multiple of the step: 7.4 with step 5 is 1.48 steps, which gives 5. A step
// of zero or less turns snapping off.
float snapValue(float value, float step)
{
    if (step <= 0)
        return value;
    return std::round(value / step) * step;
}

// Records the model, the pointer and a drag plane, against which later frames are measured. A ring
// turns in its own plane, the view ring in one facing the camera, a square slides in its plane,
// and an axis uses the plane from `axisDragNormal`. The centre box needs no plane, as it uses only
// the mouse's x.
void beginDrag(OPERATION operation, const Mat4& model, const Vec3& origin)
{
    state.active = state.hovered;
    state.startModel = model;
    state.planeOrigin = origin;
    state.ringAngle = 0;
    state.startMouseX = ImGui::GetIO().MousePos.x;
    const int axis = handleAxis(state.active);
    if (operation == ROTATE)
        state.planeNormal = state.active == Handle::ScreenRing ? -viewDirectionAt(origin) : state.axes[axis];
    else if (state.active >= Handle::PlaneX && state.active <= Handle::PlaneZ)
        state.planeNormal = state.axes[axis];
    else if (axis >= 0)
        state.planeNormal = axisDragNormal(origin, state.axes[axis]);
    // Without a hit there is nothing to measure from, so the drag is dropped before `usingHandle`
    // is set.
    if (state.active != Handle::Centre && !pointerOnPlane(state.planeOrigin, state.planeNormal, state.startHit))
    {
        state.active = Handle::None;
        return;
    }
    state.lastRingVector = Math::normalized(state.startHit - origin);
    state.usingHandle = true;
}

// The model while the handle is dragged, from the model at the press.
Mat4 dragModel(OPERATION operation, const float* snap)
{
    // Starting from the model at the press, not from last frame's result, keeps rounding and
    // snapping from piling up.
    Mat4 model = state.startModel;
    const int axis = handleAxis(state.active);
    Vec3 hit = state.startHit;
    // A ray that misses the plane is read as if the pointer were back at the press point.
    if (state.active != Handle::Centre && !pointerOnPlane(state.planeOrigin, state.planeNormal, hit))
        hit = state.startHit;

    if (operation == TRANSLATE)
    {
        Vec3 delta = hit - state.startHit;
        // The hit may wander sideways in the drag plane; only its movement along the axis counts.
        if (state.active >= Handle::AxisX && state.active <= Handle::AxisZ)
            delta = state.axes[axis] * Math::dot(delta, state.axes[axis]);
        // Steps are counted along the handles' own axes: the model's in local mode, the world's in world mode.
        Vec3 snapped;
        // Each component is snapped on its own: a move of (7.4, 0, 2) with steps of 5 becomes (5,
        // 0, 0). When snapping is on, `snap` must hold three values here.
        for (int i = 0; i < 3; ++i)
            snapped = snapped + state.axes[i] * snapValue(Math::dot(delta, state.axes[i]), snap ? snap[i] : 0);
        model.setColumn(3, state.startModel.column(3) + snapped);
        return model;
    }
    if (operation == ROTATE)
    {
        const Vec3 now = Math::normalized(hit - state.planeOrigin);
        // The signed angle since the last frame, taken from the sine and cosine parts. From (1, 0,
        // 0) to (0, 1, 0) about +z the parts are 1 and 0, so it is +90 degrees. Adding up these
        // small turns lets a drag pass a full circle, which a single angle from the press could
        // not show.
        const float turn = std::atan2(Math::dot(Math::cross(state.lastRingVector, now), state.planeNormal),
                                      Math::dot(state.lastRingVector, now));
        state.ringAngle += turn;
        state.lastRingVector = now;
        // Snaps the total and leaves `ringAngle` as it is, so slow movements still add up to a
        // step. A turn of 50 degrees with a step of 15 gives 45.
        const float degrees = snapValue(state.ringAngle * 180.0f / IM_PI, snap ? snap[0] : 0);
        const Mat4 turnMatrix = Math::rotation(state.planeNormal, degrees * IM_PI / 180.0f);
        Mat4 linear = state.startModel;
        // The translation is taken out before turning and put back afterwards; otherwise the
        // object would circle the world's origin instead of turning on the spot.
        linear.setColumn(3, Vec3(0, 0, 0));
        model = turnMatrix * linear;
        model.setColumn(3, state.startModel.column(3));
        return model;
    }
    // Scale: always along the model's own axes.
    Vec3 factors(1, 1, 1);
    if (state.active == Handle::Centre)
    {
        // 100 pixels to the right double the size and 50 to the left halve it.
        const float factor = 1 + (ImGui::GetIO().MousePos.x - state.startMouseX) / 100.0f;
        factors = Vec3(factor, factor, factor);
    }
    else if (axis >= 0)
    {
        // The factor is the ratio of the distances from the origin along the axis: pressed at 2
        // and now at 3 gives 1.5. A press almost on the origin would divide by zero, so the factor
        // is then 1.
        const float before = Math::dot(state.startHit - state.planeOrigin, state.axes[axis]);
        const float after = Math::dot(hit - state.planeOrigin, state.axes[axis]);
        const float factor = std::fabs(before) > 1e-6f ? after / before : 1.0f;
        factors = Vec3(axis == 0 ? factor : 1, axis == 1 ? factor : 1, axis == 2 ? factor : 1);
    }
    for (int i = 0; i < 3; ++i)
    {
        // With a step of 0.25, a factor of 1.4 is 5.6 steps and becomes 1.5.
        float factor = snapValue(factors[i], snap ? snap[i] : 0);
        // A scale of zero or less would fold the object into itself.
        factor = std::max(factor, 0.001f);
        // Scaling a column stretches the object along its own axis, whatever its rotation.
        model.setColumn(i, state.startModel.column(i) * factor);
    }
    return model;
}

// `at` is the top left corner of the text. The backing box is added first so that the text lies on
// it.
void drawLabel(const ImVec2& at, const char* text)
{
    ImDrawList* list = drawList();
    const ImVec2 size = ImGui::CalcTextSize(text);
    list->AddRectFilled(ImVec2(at.x - 3, at.y - 2), ImVec2(at.x + size.x + 3, at.y + size.y + 2), TEXT_BACK, 3);
    list->AddText(at, WHITE, text);
}

// Squares are added first so that the axes and the centre dot lie over them.
void drawTranslate(const Vec3& origin, const ImVec2& centre)
{
    ImDrawList* list = drawList();
    const float l = state.handleLength;
    for (int axis = 0; axis < 3; ++axis)
    {
        if (!planeUsable(origin, axis))
            continue;
        ImVec2 quad[4];
        bool visible = false;
        planeQuad(origin, axis, quad, visible);
        if (!visible)
            continue;
        const bool lit = isShown(planeHandle(axis));
        list->AddQuadFilled(quad[0], quad[1], quad[2], quad[3], lit ? HIGHLIGHT_FILL : PLANE_COLOURS[axis]);
        list->AddQuad(quad[0], quad[1], quad[2], quad[3], lit ? HIGHLIGHT : AXIS_COLOURS[axis], 1.5f);
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        if (!axisUsable(origin, axis))
            continue;
        ImVec2 start, end, base;
        if (!project(origin + state.axes[axis] * (l * AXIS_START), start) ||
            !project(origin + state.axes[axis] * l, end) || !project(origin + state.axes[axis] * (l * 0.8f), base))
            continue;
        const ImU32 colour = axisColour(axisHandle(axis), axis);
        list->AddLine(start, base, colour, AXIS_THICKNESS);
        // The arrow head: a triangle across the axis on screen.
        const float dx = end.x - base.x, dy = end.y - base.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        // The half width of the arrow head: a head 20 pixels long reaches 9 to each side, and a
        // foreshortened one keeps at least 4.
        const float width = std::max(length * 0.45f, 4.0f);
        // (-dy, dx) is square to (dx, dy); an arrow of no length has no direction to divide out.
        const ImVec2 across = length > 0 ? ImVec2(-dy / length * width, dx / length * width) : ImVec2(0, 0);
        list->AddTriangleFilled(end, ImVec2(base.x + across.x, base.y + across.y),
                                ImVec2(base.x - across.x, base.y - across.y), colour);
    }
    list->AddCircleFilled(centre, 4.0f, WHITE);
    // A thin line shows the way from the position at the press to the present one.
    if (state.usingHandle)
    {
        ImVec2 from;
        if (project(state.startModel.column(3), from))
            list->AddLine(from, centre, IM_COL32(255, 255, 255, 120), 1.5f);
    }
}

void drawRotate(const Vec3& origin, const ImVec2& centre)
{
    ImDrawList* list = drawList();
    // Should this point not project, the radius becomes 0 and the circles shrink to the centre.
    const ImVec2 edge = projectOr(origin + frame.cameraRight * state.handleLength, centre);
    const float radius = screenDistance(edge, centre);
    // The silhouette of the sphere the rings lie on, and the view ring around it.
    list->AddCircle(centre, radius, IM_COL32(255, 255, 255, 40), RING_SEGMENTS, 1.0f);
    list->AddCircle(centre, radius * SCREEN_RING_FACTOR, isShown(Handle::ScreenRing) ? HIGHLIGHT : WHITE, RING_SEGMENTS,
                    2.0f);
    for (int axis = 0; axis < 3; ++axis)
    {
        ImVec2 points[RING_SEGMENTS + 1];
        bool front[RING_SEGMENTS + 1];
        ringPoints(origin, axis, points, front);
        const ImU32 colour = axisColour(axisHandle(axis), axis);
        for (int i = 0; i < RING_SEGMENTS; ++i)
            if (front[i] && front[i + 1])
                list->AddLine(points[i], points[i + 1], colour, RING_THICKNESS);
    }
    if (state.usingHandle && std::fabs(state.ringAngle) > 1e-4f)
    {
        // The swept angle as a fan from the press to the pointer.
        const Vec3 startVector = Math::normalized(state.startHit - state.planeOrigin);
        // In world units, so that the fan's rim reaches the ring being dragged.
        const float sweepRadius =
            state.active == Handle::ScreenRing ? state.handleLength * SCREEN_RING_FACTOR : state.handleLength;
        // Keeps the fan about as finely divided as the rings: a quarter turn takes around 16 of
        // the 64 segments, and a tiny one still gets 2.
        const int steps = std::max(2, int(std::fabs(state.ringAngle) / (2 * IM_PI) * RING_SEGMENTS));
        ImVec2 previous = centre;
        for (int i = 0; i <= steps; ++i)
        {
            // Each step turns the press direction by its share of the whole angle, so the sign of
            // the angle decides which way the fan opens.
            const Mat4 turn = Math::rotation(state.planeNormal, state.ringAngle * float(i) / float(steps));
            const ImVec2 point = projectOr(origin + turn.transformDirection(startVector) * sweepRadius, centre);
            // The first point has no predecessor and only starts the rim.
            if (i > 0)
                list->AddTriangleFilled(centre, previous, point, HIGHLIGHT_FILL);
            previous = point;
        }
        char text[32];
        // The number is the pointer's own turn in degrees, before snapping.
        std::snprintf(text, sizeof(text), "%.1f", double(state.ringAngle * 180.0f / IM_PI));
        drawLabel(ImVec2(centre.x + radius * 0.9f, centre.y - radius * 0.9f), text);
    }
}

void drawScale(const Vec3& origin, const ImVec2& centre, const Mat4& model)
{
    ImDrawList* list = drawList();
    const float l = state.handleLength;
    for (int axis = 0; axis < 3; ++axis)
    {
        if (!axisUsable(origin, axis))
            continue;
        ImVec2 start, end;
        if (!project(origin + state.axes[axis] * (l * AXIS_START), start) ||
            !project(origin + state.axes[axis] * l, end))
            continue;
        const ImU32 colour = axisColour(axisHandle(axis), axis);
        list->AddLine(start, end, colour, AXIS_THICKNESS);
        list->AddRectFilled(ImVec2(end.x - SCALE_BOX, end.y - SCALE_BOX), ImVec2(end.x + SCALE_BOX, end.y + SCALE_BOX),
                            colour);
    }
    const ImU32 centreColour = isShown(Handle::Centre) ? HIGHLIGHT : WHITE;
    list->AddRectFilled(ImVec2(centre.x - CENTRE_BOX, centre.y - CENTRE_BOX),
                        ImVec2(centre.x + CENTRE_BOX, centre.y + CENTRE_BOX), centreColour);
    if (state.usingHandle)
    {
        char text[64];
        // Column lengths are the scales, so this is the change since the press: from 2 to 3 reads
        // 1.50. The lower limit keeps a flattened start model from dividing by zero.
        const float x = Math::length(model.column(0)) / std::max(Math::length(state.startModel.column(0)), 1e-6f);
        const float y = Math::length(model.column(1)) / std::max(Math::length(state.startModel.column(1)), 1e-6f);
        const float z = Math::length(model.column(2)) / std::max(Math::length(state.startModel.column(2)), 1e-6f);
        std::snprintf(text, sizeof(text), "X %.2f  Y %.2f  Z %.2f", double(x), double(y), double(z));
        drawLabel(ImVec2(centre.x + 12, centre.y + 12), text);
    }
}

void drawBounds(const Mat4& model, const float* bounds)
{
    ImDrawList* list = drawList();
    Vec3 corners[8];
    for (int i = 0; i < 8; ++i)
    {
        // The bounds hold the minimum x, y, z and then the maximum x, y, z. The three bits of the
        // index choose between them: corner 5 has the maximum x, the minimum y and the maximum z.
        const Vec3 local(bounds[(i & 1) ? 3 : 0], bounds[(i & 2) ? 4 : 1], bounds[(i & 4) ? 5 : 2]);
        const Math::Vec4 world = model.transform(local, 1);
        corners[i] = Vec3(world.x, world.y, world.z);
    }
    for (int i = 0; i < 8; ++i)
        for (int bit = 1; bit < 8; bit <<= 1)
        {
            // Two corners share an edge when their indices differ in one bit. Going only from a
            // clear bit to a set one draws each edge once.
            if (i & bit)
                continue;
            ImVec2 a, b;
            if (project(corners[i], a) && project(corners[i | bit], b))
                list->AddLine(a, b, IM_COL32(255, 255, 255, 110), 1.0f);
        }
}
}

Context& context()
{
    return state;
}

ImDrawList* drawList()
{
    return state.drawList ? state.drawList : ImGui::GetForegroundDrawList();
}

// Left and top edges belong to the rectangle, right and bottom ones do not. One with no width or
// height contains nothing, so the view cube's initial rectangle never blocks the handles.
bool insideRect(const ImVec2& point, const ImVec4& rect)
{
    return point.x >= rect.x && point.y >= rect.y && point.x < rect.x + rect.z && point.y < rect.y + rect.w;
}

// Looks at which side of each edge the point lies on. Inside a convex quad the sides agree, and
// the direction of the corners only decides which sign they share. A point exactly on an edge's
// line gives no sign and does not rule itself out.
bool insideQuad(const ImVec2& p, const ImVec2 (&quad)[4])
{
    int sign = 0;
    for (int i = 0; i < 4; ++i)
    {
        const ImVec2& a = quad[i];
        const ImVec2& b = quad[(i + 1) % 4];
        const float side = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        const int s = side > 0 ? 1 : side < 0 ? -1 : 0;
        if (s == 0)
            continue;
        if (sign == 0)
            sign = s;
        else if (s != sign)
            return false;
    }
    return true;
}

bool pointerAvailable()
{
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    if (state.clipSet && !insideRect(mouse, state.clip))
        return false;
    if (!insideRect(mouse, state.rect))
        return false;
    // Without a host window, which BeginFrame sets, there is nothing to compare the hover with.
    if (!state.host)
        return true;
    // A window or popup over the scene view takes the pointer.
    const ImGuiWindow* hovered = GImGui->HoveredWindow;
    return hovered && hovered->RootWindow == state.host->RootWindow;
}

// Call it inside the window that shows the scene, after the rectangles are set. It lays a
// transparent child window over the gizmo's rectangle and keeps the child's draw list for later
// drawing.
void BeginFrame()
{
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Border, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);

    ImGuiWindow* window = ImGui::GetCurrentWindow();
    state.host = window;
    // A child window is clipped by its parent's rectangle, so that one is exchanged before the
    // child begins and put back after it ends.
    const ImRect keptClip = window->ClipRect;
    ImGui::SetCursorScreenPos(ImVec2(state.rect.x, state.rect.y));
    if (state.clipSet)
        window->ClipRect = ImRect(state.clip.x, state.clip.y, state.clip.x + state.clip.z, state.clip.y + state.clip.w);
    // Taking no input, the child lets the hover through to the window below, which
    // `pointerAvailable` then compares with the host.
    ImGui::BeginChild("gizmo", ImVec2(state.rect.z, state.rect.w), false,
                      ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
                          ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoSavedSettings |
                          ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoBringToFrontOnFocus);
    // Must be fetched between BeginChild and EndChild, while the child is the current window.
    state.drawList = ImGui::GetWindowDrawList();
    ImGui::EndChild();
    // The scene window's own widgets after the gizmo keep their clipping.
    window->ClipRect = keptClip;

    ImGui::PopStyleVar();
    ImGui::PopStyleColor(2);
}

// At least one pixel each way, because `pointerRay` divides by the width and the height.
void SetRect(float x, float y, float width, float height)
{
    state.rect = ImVec4(x, y, std::max(width, 1.0f), std::max(height, 1.0f));
}

// Stays in force on later frames. It limits both the drawing and where the pointer may pick a
// handle; with no width or height nothing can be picked.
void SetClipRect(float x, float y, float width, float height)
{
    state.clip = ImVec4(x, y, width, height);
    state.clipSet = true;
}

// Disabling ends a running drag at once; the caller's matrix keeps the last value written to it.
void Enable(bool enable)
{
    state.enabled = enable;
    if (!enable)
    {
        state.usingHandle = false;
        state.active = Handle::None;
        state.hovered = Handle::None;
    }
}

// Hover is the result of the latest Manipulate call, so a question asked earlier in a frame gets
// the previous frame's answer.
bool IsOver()
{
    return state.enabled && (state.hovered != Handle::None || state.usingHandle);
}

bool IsUsing()
{
    return state.usingHandle;
}

bool IsOverViewCube()
{
    return state.overViewCube;
}

// Runs one frame of the gizmo for a matrix of 16 column-major floats. The matrix is written only
// while a handle is dragged, and the result is true only if that changed it. `deltaMatrix`, `snap`
// and `localBounds` may each be null.
bool Manipulate(const float* view, const float* projection, OPERATION operation, MODE mode, float* matrix,
                float* deltaMatrix, const float* snap, const float* localBounds)
{
    const Mat4 viewMatrix = Mat4::from(view);
    const Mat4 projectionMatrix = Mat4::from(projection);
    const Mat4 model = Mat4::from(matrix);
    frame.view = viewMatrix;
    frame.viewProjection = projectionMatrix * viewMatrix;
    frame.inverseViewProjection = Math::inverse(frame.viewProjection);
    const Mat4 cameraMatrix = Math::inverse(viewMatrix);
    // The inverse view matrix places the camera in the world, so its last column is the camera's
    // position and its first the direction to the right.
    frame.cameraPosition = cameraMatrix.column(3);
    frame.cameraRight = Math::normalized(cameraMatrix.column(0));
    // Starts as the identity, so a caller can apply the delta on frames without a change too.
    if (deltaMatrix)
        std::copy(Mat4().m, Mat4().m + 16, deltaMatrix);

    if (!state.enabled)
        return false;
    // A tool change in the middle of a drag ends the drag.
    if (state.usingHandle && state.operation != int(operation))
    {
        state.usingHandle = false;
        state.active = Handle::None;
    }
    state.operation = int(operation);

    const Vec3 origin = model.column(3);
    ImVec2 centre;
    const bool originVisible = std::isfinite(origin.x) && std::fabs(origin.x) < 1e30f && project(origin, centre);
    // With its origin behind the camera the gizmo is not drawn, and a running drag stops.
    if (!originVisible)
    {
        state.hovered = Handle::None;
        state.usingHandle = false;
        return false;
    }

    // Handles keep one size on screen: a share of the view's height.
    const float pixels = std::clamp(state.rect.w * 0.14f, 50.0f, 160.0f);
    ImVec2 unitEdge;
    // Pixels covered by one world unit at the origin's depth. In a view 600 pixels high the
    // handles take 84; if a unit covers 42, the handle length is 2.
    const float perUnit = project(origin + frame.cameraRight, unitEdge) ? screenDistance(unitEdge, centre) : 0.0f;
    if (!state.usingHandle)
        state.handleLength = perUnit > 1e-6f ? pixels / perUnit : 1.0f;
    const bool localAxes = mode == LOCAL || operation == SCALE;
    // Length and axes stay fixed during a drag, since the press point was measured against them; a
    // turning object would otherwise drag its own axes along.
    if (!state.usingHandle)
        for (int i = 0; i < 3; ++i)
            state.axes[i] = localAxes ? Math::normalized(model.column(i))
                                      : Vec3(i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f);

    bool changed = false;
    Mat4 result = model;
    if (state.usingHandle)
    {
        if (!ImGui::IsMouseDown(ImGuiMouseButton_Left))
        {
            state.usingHandle = false;
            state.active = Handle::None;
        }
        else
        {
            result = dragModel(operation, snap);
            // Holding the mouse still yields the same matrix again and is not reported as a
            // change.
            changed = !std::equal(result.m, result.m + 16, model.m);
            if (deltaMatrix)
            {
                // The delta goes on the left: delta * old model = new model, in world space. A
                // move from x = 2 to x = 5 is a translation by 3.
                const Mat4 delta = result * Math::inverse(model);
                std::copy(delta.m, delta.m + 16, deltaMatrix);
            }
            std::copy(result.m, result.m + 16, matrix);
        }
    }
    // Not an else branch, because a drag released just above should find its hover again in the
    // same frame.
    if (!state.usingHandle)
    {
        // The view cube has precedence where it overlaps the handles.
        const bool overCube = insideRect(ImGui::GetIO().MousePos, state.cubeRect);
        state.hovered = pointerAvailable() && !overCube ? pickHandle(operation, origin, centre) : Handle::None;
        // Only the frame of the press counts, so moving onto a handle with the button already held
        // does not grab it. The matrix first changes on the next call.
        if (state.hovered != Handle::None && ImGui::IsMouseClicked(ImGuiMouseButton_Left))
            beginDrag(operation, model, origin);
    }

    // Drawn from the new matrix, so the handles do not trail the object by a frame. If the new
    // origin cannot be projected, the old centre remains.
    const Vec3 shownOrigin = result.column(3);
    ImVec2 shownCentre = centre;
    project(shownOrigin, shownCentre);
    if (localBounds)
        drawBounds(result, localBounds);
    if (operation == TRANSLATE)
        drawTranslate(shownOrigin, shownCentre);
    else if (operation == ROTATE)
        drawRotate(shownOrigin, shownCentre);
    else
        drawScale(shownOrigin, shownCentre, result);
    return changed;
}

// Takes the scales from the column lengths, which are never negative, and reads the angles from
// the columns brought to length 1. Angles are in degrees about x, y and z, in the order that the
// recomposing function expects.
void DecomposeMatrixToComponents(const float* matrix, float* translation, float* rotation, float* scale)
{
    const Mat4 m = Mat4::from(matrix);
    Vec3 columns[3];
    for (int i = 0; i < 3; ++i)
    {
        const float length = Math::length(m.column(i));
        scale[i] = length;
        // A column of no length stays zero instead of being divided by zero.
        columns[i] = length > 0 ? m.column(i) * (1.0f / length) : Vec3(0, 0, 0);
    }
    // For R = Rz * Ry * Rx: row 2 is (-sin y, cos y sin x, cos y cos x), column 0 is (cos z cos y, sin z cos y, ...).
    const float r20 = columns[0].z, r21 = columns[1].z, r22 = columns[2].z;
    const float r00 = columns[0].x, r10 = columns[0].y;
    const float toDegrees = 180.0f / IM_PI;
    rotation[0] = std::atan2(r21, r22) * toDegrees;
    // The root is never negative, which keeps the y angle between -90 and 90 degrees.
    rotation[1] = std::atan2(-r20, std::sqrt(r21 * r21 + r22 * r22)) * toDegrees;
    rotation[2] = std::atan2(r10, r00) * toDegrees;
    translation[0] = m.m[12];
    translation[1] = m.m[13];
    translation[2] = m.m[14];
}

void RecomposeMatrixFromComponents(const float* translation, const float* rotation, const float* scale, float* matrix)
{
    const float toRadians = IM_PI / 180.0f;
    const Mat4 rx = Math::rotation(Vec3(1, 0, 0), rotation[0] * toRadians);
    const Mat4 ry = Math::rotation(Vec3(0, 1, 0), rotation[1] * toRadians);
    const Mat4 rz = Math::rotation(Vec3(0, 0, 1), rotation[2] * toRadians);
    // Turns about x first, then y, then z. The decomposition assumes this order; changing one
    // means changing the other.
    Mat4 m = rz * ry * rx;
    // Scaling the columns after the rotation stretches along the object's own axes: with 90
    // degrees about z and an x scale of 2, column 0 becomes (0, 2, 0).
    for (int i = 0; i < 3; ++i)
        m.setColumn(i, m.column(i) * scale[i]);
    m.setColumn(3, Vec3(translation[0], translation[1], translation[2]));
    std::copy(m.m, m.m + 16, matrix);
}
}

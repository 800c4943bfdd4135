/*
 * Drives the ImGuizmo handles and the view cube with a simulated mouse and checks the matrices
 * they change. GizmoScene runs whole ImGui frames: each sets the pointer, draws the gizmo and lets
 * it edit the model or view matrix in place. Tests choose world points, project them to pixels
 * with the scene's own camera, and drag or click there over several frames, because hovering,
 * pressing, moving and releasing each need a frame. Small vector and matrix helpers work out the
 * expected results independently of the library. The enabled state belongs to the library and not
 * to a scene, so each scene switches it on when it is created.
 */
#include "Libraries/Docking/HeadlessImGui.h"
#include "Libraries/Gizmo/ImGuizmo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace
{
using Matrix = std::array<float, 16>; // column-major

const float WIDTH = 800.0f;
const float HEIGHT = 600.0f;
const float PI = 3.14159265f;

struct V3
{
    float x, y, z;
    V3 operator+(const V3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    V3 operator-(const V3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    V3 operator*(float f) const { return {x * f, y * f, z * f}; }
};

float dot(const V3& a, const V3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

V3 cross(const V3& a, const V3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The vector must not be zero, because its length is the divisor.
V3 normalized(const V3& a)
{
    return a * (1.0f / std::sqrt(dot(a, a)));
}

Matrix identity()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Gives a * b, which applies b to a column vector first and a second. Element (row, column) sits
// at column * 4 + row, and the result must start at zero because the products are added to it.
Matrix multiply(const Matrix& a, const Matrix& b)
{
    Matrix r{};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            for (int k = 0; k < 4; ++k)
                r[column * 4 + row] += a[k * 4 + row] * b[column * 4 + k];
    return r;
}

// The view of a camera at `eye` looking at `target` with Y up.
Matrix lookAt(const V3& eye, const V3& target)
{
    // The camera looks along its negative Z axis, so its third axis points from the target back to
    // the eye. That direction must not be parallel to Y, or the cross product for `right` would be
    // zero.
    const V3 back = normalized(eye - target);
    const V3 right = normalized(cross(V3{0, 1, 0}, back));
    const V3 up = cross(back, right);
    // The camera's axes form the rows of the rotation, and each translation is the negated
    // distance of the eye along its axis. The tests below undo this to get the eye back from a
    // view.
    return {right.x, up.x, back.x, 0, right.y,          up.y,          back.y,          0,
            right.z, up.z, back.z, 0, -dot(right, eye), -dot(up, eye), -dot(back, eye), 1};
}

Matrix perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane)
{
    // Degrees * PI / 360 is half the angle in radians, as the tangent needs.
    const float f = 1.0f / std::tan(fovYDegrees * PI / 360.0f);
    Matrix m{};
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (farPlane + nearPlane) / (nearPlane - farPlane);
    // Puts -z into the clip w, which is positive for points in front of the camera; dividing by it
    // gives the perspective.
    m[11] = -1;
    m[14] = 2 * farPlane * nearPlane / (nearPlane - farPlane);
    return m;
}

V3 column(const Matrix& m, int c)
{
    return {m[c * 4], m[c * 4 + 1], m[c * 4 + 2]};
}

// The scene a gizmo is tested in: an 800 by 600 view, a camera up and to the right of the origin.
struct GizmoScene
{
    HeadlessImGui imgui{WIDTH, HEIGHT};
    V3 eye{5, 4, 10};
    // Computed from `eye` once, when the scene is created. A test that changes `eye` has to set
    // the view again.
    Matrix view = lookAt(eye, {0, 0, 0});
    Matrix projection = perspective(45, WIDTH / HEIGHT, 0.1f, 1000);
    Matrix model = identity();
    ImGuizmo::OPERATION operation = ImGuizmo::TRANSLATE;
    ImGuizmo::MODE mode = ImGuizmo::WORLD;
    // One step per axis; 0 leaves the motion unrounded.
    float snap[3] = {0, 0, 0};
    bool withCube = false;
    // Fetched anew on each draw and owned by ImGui. It is null when the gizmo opened no child
    // window, so readers check it first.
    ImDrawList* drawList = nullptr;

    // A test may leave the gizmo disabled, and that would carry over into the next scene.
    GizmoScene() { ImGuizmo::Enable(true); }

    // Lays a window over the whole 800 by 600 view, so that window and screen coordinates agree.
    // SetRect gives the gizmo the same area that `project` uses; if the two differed, presses
    // would miss the handles.
    void draw()
    {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(WIDTH, HEIGHT));
        ImGui::Begin("Scene", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        ImGuizmo::SetRect(0, 0, WIDTH, HEIGHT);
        ImGuizmo::SetClipRect(0, 0, WIDTH, HEIGHT);
        ImGuizmo::BeginFrame();
        ImGuizmo::Manipulate(view.data(), projection.data(), operation, mode, model.data(), nullptr, snap);
        if (withCube)
            ImGuizmo::ViewManipulate(view.data(), 10, ImVec2(WIDTH - 105, 32), ImVec2(100, 100), 0);
        // The gizmo draws into a child window of "Scene", not into the window itself, so the
        // vertices to be counted are in the first child's list.
        drawList = ImGui::FindWindowByName("Scene")->DC.ChildWindows.empty()
                       ? nullptr
                       : ImGui::FindWindowByName("Scene")->DC.ChildWindows[0]->DrawList;
        ImGui::End();
    }
    void frame(float x, float y, bool down)
    {
        // The mouse has to be set before the frame begins, because ImGui reads it in NewFrame.
        imgui.mouse(x, y, down);
        imgui.frame([this] { draw(); });
    }

    ImVec2 project(const V3& point) const
    {
        // Goes from world to clip space, divides by w and maps -1..1 to pixels, with y turned over
        // because screen y points down. The origin, which the default camera looks at, lands on
        // (400, 300).
        const Matrix vp = multiply(projection, view);
        const float cx = vp[0] * point.x + vp[4] * point.y + vp[8] * point.z + vp[12];
        const float cy = vp[1] * point.x + vp[5] * point.y + vp[9] * point.z + vp[13];
        const float cw = vp[3] * point.x + vp[7] * point.y + vp[11] * point.z + vp[15];
        return ImVec2((cx / cw * 0.5f + 0.5f) * WIDTH, (0.5f - cy / cw * 0.5f) * HEIGHT);
    }
    // World units of a handle at `origin`: handles are a fixed share of the view's height on screen.
    float handleLength(const V3& origin) const
    {
        // For a height of 600 this is 84 pixels. One unit to the camera's right covers about 61
        // pixels at the origin as the default camera sees it, so a handle is about 1.38 units
        // long. The camera's right is used because a step along it keeps its depth and is not
        // foreshortened.
        const float pixels = std::clamp(HEIGHT * 0.14f, 50.0f, 160.0f);
        const V3 right{view[0], view[4], view[8]};
        const ImVec2 a = project(origin);
        const ImVec2 b = project(origin + right);
        return pixels / std::hypot(b.x - a.x, b.y - a.y);
    }
    // Presses at the world point `from`, moves through `to` and, unless told otherwise, releases there.
    void drag(const V3& from, const V3& to, bool release = true)
    {
        const ImVec2 press = project(from);
        const ImVec2 end = project(to);
        // Two frames without a button come before the press. ImGui finds the hovered window among
        // those it already knows, so a new context needs one frame before the pointer can be over
        // anything.
        frame(press.x, press.y, false);
        frame(press.x, press.y, false);
        frame(press.x, press.y, true);
        // Four equal steps with the button held, at 1/4, 1/2, 3/4 and the end itself, so the gizmo
        // sees a moving pointer and not a single jump.
        for (int step = 1; step <= 4; ++step)
        {
            const float t = float(step) / 4;
            frame(press.x + (end.x - press.x) * t, press.y + (end.y - press.y) * t, true);
        }
        // The release happens where the last step ended and adds no motion. Leaving it out lets a
        // test look at the drag while it is still active.
        if (release)
            frame(end.x, end.y, false);
    }
    // Compares whole colours including alpha, so a blended or faded highlight would not count.
    // Without a draw list the count is 0.
    size_t verticesOfColour(ImU32 colour) const
    {
        size_t count = 0;
        if (drawList)
            for (const ImDrawVert& vertex : drawList->VtxBuffer)
                count += vertex.col == colour;
        return count;
    }
};

void expectMatrixNear(const Matrix& expected, const Matrix& actual, float tolerance)
{
    // Compares all sixteen elements. Cases with steps use a tolerance of 0 where the result has to
    // be exact.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "element " << i;
}

Matrix recompose(const V3& t, const V3& r, const V3& s)
{
    Matrix m{};
    const float tv[3] = {t.x, t.y, t.z}, rv[3] = {r.x, r.y, r.z}, sv[3] = {s.x, s.y, s.z};
    ImGuizmo::RecomposeMatrixFromComponents(tv, rv, sv, m.data());
    return m;
}
}

TEST(GizmoMatrices, recomposeAppliesScaleThenXThenYThenZAndDecomposeGivesTheComponentsBack)
{
    // Z by 90 degrees turns the model's X axis into the world's Y axis.
    const Matrix turned = recompose({1, 2, 3}, {0, 0, 90}, {2, 1, 1});
    // The model's X axis, in elements 0 to 2, has become (0, 2, 0): scaled by 2 first and then
    // turned onto Y.
    EXPECT_NEAR(0, turned[0], 1e-5f);
    EXPECT_NEAR(2, turned[1], 1e-5f);
    EXPECT_NEAR(1, turned[12], 0);
    EXPECT_NEAR(3, turned[14], 0);
    // X first, then Y: X by 90 sends the model's Y to Z, Y by 90 then sends Z to X.
    const Matrix xThenY = recompose({0, 0, 0}, {90, 90, 0}, {1, 1, 1});
    // Element 4 is the world x of the model's Y axis, which went to Z and then to X.
    EXPECT_NEAR(1, xThenY[4], 1e-5f);

    // The Y angles stay within 90 degrees either way, because beyond that a second set of angles
    // builds the same matrix and the round trip could return that one. The last case has the
    // largest finite float as its position and checks that the translation passes through
    // unchanged.
    const struct
    {
        V3 t, r, s;
    } cases[] = {{{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
                 {{1.5f, -2, 30}, {10, 20, 30}, {1, 2, 3}},
                 {{-4, 0, 0.25f}, {-45, 60, -170}, {0.5f, 0.5f, 4}},
                 {{3.4028235e38f, 3.4028235e38f, 3.4028235e38f}, {0, 0, 0}, {1, 1, 1}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.r.x);
        const Matrix m = recompose(c.t, c.r, c.s);
        float t[3], r[3], s[3];
        ImGuizmo::DecomposeMatrixToComponents(m.data(), t, r, s);
        EXPECT_FLOAT_EQ(c.t.x, t[0]);
        EXPECT_FLOAT_EQ(c.t.y, t[1]);
        EXPECT_FLOAT_EQ(c.t.z, t[2]);
        EXPECT_NEAR(c.r.x, r[0], 1e-3f);
        EXPECT_NEAR(c.r.y, r[1], 1e-3f);
        EXPECT_NEAR(c.r.z, r[2], 1e-3f);
        EXPECT_NEAR(c.s.x, s[0], 1e-5f);
        EXPECT_NEAR(c.s.y, s[1], 1e-5f);
        EXPECT_NEAR(c.s.z, s[2], 1e-5f);
    }
}

// Positive angles turn Z towards X: Z by 90 degrees becomes X. This is the same sense as the Y
// rotation in recompose.
V3 turnedAboutY(const V3& v, float degrees)
{
    const float c = std::cos(degrees * PI / 180), s = std::sin(degrees * PI / 180);
    return {c * v.x + s * v.z, v.y, -s * v.x + c * v.z};
}

Matrix withTranslation(Matrix m, const V3& t)
{
    m[12] = t.x, m[13] = t.y, m[14] = t.z;
    return m;
}

Matrix withColumn(Matrix m, int c, const V3& v)
{
    m[c * 4] = v.x, m[c * 4 + 1] = v.y, m[c * 4 + 2] = v.z;
    return m;
}

TEST(GizmoHandles, dragsMoveTurnAndScaleTheMatrixInStepsOfTheSnap)
{
    const V3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};
    const Matrix turned = recompose({0, 0, 0}, {0, 90, 0}, {1, 1, 1}); // the model's X is the world's -Z
    const float c45 = std::cos(PI / 4), s45 = std::sin(PI / 4);
    // The turn goes from 20 to 60 degrees; the 40 in between are 2.67 steps of 15 and round to 3,
    // which is 45. Both scale cases end 1.8 times as far out as they began, and 1.8 rounds to 2.
    const struct
    {
        const char* name;
        ImGuizmo::OPERATION operation;
        ImGuizmo::MODE mode;
        float snap;
        Matrix start;
        // The press in handle lengths from the origin, and the pointer's end in world units.
        V3 press;
        // Called with the press point and the handle length, which are not known before the scene
        // exists.
        std::function<V3(const V3& pressPoint, float length)> to;
        Matrix expected;
        float tolerance;
    } cases[] = {
        {"move along X", ImGuizmo::TRANSLATE, ImGuizmo::WORLD, 0, identity(), X * 0.55f,
         [&](const V3& p, float) {
             return p + V3{1.3f, 0, 0};
         },
         withTranslation(identity(), {1.3f, 0, 0}), 0.03f},
        {"move along X in steps of 0.5, off-axis motion ignored", ImGuizmo::TRANSLATE, ImGuizmo::WORLD, 0.5f,
         identity(), X * 0.55f,
         [&](const V3& p, float) {
             // 1.3 is 2.6 steps of 0.5 and rounds to 3 steps, 1.5. The 0.4 upwards has no part in
             // a drag along X.
             return p + V3{1.3f, 0.4f, 0};
         },
         withTranslation(identity(), {1.5f, 0, 0}), 0},
        {"move on the XY plane in steps of 0.5", ImGuizmo::TRANSLATE, ImGuizmo::WORLD, 0.5f, identity(),
         (X + Y) * 0.36f,
         [&](const V3& p, float) {
             // Each axis of the plane is rounded by itself: 0.7 to 0.5 and 1.2 to 1.0.
             return p + V3{0.7f, 1.2f, 0};
         },
         withTranslation(identity(), {0.5f, 1.0f, 0}), 0},
        {"turn about Y in steps of 15 degrees", ImGuizmo::ROTATE, ImGuizmo::WORLD, 15, identity(), turnedAboutY(Z, 20),
         [&](const V3&, float l) { return turnedAboutY(Z, 60) * l; },
         withColumn(withColumn(identity(), 0, {c45, 0, -s45}), 2, {s45, 0, c45}), 1e-5f},
        {"scale along X in steps of 0.5", ImGuizmo::SCALE, ImGuizmo::WORLD, 0.5f, identity(), X * 0.5f,
         [&](const V3& p, float) { return p * 1.8f; }, withColumn(identity(), 0, {2, 0, 0}), 0},
        {"move along the model's X in local space", ImGuizmo::TRANSLATE, ImGuizmo::LOCAL, 0.5f, turned, Z * -0.55f,
         [&](const V3& p, float) {
             // The turned model's X is the world's -Z, so 1.2 that way is a move along its own X,
             // rounded to 1.0.
             return p + V3{0, 0, -1.2f};
         },
         withTranslation(turned, {0, 0, -1.0f}), 1e-6f},
        {"scale along the model's X also in world space", ImGuizmo::SCALE, ImGuizmo::WORLD, 0.5f, turned, Z * -0.5f,
         [&](const V3& p, float) { return p * 1.8f; }, withColumn(turned, 0, column(turned, 0) * 2), 1e-6f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GizmoScene scene;
        scene.operation = c.operation;
        scene.mode = c.mode;
        std::fill(std::begin(scene.snap), std::end(scene.snap), c.snap);
        scene.model = c.start;
        // Measured at the world origin, which is right for these cases because none of the start
        // matrices has a translation.
        const float length = scene.handleLength({0, 0, 0});
        const V3 from = c.press * length;
        // The button stays down, so that the state in mid-drag can be checked before the release.
        scene.drag(from, c.to(from, length), false);
        EXPECT_TRUE(ImGuizmo::IsUsing()) << "the press caught the handle";
        expectMatrixNear(c.expected, scene.model, c.tolerance);
        const ImVec2 end = scene.project(c.to(from, length));
        // Released at the point where the drag ended: this must end the drag and leave the matrix
        // as it was.
        scene.frame(end.x, end.y, false);
        EXPECT_FALSE(ImGuizmo::IsUsing()) << "the release ends the drag";
        expectMatrixNear(c.expected, scene.model, c.tolerance);
    }
}

TEST(GizmoHandles, theHandleUnderThePointerIsLitAndReportedAndADisabledGizmoNeitherDrawsNorDrags)
{
    const ImU32 highlight = IM_COL32(255, 214, 48, 255);
    GizmoScene scene;
    const float length = scene.handleLength({0, 0, 0});
    // Two handle lengths out to the left and below, on the side where no positive axis or plane
    // square reaches.
    const ImVec2 away = scene.project(V3{0, 0, 0} + V3{-2, -2, 0} * length);
    scene.frame(away.x, away.y, false);
    scene.frame(away.x, away.y, false);
    EXPECT_FALSE(ImGuizmo::IsOver());
    EXPECT_EQ(0u, scene.verticesOfColour(highlight));
    const size_t drawn = scene.drawList ? scene.drawList->VtxBuffer.Size : 0;
    EXPECT_GT(drawn, 100u) << "axes, arrow heads and plane squares";

    const ImVec2 onY = scene.project(V3{0, 0.6f, 0} * length);
    scene.frame(onY.x, onY.y, false);
    scene.frame(onY.x, onY.y, false);
    EXPECT_TRUE(ImGuizmo::IsOver());
    EXPECT_GT(scene.verticesOfColour(highlight), 0u) << "the hovered axis is drawn in the highlight colour";

    scene.frame(onY.x, onY.y, true);
    EXPECT_TRUE(ImGuizmo::IsUsing());
    // Disabled while the button is down and the Y axis is held, so the drag has to end here and
    // not at a release.
    ImGuizmo::Enable(false);
    EXPECT_FALSE(ImGuizmo::IsUsing()) << "disabling drops the drag";
    const Matrix before = scene.model;
    // The button is still down and the pointer moves 40 pixels along the screen, which would
    // change the model if the drag had survived.
    scene.frame(onY.x, onY.y - 40, true);
    EXPECT_EQ(before, scene.model);
    EXPECT_FALSE(ImGuizmo::IsOver());
    EXPECT_EQ(0, scene.drawList ? scene.drawList->VtxBuffer.Size : 0);
}

TEST(GizmoHandles, aMatrixOutOfReachDrawsNothingAndAPressThatStartsAwayFromTheHandlesNeverCatchesOne)
{
    GizmoScene scene;
    const float far = 3.4028235e38f;
    // The position is the largest finite float on each axis, which the gizmo has to treat as out
    // of reach. The view cube tests use the same position to keep the handles out of the way.
    scene.model = withTranslation(identity(), {far, far, far});
    scene.frame(400, 300, false);
    scene.frame(400, 300, false);
    EXPECT_EQ(0, scene.drawList ? scene.drawList->VtxBuffer.Size : 0);
    EXPECT_FALSE(ImGuizmo::IsOver());

    scene.model = identity();
    const float length = scene.handleLength({0, 0, 0});
    const ImVec2 away = scene.project(V3{-2, -2, 0} * length);
    const ImVec2 onX = scene.project(V3{0.6f, 0, 0} * length);
    // The button goes down away from the handles and stays down as the pointer crosses the X axis.
    // Only a press that begins on a handle may catch it, so the model must stay exactly the
    // identity.
    scene.frame(away.x, away.y, false);
    scene.frame(away.x, away.y, true);
    scene.frame(onX.x, onX.y, true);
    scene.frame(onX.x + 30, onX.y, true);
    EXPECT_FALSE(ImGuizmo::IsUsing());
    EXPECT_EQ(identity(), scene.model);
}

namespace
{
// Where the view cube draws the centre of a face: its square is at (695, 32), 100 pixels wide, and it is seen as
// the view turns it from 3 units away.
ImVec2 cubeFaceCentre(const Matrix& view, const V3& normal)
{
    // The cube has sides of 1 about its centre, so a face's centre is half a normal away.
    const V3 n = normal * 0.5f;
    // The view's translation is left out: the cube turns with the camera but does not move with
    // it.
    const float x = view[0] * n.x + view[4] * n.y + view[8] * n.z;
    const float y = view[1] * n.x + view[5] * n.y + view[9] * n.z;
    const float z = view[2] * n.x + view[6] * n.y + view[10] * n.z;
    // This is 142.5. Dividing by the distance 3 - z makes near faces larger: at z = 0 one unit
    // covers 47.5 pixels.
    const float scale = 100 * 0.95f * 3 * 0.5f;
    // The centre of the square: 695 + 50 and 32 + 50.
    return ImVec2(745 + x / (3 - z) * scale, 82 - y / (3 - z) * scale);
}
}

TEST(GizmoViewCube, aClickOnAFaceLooksFromThatSideAtThePointInFrontOfTheCamera)
{
    const struct
    {
        V3 normal;
    } cases[] = {{{0, 0, 1}}, {{1, 0, 0}}, {{0, 1, 0}}};
    for (const auto& c : cases)
    {
        // Labels the cases by number: 1 for the X face, 2 for Y and 3 for Z.
        SCOPED_TRACE(c.normal.x + 2 * c.normal.y + 3 * c.normal.z);
        GizmoScene scene;
        scene.withCube = true;
        // Seen from here the three faces are wide enough that a pixel's rounding stays inside their centres.
        scene.eye = {8, 6, 8};
        scene.view = lookAt(scene.eye, {0, 0, 0});
        scene.model = withTranslation(identity(), {3.4028235e38f, 3.4028235e38f, 3.4028235e38f});
        const V3 forward = normalized(V3{-8, -6, -8});
        // The view cube is drawn with a distance of 10, so the pivot lies 10 units ahead of the
        // eye. The eye is about 12.8 from the origin, so the pivot is near (1.75, 1.31, 1.75) and
        // not the origin; a turn about the origin would fail the eye checks below.
        const V3 pivot = scene.eye + forward * 10;
        const ImVec2 at = cubeFaceCentre(scene.view, c.normal);
        scene.frame(at.x, at.y, false);
        scene.frame(at.x, at.y, false);
        EXPECT_TRUE(ImGuizmo::IsOverViewCube());
        // Press and release at the same pixel make a click; a pointer that moved in between would
        // orbit the view.
        scene.frame(at.x, at.y, true);
        scene.frame(at.x, at.y, false);

        // The new camera: its back axis is the face's normal, and it stands 10 units out along it from the pivot.
        const V3 back{scene.view[2], scene.view[6], scene.view[10]};
        EXPECT_NEAR(1, dot(back, c.normal), 1e-4f);
        const V3 right{scene.view[0], scene.view[4], scene.view[8]};
        const V3 up{scene.view[1], scene.view[5], scene.view[9]};
        const V3 translation{scene.view[12], scene.view[13], scene.view[14]};
        // The view's translation is the eye measured along the camera's axes and negated, so
        // adding up the axes times the negated parts gives the eye in the world.
        const V3 eye = (right * -translation.x) + (up * -translation.y) + (back * -translation.z);
        const V3 expectedEye = pivot + c.normal * 10;
        EXPECT_NEAR(expectedEye.x, eye.x, 1e-3f);
        EXPECT_NEAR(expectedEye.y, eye.y, 1e-3f);
        EXPECT_NEAR(expectedEye.z, eye.z, 1e-3f);
    }
}

TEST(GizmoViewCube, aDragOnTheCubeOrbitsAroundThePivotAndThePointerOutsideIsNotOverIt)
{
    GizmoScene scene;
    scene.withCube = true;
    scene.model = withTranslation(identity(), {3.4028235e38f, 3.4028235e38f, 3.4028235e38f});
    scene.frame(100, 500, false);
    EXPECT_FALSE(ImGuizmo::IsOverViewCube());
    const V3 pivot = scene.eye + normalized(V3{-5, -4, -10}) * 10;
    const Matrix before = scene.view;
    // The pointer rests on the centre of the cube's square before the press, then moves 40 pixels
    // right in steps of 5.
    scene.frame(745, 82, false);
    scene.frame(745, 82, true);
    for (int x = 750; x <= 785; x += 5)
        scene.frame(float(x), 82, true);
    scene.frame(785, 82, false);
    EXPECT_NE(before, scene.view);
    // The camera stays 10 units from the pivot.
    const V3 right{scene.view[0], scene.view[4], scene.view[8]};
    const V3 up{scene.view[1], scene.view[5], scene.view[9]};
    const V3 back{scene.view[2], scene.view[6], scene.view[10]};
    const V3 t{scene.view[12], scene.view[13], scene.view[14]};
    const V3 eye = (right * -t.x) + (up * -t.y) + (back * -t.z);
    EXPECT_NEAR(10, std::sqrt(dot(eye - pivot, eye - pivot)), 1e-3f);
}

namespace
{
// Where the view cube draws a point of its surface (the cube of side 1 about its centre), as `cubeFaceCentre`.
ImVec2 cubePoint(const Matrix& view, const V3& p)
{
    const float x = view[0] * p.x + view[4] * p.y + view[8] * p.z;
    const float y = view[1] * p.x + view[5] * p.y + view[9] * p.z;
    const float z = view[2] * p.x + view[6] * p.y + view[10] * p.z;
    const float scale = 100 * 0.95f * 3 * 0.5f;
    return ImVec2(745 + x / (3 - z) * scale, 82 - y / (3 - z) * scale);
}

// The rotation by `degrees` about the unit `axis` (right-handed).
Matrix rotation(const V3& axis, float degrees)
{
    // Rodrigues' formula written out column by column. The axis must have length 1, or the result
    // would not be a pure rotation.
    const float a = degrees * PI / 180, c = std::cos(a), s = std::sin(a), t = 1 - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    return {t * x * x + c,     t * x * y + s * z, t * x * z - s * y, 0, t * x * y - s * z, t * y * y + c,
            t * y * z + s * x, 0,                 t * x * z + s * y, t * y * z - s * x, t * z * z + c, 0,
            0,                 0,                 0,                 1};
}

// Presses at the screen point `from`, moves in four steps to `to` and releases there.
void screenDrag(GizmoScene& scene, const ImVec2& from, const ImVec2& to)
{
    // The same course of frames as GizmoScene::drag, but in pixels, for handles such as the screen
    // ring whose place is known on the screen and not in the world.
    scene.frame(from.x, from.y, false);
    scene.frame(from.x, from.y, false);
    scene.frame(from.x, from.y, true);
    for (int step = 1; step <= 4; ++step)
    {
        const float t = float(step) / 4;
        scene.frame(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, true);
    }
    scene.frame(to.x, to.y, false);
}
}

TEST(GizmoHandles, localRingsTurnAboutTheModelsOwnAxis)
{
    // The model turned 30 degrees about Y: its X axis is no world axis, so only a local ring turns about it.
    GizmoScene scene;
    scene.operation = ImGuizmo::ROTATE;
    scene.mode = ImGuizmo::LOCAL;
    // From 20 to 60 degrees on the ring are 40 degrees, which steps of 15 round to 45.
    std::fill(std::begin(scene.snap), std::end(scene.snap), 15.0f);
    scene.model = recompose({0, 0, 0}, {0, 30, 0}, {1, 1, 1});
    const V3 modelY = column(scene.model, 1), modelZ = column(scene.model, 2);
    const float length = scene.handleLength({0, 0, 0});
    // The ring about the model's X passes through its Y and Z axes; from 20 to 60 degrees on it, front side.
    const auto onRing = [&](float degrees) {
        // Goes round the circle spanned by the model's Y and Z axes, from Y at 0 degrees to Z at
        // 90, which is the positive sense about X.
        const float a = degrees * PI / 180;
        return (modelY * std::cos(a) + modelZ * std::sin(a)) * length;
    };
    scene.drag(onRing(20), onRing(60));
    // 40 degrees about the model's X, snapped to 45: the X turn comes before the Y turn.
    expectMatrixNear(recompose({0, 0, 0}, {45, 30, 0}, {1, 1, 1}), scene.model, 1e-5f);
}

TEST(GizmoHandles, theScreenRingTurnsAboutTheViewAndTheCentreBoxScalesEveryAxis)
{
    const ImU32 highlight = IM_COL32(255, 214, 48, 255);
    {
        GizmoScene scene;
        scene.operation = ImGuizmo::ROTATE;
        std::fill(std::begin(scene.snap), std::end(scene.snap), 15.0f);
        // The camera looks at the origin, so this is the middle of the view. The edge point lies
        // 84 pixels to the right, which puts the screen ring at 84 * 1.2 = 100.8 pixels.
        const ImVec2 centre = scene.project({0, 0, 0});
        const V3 right{scene.view[0], scene.view[4], scene.view[8]};
        const ImVec2 edge = scene.project(right * scene.handleLength({0, 0, 0}));
        // The screen ring lies 1.2 times as far out as the rings' sphere.
        const float radius = std::hypot(edge.x - centre.x, edge.y - centre.y) * 1.2f;
        const auto onRing = [&](float degrees) {
            const float a = degrees * PI / 180; // counter-clockwise on screen, whose y points down
            return ImVec2(centre.x + radius * std::cos(a), centre.y - radius * std::sin(a));
        };
        const ImVec2 press = onRing(10);
        scene.frame(press.x, press.y, false);
        scene.frame(press.x, press.y, false);
        EXPECT_TRUE(ImGuizmo::IsOver()) << "on the screen ring";
        EXPECT_GT(scene.verticesOfColour(highlight), 0u) << "the hovered screen ring is lit";
        // Seven pixels either side count; ten pixels out do not.
        const ImVec2 out(centre.x + (radius + 10) * std::cos(10 * PI / 180),
                         centre.y - (radius + 10) * std::sin(10 * PI / 180));
        scene.frame(out.x, out.y, false);
        EXPECT_FALSE(ImGuizmo::IsOver()) << "beyond the screen ring";
        const ImVec2 near(centre.x + (radius + 5) * std::cos(10 * PI / 180),
                          centre.y - (radius + 5) * std::sin(10 * PI / 180));
        scene.frame(near.x, near.y, false);
        EXPECT_TRUE(ImGuizmo::IsOver()) << "just outside the screen ring";

        // 40 degrees counter-clockwise as the camera sees it, snapped to 45: about the axis towards the camera.
        screenDrag(scene, press, onRing(50));
        // The camera looks at the origin, so the eye's own direction is the axis towards it. A
        // turn that is counter-clockwise on the screen is positive about that axis.
        expectMatrixNear(rotation(normalized(scene.eye), 45), scene.model, 1e-4f);
    }
    {
        GizmoScene scene;
        scene.operation = ImGuizmo::SCALE;
        // The turn and the uneven scale show that each axis grows in its own direction and from
        // its own size.
        scene.model = recompose({0, 0, 0}, {0, 30, 0}, {1, 2, 1});
        const Matrix start = scene.model;
        const ImVec2 centre = scene.project({0, 0, 0});
        // 50 pixels right is half as big again on every axis, however far the pointer moves up or down.
        screenDrag(scene, ImVec2(centre.x + 3, centre.y - 3), ImVec2(centre.x + 53, centre.y + 37));
        Matrix expected = start;
        // The first twelve elements are the three axis columns; the translation column after them
        // must stay as it was.
        for (int i = 0; i < 12; ++i)
            expected[i] *= 1.5f;
        expectMatrixNear(expected, scene.model, 1e-5f);
        // Dragged left past its own size, the scale stops short of zero.
        scene.model = start;
        // 150 pixels left would give 1 - 1.5 = -0.5 by the same rule, so the factor has to be held
        // at 0.001. The axes keep a direction and the model is not mirrored.
        screenDrag(scene, centre, ImVec2(centre.x - 150, centre.y));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(0.001f, std::sqrt(dot(column(scene.model, i), column(scene.model, i))) /
                                    std::sqrt(dot(column(start, i), column(start, i))),
                        1e-6f)
                << "axis " << i;
    }
}

TEST(GizmoViewCube, aClickOnAnEdgeOrACornerLooksFromBetweenItsFaces)
{
    // Each face is split into three by three cells, 1/3 wide, so the outer cells have their
    // centres 1/3 from the middle of the face.
    const float third = 1.0f / 3.0f;
    const V3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};
    const struct
    {
        const char* name;
        V3 normal, u, v; // the face and its cell axes
        float a, b;      // the cell, -1 to 1 along u and v
        // The sum of the normals of the faces that meet at the cell, brought to length 1: the X, Z
        // edge gives (0.71, 0, 0.71).
        V3 from;         // the direction the view then looks from
    } cases[] = {
        {"the X, Y, Z corner of face Z", Z, X, Y, 1, 1, normalized({1, 1, 1})},
        {"the X, -Y, Z corner of face Z", Z, X, Y, 1, -1, normalized({1, -1, 1})},
        {"the X, Z edge of face Z", Z, X, Y, 1, 0, normalized({1, 0, 1})},
        {"the X, Y edge of face X", X, Y, Z, 1, 0, normalized({1, 1, 0})},
        {"the X, Y, Z corner of face Y", Y, Z, X, 1, 1, normalized({1, 1, 1})},
        {"the Y, Z edge of face Y", Y, Z, X, 1, 0, normalized({0, 1, 1})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GizmoScene scene;
        scene.withCube = true;
        scene.eye = {8, 6, 8};
        scene.view = lookAt(scene.eye, {0, 0, 0});
        scene.model = withTranslation(identity(), {3.4028235e38f, 3.4028235e38f, 3.4028235e38f});
        const V3 pivot = scene.eye + normalized(V3{-8, -6, -8}) * 10;
        // Half the normal reaches the face, and u and v then move to the cell: the X, Y, Z corner
        // on face Z is pressed at (1/3, 1/3, 1/2).
        const ImVec2 at = cubePoint(scene.view, c.normal * 0.5f + c.u * (c.a * third) + c.v * (c.b * third));
        scene.frame(at.x, at.y, false);
        scene.frame(at.x, at.y, false);
        // The model is out of reach, so no handle is drawn that could supply the highlight colour
        // in place of the cube.
        EXPECT_GT(scene.verticesOfColour(IM_COL32(255, 214, 48, 255)), 0u) << "the hovered cell is lit";
        scene.frame(at.x, at.y, true);
        scene.frame(at.x, at.y, false);

        const V3 right{scene.view[0], scene.view[4], scene.view[8]};
        const V3 up{scene.view[1], scene.view[5], scene.view[9]};
        const V3 back{scene.view[2], scene.view[6], scene.view[10]};
        EXPECT_NEAR(1, dot(back, c.from), 1e-4f);
        // The direction alone would allow the camera to roll about it. A right axis without a y
        // part and an up axis that points upwards rule that out.
        EXPECT_NEAR(0, right.y, 1e-4f) << "the horizon stays level";
        EXPECT_GT(up.y, 0) << "and the view upright";
        const V3 t{scene.view[12], scene.view[13], scene.view[14]};
        const V3 eye = (right * -t.x) + (up * -t.y) + (back * -t.z);
        // The camera ends 10 units from the old pivot, so the click changes the direction of view
        // but not the point looked at.
        const V3 expectedEye = pivot + c.from * 10;
        EXPECT_NEAR(expectedEye.x, eye.x, 1e-3f);
        EXPECT_NEAR(expectedEye.y, eye.y, 1e-3f);
        EXPECT_NEAR(expectedEye.z, eye.z, 1e-3f);
    }
}

/*
 * Drives the editor's transform gizmo and view cube with mouse events and checks what comes of it
 * in the scene nodes, the undo history, the inspector rows and the camera. The fixture puts up one
 * selected cube and a known camera; a test then sets the tool, space and snapping on the shared
 * selection manager, works out where a handle lies in the world, projects that to a pixel and
 * presses there. Handle positions are computed and not read from the gizmo, so the helpers must
 * agree with the sizes and places at which the gizmo and the view cube are drawn. Most checks
 * compare transforms within small tolerances, and several undo and redo the drag to show that it
 * was recorded as one step.
 */
#include "SceneToolsFixture.h"

#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Inspector/ObjectEditor2.h"
#include "Editor/Inspector/PropVectorRows.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/MainWindow.h"
#include "Editor/Shell/SceneViewWindow.h"
#include "Editor/Shell/Undo.h"
#include "Engine/Services/Engine.h"
#include "Libraries/Gizmo/ImGuizmo.h"

#include <OgreCamera.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
const Ogre::Vector3 X = Ogre::Vector3::UNIT_X, Y = Ogre::Vector3::UNIT_Y, Z = Ogre::Vector3::UNIT_Z;

// A 1-unit cube at the origin, selected, seen from the front, right and above.
class TransformGizmo : public SceneToolsTest
{
protected:
    void SetUp() override
    {
        SceneToolsTest::SetUp();
        box = cube("Box", Ogre::Vector3::ZERO, 1);
        engine.updateNodeIndices();
        lookFrom({5, 4, 10}, Ogre::Vector3::ZERO);
        selectionManager->selectObject(box, false, true);
        editor.turns(2);
    }

    // World units of a handle at the point: a fixed share of the scene image's height, as the gizmo draws it.
    float handleLength(const Ogre::Vector3& origin) const
    {
        // The drawn size is 14% of the image height, held between 50 and 160 pixels: an image 600
        // high gives 84 pixels, one 300 high gives 50 instead of 42.
        const float pixels = std::clamp(sceneViewWindow->getImageHeight() * 0.14f, 50.0f, 160.0f);
        // The camera's right vector lies parallel to the image plane, so a one-unit step along it
        // shows the pixels per world unit at the origin's depth without foreshortening.
        const Ogre::Vector3 right = editorCamera->getDerivedRight();
        // Pixels divided by pixels per unit gives world units: 84 pixels where a unit covers 60
        // makes a handle 1.4 units long.
        return pixels / (screenOf(origin + right) - screenOf(origin)).length();
    }

    // Makes a full left-button drag between two world points. Both are projected before the first
    // event, so the path on screen is fixed even though the object moves under it. The pointer is
    // brought to the start before the press, so that the handle there can be the one under it.
    void drag(const Ogre::Vector3& from, const Ogre::Vector3& to)
    {
        const Ogre::Vector2 a = screenOf(from);
        const Ogre::Vector2 b = screenOf(to);
        const int x0 = int(std::lround(a.x)), y0 = int(std::lround(a.y));
        editor.hover(x0, y0);
        editor.motion(x0, y0);
        editor.press(SDL_BUTTON_LEFT, x0, y0);
        // Four even steps, the last of them exactly on the end point. Each is interpolated from
        // the unrounded ends, so rounding does not add up: from 100 to 110 the pointer goes to
        // 103, 105, 108 and 110.
        for (int step = 1; step <= 4; ++step)
            editor.motion(int(std::lround(a.x + (b.x - a.x) * step / 4)),
                          int(std::lround(a.y + (b.y - a.y) * step / 4)));
        editor.release(SDL_BUTTON_LEFT, int(std::lround(b.x)), int(std::lround(b.y)));
        editor.turns(1);
    }

    Ogre::SceneNode* box = nullptr;
};

// Positive angles carry Z towards X, so 20 degrees takes Z to about (0.34, 0, 0.94). Scaled by the
// handle length, that is a point on the ring of the Y rotation.
Ogre::Vector3 turnedAboutY(const Ogre::Vector3& v, float degrees)
{
    return Ogre::Quaternion(Ogre::Degree(degrees), Y) * v;
}
}

// Runs each row of the table as one snapped drag, then undoes and redoes it. The drags
// deliberately end between two snap steps, so an unsnapped result would miss the expected values.
TEST_F(TransformGizmo, dragsOnTheHandlesMoveTurnAndScaleInStepsAndEachIsOneUndoStep)
{
    const Ogre::Quaternion quarterTurn(Ogre::Degree(90), Y); // the cube's X is the world's -Z
    const struct
    {
        const char* name;
        TransformTool tool;
        GizmoSpace space;
        float snap;
        Ogre::Quaternion start;
        // Multiplied by the handle length at run time, because that length depends on the image
        // height and the camera.
        Ogre::Vector3 press; // in handle lengths from the cube's centre
        // Here the press point has already been turned into world units. The length is passed as
        // well for the rotation, whose end point lies on the ring and is not derived from the
        // press.
        std::function<Ogre::Vector3(const Ogre::Vector3& press, float length)> to;
        // The nearest multiple of the step: 1.3 with steps of 0.5 gives 1.5, 0.7 and 1.2 give 0.5
        // and 1, and -1.2 gives -1. In the first row the pointer also rises by 0.4, which the X
        // handle must ignore.
        Ogre::Vector3 position;
        // The rotation goes from 20 to 60 degrees on the ring, a turn of 40, which snaps to 45.
        // The other rows must keep the orientation they started with.
        Ogre::Quaternion orientation;
        // The factor is the pointer's distance from the centre at the end over that at the press:
        // 1.8 snaps to 2 and 2.4 to 2.5. It applies to the cube's own X, also where that axis
        // points along the world's -Z.
        Ogre::Vector3 scale; // world units of the cube's side
    } cases[] = {
        {"move along X, steps of 0.5",
         TransformTool::Move,
         GizmoSpace::World,
         0.5f,
         Ogre::Quaternion::IDENTITY,
         X * 0.55f,
         [](const Ogre::Vector3& p, float) { return p + Ogre::Vector3(1.3f, 0.4f, 0); },
         {1.5f, 0, 0},
         Ogre::Quaternion::IDENTITY,
         {1, 1, 1}},
        {"move on the XY plane, steps of 0.5",
         TransformTool::Move,
         GizmoSpace::World,
         0.5f,
         Ogre::Quaternion::IDENTITY,
         (X + Y) * 0.36f,
         [](const Ogre::Vector3& p, float) { return p + Ogre::Vector3(0.7f, 1.2f, 0); },
         {0.5f, 1, 0},
         Ogre::Quaternion::IDENTITY,
         {1, 1, 1}},
        {"turn about Y, steps of 15 degrees",
         TransformTool::Rotate,
         GizmoSpace::World,
         15,
         Ogre::Quaternion::IDENTITY,
         turnedAboutY(Z, 20),
         [](const Ogre::Vector3&, float l) { return turnedAboutY(Z, 60) * l; },
         {0, 0, 0},
         Ogre::Quaternion(Ogre::Degree(45), Y),
         {1, 1, 1}},
        {"scale along X, steps of 0.5",
         TransformTool::Scale,
         GizmoSpace::World,
         0.5f,
         Ogre::Quaternion::IDENTITY,
         X * 0.5f,
         [](const Ogre::Vector3& p, float) { return p * 1.8f; },
         {0, 0, 0},
         Ogre::Quaternion::IDENTITY,
         {2, 1, 1}},
        {"move along the cube's own X in local space",
         TransformTool::Move,
         GizmoSpace::Local,
         0.5f,
         quarterTurn,
         Z * -0.55f,
         [](const Ogre::Vector3& p, float) { return p + Ogre::Vector3(0, 0, -1.2f); },
         {0, 0, -1},
         quarterTurn,
         {1, 1, 1}},
        {"a turned cube moves along the world's X in world space",
         TransformTool::Move,
         GizmoSpace::World,
         0.5f,
         quarterTurn,
         X * 0.55f,
         [](const Ogre::Vector3& p, float) { return p + Ogre::Vector3(0.8f, 0, 0); },
         {1, 0, 0},
         quarterTurn,
         {1, 1, 1}},
        {"scale along the cube's own X",
         TransformTool::Scale,
         GizmoSpace::Local,
         0.5f,
         quarterTurn,
         Z * -0.5f,
         [](const Ogre::Vector3& p, float) { return p * 2.4f; },
         {0, 0, 0},
         quarterTurn,
         {2.5f, 1, 1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The previous case ends with a redo and leaves the box transformed, so the whole
        // transform is put back before the next drag.
        box->setPosition(Ogre::Vector3::ZERO);
        box->setOrientation(c.start);
        box->setScale(Ogre::Vector3(0.01f));
        selectionManager->tool = c.tool;
        selectionManager->space = c.space;
        selectionManager->snapStep = c.snap;
        selectionManager->snapEnabled = true;
        selectionManager->selectObject(box, false, true);
        editor.turns(2);
        // Counted after the selection is made, so that only what the drag itself records can
        // change the difference.
        const int steps = Undo::getStepCount();

        const float length = handleLength(Ogre::Vector3::ZERO);
        const Ogre::Vector3 from = c.press * length;
        drag(from, c.to(from, length));

        EXPECT_EQ(box->getParent(), engine.sceneManager->getRootSceneNode()) << "back under its own parent";
        expectVectorNear(c.position, box->getPosition(), 1e-3f);
        EXPECT_TRUE(box->getOrientation().equals(c.orientation, Ogre::Degree(0.05f))) << box->getOrientation();
        // The cube's mesh is 100 units a side, so a node scale of 0.01 makes one world unit; an
        // expected side of 2 is a node scale of 0.02.
        expectVectorNear(c.scale * 0.01f, box->getScale(), 1e-5f);
        EXPECT_EQ(selectionManager->getSelectedObjects(), std::vector<Ogre::SceneNode*>{box})
            << "the release of a drag selects nothing";
        EXPECT_EQ(steps + 1, Undo::getStepCount()) << "one undo step";

        editor.window->undoEdit();
        editor.turns(1);
        expectVectorNear(Ogre::Vector3::ZERO, box->getPosition(), 1e-5f);
        EXPECT_TRUE(box->getOrientation().equals(c.start, Ogre::Degree(0.01f)));
        expectVectorNear(Ogre::Vector3(0.01f), box->getScale(), 1e-6f);
        // Undo has to bring the gizmo along with the box; left at the end of the drag, it would be
        // away from the object it acts on.
        expectVectorNear(selectionManager->getSelectionCenter({box}),
                         selectionManager->gizmoRoot->_getDerivedPosition(), 1e-4f);
        editor.window->redoEdit();
        editor.turns(1);
        expectVectorNear(c.position, box->getPosition(), 1e-3f);
        expectVectorNear(selectionManager->getSelectionCenter({box}),
                         selectionManager->gizmoRoot->_getDerivedPosition(), 1e-4f);
    }
}

// With snapping off, the leftover snap step of 0.5 must have no effect: 1.3 stays 1.3 and does not
// become 1.5.
TEST_F(TransformGizmo, withoutSnappingAMoveFollowsThePointerAndTheSelectTool)
{
    selectionManager->snapStep = 0.5f;
    selectionManager->snapEnabled = false;
    const float length = handleLength(Ogre::Vector3::ZERO);
    drag(X * 0.55f * length, X * 0.55f * length + Ogre::Vector3(1.3f, 0, 0));
    // The tolerance is wide because the pointer only reaches whole pixels, so the distance dragged
    // is not exactly 1.3. Y can be checked tightly, since the X handle does not change it.
    EXPECT_NEAR(1.3f, box->getPosition().x, 0.03f);
    EXPECT_NEAR(0, box->getPosition().y, 1e-5f);

    // With the Select tool there is no gizmo: the same press picks instead of dragging.
    selectionManager->tool = TransformTool::Select;
    editor.turns(2);
    const int steps = Undo::getStepCount();
    // The second drag starts from where the first one left the box, on the spot where the X handle
    // would be.
    const Ogre::Vector3 at = box->getPosition();
    drag(at + X * 0.55f * length, at + X * 0.55f * length + Ogre::Vector3(1.3f, 0, 0));
    // Still the result of the first drag; a second move would have brought it to about 2.6.
    EXPECT_NEAR(1.3f, box->getPosition().x, 0.03f);
    EXPECT_EQ(steps, Undo::getStepCount());
}

// A click on a handle must neither add an empty step nor disturb the step recorded before it. A
// real move of the box comes first, so that there is an earlier step to check.
TEST_F(TransformGizmo, aPressAndReleaseOnAHandleWithoutAMoveLeavesTheUndoStepsAlone)
{
    selectionManager->snapStep = 0.5f;
    selectionManager->snapEnabled = true;
    const float length = handleLength(Ogre::Vector3::ZERO);
    drag(X * 0.55f * length, X * 0.55f * length + Ogre::Vector3(1.3f, 0, 0));
    // Stops the test here if the first drag did not work, as the later checks need its recorded
    // step.
    ASSERT_NEAR(1.5f, box->getPosition().x, 1e-4f);
    // Taken before the second cube is made and selected, so the later comparison covers those
    // actions as well as the click.
    const int steps = Undo::getStepCount();

    Ogre::SceneNode* other = cube("Other", {0, 0, 3}, 1);
    selectionManager->selectObject(other, false, true);
    editor.turns(2);
    // The handle length is measured at the second cube's own position, because it depends on how
    // large a world unit appears there; the length found at the origin need not fit.
    const Ogre::Vector2 onHandle = screenOf(other->getPosition() + X * 0.55f * handleLength(other->getPosition()));
    const int x = int(std::lround(onHandle.x)), y = int(std::lround(onHandle.y));
    editor.hover(x, y);
    editor.motion(x, y);
    editor.press(SDL_BUTTON_LEFT, x, y);
    // Without this check the test would also pass if the press had missed the handle, since
    // nothing would move then either.
    EXPECT_TRUE(ImGuizmo::IsUsing()) << "the press caught the handle";
    editor.release(SDL_BUTTON_LEFT, x, y);
    editor.turns(1);
    EXPECT_EQ(steps, Undo::getStepCount());
    expectVectorNear({0, 0, 3}, other->getPosition(), 1e-5f);

    // The move of the box undoes and redoes as it was recorded.
    editor.window->undoEdit();
    editor.turns(1);
    expectVectorNear(Ogre::Vector3::ZERO, box->getPosition(), 1e-5f);
    editor.window->redoEdit();
    editor.turns(1);
    expectVectorNear({1.5f, 0, 0}, box->getPosition(), 1e-4f);
}

// A right-button press in the middle of a left-button drag ends the drag. What was moved so far
// stays and counts as one step, and the later left release must not add another.
TEST_F(TransformGizmo, aCameraButtonDropsTheDragWhichStaysOneStepThatUndoesAndRedoes)
{
    selectionManager->snapStep = 0.5f;
    selectionManager->snapEnabled = true;
    const float length = handleLength(Ogre::Vector3::ZERO);
    const Ogre::Vector2 from = screenOf(X * 0.55f * length);
    const Ogre::Vector2 to = screenOf(X * 0.55f * length + Ogre::Vector3(1.3f, 0, 0));
    const int x0 = int(std::lround(from.x)), y0 = int(std::lround(from.y));
    const int x1 = int(std::lround(to.x)), y1 = int(std::lround(to.y));
    const int steps = Undo::getStepCount();
    editor.hover(x0, y0);
    editor.motion(x0, y0);
    editor.press(SDL_BUTTON_LEFT, x0, y0);
    editor.motion((x0 + x1) / 2, (y0 + y1) / 2);
    editor.motion(x1, y1);
    // Makes sure that a drag is really under way before the right button interrupts it.
    ASSERT_TRUE(ImGuizmo::IsUsing());
    // The left button is still down at this point, so both buttons are held when the editor
    // handles the event.
    pushMouseButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, x1, y1);
    editor.turns(1);
    EXPECT_FALSE(ImGuizmo::IsUsing()) << "the camera takes the mouse";
    pushMouseButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, x1, y1);
    editor.turns(1);
    // This release comes after the drag has already ended. The step count is compared only
    // afterwards, so a second step recorded here would show.
    editor.release(SDL_BUTTON_LEFT, x1, y1);
    editor.turns(1);

    EXPECT_EQ(engine.sceneManager->getRootSceneNode(), box->getParent());
    const Ogre::Vector3 moved = box->getPosition();
    // The 1.3 units dragged are kept at the snapped 1.5 and not rolled back by the interruption.
    EXPECT_NEAR(1.5f, moved.x, 1e-4f);
    EXPECT_EQ(steps + 1, Undo::getStepCount());
    editor.window->undoEdit();
    editor.turns(1);
    expectVectorNear(Ogre::Vector3::ZERO, box->getPosition(), 1e-5f);
    editor.window->redoEdit();
    editor.turns(1);
    expectVectorNear(moved, box->getPosition(), 1e-5f);
}

// Only hovers and never presses, so the box keeps its transform and one handle length serves for
// all three tools.
TEST_F(TransformGizmo, eachToolIsDrawnOnTheSelectionWithItsHandleUnderThePointerLit)
{
    const float length = handleLength(Ogre::Vector3::ZERO);
    const struct
    {
        TransformTool tool;
        const char* file;
        // In handle lengths from the box's centre, which is the world origin, so scaling by the
        // length gives the world point directly.
        Ogre::Vector3 hover;
    } shots[] = {{TransformTool::Move, "SceneToolsGizmoMove.png", X * 0.55f},
                 {TransformTool::Rotate, "SceneToolsGizmoRotate.png", turnedAboutY(Z, 20)},
                 {TransformTool::Scale, "SceneToolsGizmoScale.png", Y * 0.5f}};
    for (const auto& shot : shots)
    {
        SCOPED_TRACE(shot.file);
        selectionManager->tool = shot.tool;
        const Ogre::Vector2 at = screenOf(shot.hover * length);
        editor.hover(int(std::lround(at.x)), int(std::lround(at.y)));
        editor.motion(int(std::lround(at.x)), int(std::lround(at.y)));
        editor.turns(1);
        // Confirms that the pointer is on the gizmo before the picture is saved; the test itself
        // does not compare the picture with anything.
        EXPECT_TRUE(ImGuizmo::IsOver());
        editor.saveWindow(screenshotFolder() + shot.file);
    }
}

namespace
{
// Where the view cube draws the centre of a face: in its 100-pixel square 105 pixels from the image's right edge
// and 32 below its top, as the editor camera's view turns it.
Ogre::Vector2 cubeFaceCentre(const Ogre::Vector3& normal)
{
    // Only the linear part of the view matrix is used, so the camera's position has no influence,
    // just its orientation. A face centre lies half a unit from the middle of the cube.
    const Ogre::Vector3 p = editorCamera->getViewMatrix().linear() * (normal * 0.5f);
    // Comes to 142.5 pixels. The division by 3 - p.z below makes parts nearer to the viewer
    // larger: p = (0.25, 0, 0.25) lands 0.25 / 2.75 * 142.5, about 13 pixels, right of the centre.
    const float scale = 100 * 0.95f * 3 * 0.5f;
    const float centreX = sceneViewWindow->getImageX() + sceneViewWindow->getImageWidth() - 105 + 50;
    const float centreY = sceneViewWindow->getImageY() + 32 + 50;
    // Y is subtracted because view space points up while image rows count downwards.
    return Ogre::Vector2(centreX + p.x / (3 - p.z) * scale, centreY - p.y / (3 - p.z) * scale);
}
}

// The camera should keep its distance and the point it looks at, and only change the side it looks
// from. All three faces clicked are turned towards an eye at (8, 6, 8), so none is hidden behind
// the cube.
TEST_F(TransformGizmo, aClickOnAViewCubeFaceTurnsTheCameraToLookFromThatSideAtTheSelection)
{
    lookFrom({8, 6, 8}, Ogre::Vector3::ZERO);
    editor.saveWindow(screenshotFolder() + "SceneToolsViewCube.png");
    const struct
    {
        Ogre::Vector3 normal;
    } faces[] = {{X}, {Y}, {Z}};
    for (const auto& face : faces)
    {
        SCOPED_TRACE(face.normal);
        // Each click turns the camera, so the starting view is set again for every face.
        lookFrom({8, 6, 8}, Ogre::Vector3::ZERO);
        const Ogre::Vector3 eye = editorCamera->getDerivedPosition();
        const float length = eye.distance(Ogre::Vector3::ZERO);
        // The point that the camera circles, found straight ahead at the distance of the origin.
        // From (8, 6, 8) that distance is about 12.8, so a click on the X face should put the eye
        // near (12.8, 0, 0).
        const Ogre::Vector3 pivot = eye + editorCamera->getDerivedDirection() * length;
        const Ogre::Vector2 at = cubeFaceCentre(face.normal);
        const int x = int(std::lround(at.x)), y = int(std::lround(at.y));
        editor.hover(x, y);
        editor.motion(x, y);
        editor.press(SDL_BUTTON_LEFT, x, y);
        editor.release(SDL_BUTTON_LEFT, x, y);
        editor.turns(1);

        // Looking from a side means looking against that face's normal, so the dot product of the
        // two unit vectors is -1.
        EXPECT_NEAR(-1, editorCamera->getDerivedDirection().dotProduct(face.normal), 1e-3f);
        expectVectorNear(pivot + face.normal * length, editorCamera->getDerivedPosition(), 1e-2f);
        EXPECT_EQ(std::vector<Ogre::SceneNode*>{box}, selectionManager->getSelectedObjects())
            << "a click on the cube selects nothing";
    }
}

TEST_F(TransformGizmo, aFlatCubeDraggedOnItsHandleMovesAndKeepsAFiniteTransform)
{
    // A zero scale on X leaves the node's matrix without an inverse, so any step that divides by
    // the scale or inverts the matrix could bring NaN or infinity into the result.
    box->setScale(0, 0.01f, 0.01f);
    selectionManager->tool = TransformTool::Move;
    selectionManager->space = GizmoSpace::World;
    selectionManager->snapEnabled = false;
    selectionManager->selectObject(box, false, true);
    editor.turns(2);
    const int steps = Undo::getStepCount();
    const float length = handleLength(Ogre::Vector3::ZERO);
    drag(Y * 0.55f * length, Y * (0.55f * length + 1.5f));

    EXPECT_EQ(engine.sceneManager->getRootSceneNode(), box->getParent());
    const Ogre::Vector3 position = box->getPosition();
    const Ogre::Vector3 scale = box->getScale();
    EXPECT_FALSE(position.isNaN() || scale.isNaN());
    // Needed besides the NaN check because an infinite value is not NaN and would pass it.
    EXPECT_TRUE(std::isfinite(position.y) && std::isfinite(scale.x)) << position << scale;
    EXPECT_GT(position.y, 0.5f) << "the drag moved the cube up";
    // The zero must survive the drag as a zero and not be replaced by a small number.
    expectVectorNear(Ogre::Vector3(0, 0.01f, 0.01f), scale, 1e-6f);
    EXPECT_EQ(steps + 1, Undo::getStepCount());
}

TEST_F(TransformGizmo, undoAndRedoOfADragPutTheInspectorRowsAndTheGizmoOnTheObjectWithItsChild)
{
    // The box spans -0.5 to 0.5 in height and the child 1 to 2, so the centre of both together is
    // at 0.75 and not at the box's own origin.
    cube("Child", Ogre::Vector3(0, 150, 0), 100, box); // 1.5 world units above, in the box's space
    engine.updateNodeIndices();
    selectionManager->tool = TransformTool::Move;
    selectionManager->space = GizmoSpace::World;
    selectionManager->snapEnabled = false;
    selectionManager->selectObject(box, false, true);
    editor.turns(2);
    const float length = handleLength(selectionManager->getSelectionCenter({box}));
    const Ogre::Vector3 centre = selectionManager->getSelectionCenter({box});
    drag(centre + X * 0.55f * length, centre + X * (0.55f * length + 2));
    const Ogre::Vector3 dragged = box->getPosition();
    ASSERT_GT(dragged.x, 0.5f);

    // The order matters: the undo needs the drag just made, and the redo needs that undo.
    for (const char* step : {"undo", "redo"})
    {
        SCOPED_TRACE(step);
        if (std::string(step) == "undo")
            editor.window->undoEdit();
        else
            editor.window->redoEdit();
        // Fetched anew on each pass, so no panel pointer is held across an undo or redo. The cast
        // gives null if another kind of editor is shown, which the next check catches.
        auto* panel = dynamic_cast<ObjectEditor2*>(inspectorWindow->currentEditor);
        ASSERT_NE(nullptr, panel);
        ASSERT_NE(nullptr, panel->positionProperty);
        // Read before the editor gets another turn, so the rows must already be right when the
        // undo or redo call returns.
        expectVectorNear(box->getPosition(), panel->positionProperty->value, 1e-5f);
        expectVectorNear(box->getPosition(), panel->positionProperty->editValue, 1e-5f);
        // Where the gizmo belongs, with the whole scene brought up to date first.
        engine.sceneManager->getRootSceneNode()->_update(true, false);
        Ogre::AxisAlignedBox bounds;
        SelectionManager::mergeBounds(box, bounds);
        expectVectorNear(bounds.getCenter(), selectionManager->gizmoRoot->_getDerivedPosition(), 1e-4f);
        editor.turns(1);
    }
    expectVectorNear(dragged, box->getPosition(), 1e-5f);
}

TEST_F(TransformGizmo, theReleaseOfADragPutsTheGizmoBackOnTheSelectionAxisAlignedForSeveralNodes)
{
    // The drag turned and scaled the gizmo with the nodes; for more than one node the gizmo stands unturned and
    // unscaled on their centre again once the button is up.
    Ogre::SceneNode* other = cube("Other", Ogre::Vector3(2, 0, 0), 1);
    engine.updateNodeIndices();
    const struct
    {
        const char* name;
        TransformTool tool;
        std::function<Ogre::Vector3(float length)> press, to;
    } cases[] = {
        {"turn about Y", TransformTool::Rotate, [](float l) { return turnedAboutY(Z, 20) * l; },
         [](float l) { return turnedAboutY(Z, 60) * l; }},
        {"scale along X", TransformTool::Scale, [](float l) { return X * 0.5f * l; },
         [](float l) { return X * 0.9f * l; }},
    };
    // The box is not reset between the cases, so the second starts from the turned nodes; that is
    // why the orientation, scale and centre are read again on each pass.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        selectionManager->tool = c.tool;
        selectionManager->space = GizmoSpace::World;
        selectionManager->snapEnabled = false;
        selectionManager->selectObjects({box, other}, nullptr, true, true);
        editor.turns(2);
        const Ogre::Quaternion before = box->getOrientation();
        const Ogre::Vector3 scaleBefore = box->getScale();
        const Ogre::Vector3 centre = selectionManager->getSelectionCenter({box, other});
        const float length = handleLength(centre);
        drag(centre + c.press(length), centre + c.to(length));
        // Fails only if both are unchanged, so one condition serves both cases: the first turns
        // the box by about 40 degrees, the second scales it by about 1.8.
        ASSERT_FALSE(box->getOrientation().equals(before, Ogre::Degree(1)) &&
                     box->getScale().positionEquals(scaleBefore, 1e-6f))
            << "the drag changed the nodes";

        Ogre::SceneNode* root = selectionManager->gizmoRoot;
        expectVectorNear(selectionManager->getSelectionCenter({box, other}), root->_getDerivedPosition(), 1e-4f);
        EXPECT_TRUE(root->_getDerivedOrientation().equals(Ogre::Quaternion::IDENTITY, Ogre::Degree(0.01f)))
            << root->_getDerivedOrientation();
        expectVectorNear(Ogre::Vector3::UNIT_SCALE, root->getScale(), 1e-6f);
        const Ogre::Vector3 at = root->_getDerivedPosition();
        // Elements 12 to 14 hold the translation of the matrix given to the gizmo, which must
        // agree with the node and not keep the values of the drag.
        expectVectorNear(at, Ogre::Vector3(selectionManager->gizmoMatrix[12], selectionManager->gizmoMatrix[13],
                                           selectionManager->gizmoMatrix[14]),
                         1e-4f);
        // The first element is the X axis's own X part, so it reacts to both: a remaining turn of
        // 40 degrees would give about 0.77, a remaining scale of 1.8 would give 1.8.
        EXPECT_NEAR(1.0f, selectionManager->gizmoMatrix[0], 1e-5f) << "the shown gizmo is unturned and unscaled";
    }
}

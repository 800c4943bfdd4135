/*
 * Sends mouse, wheel and key input to a running editor and checks how the scene view's camera node
 * moves and turns. A table test holds a set of buttons and keys, measures the effect of one input,
 * and compares it with a move and turn given in the camera's own axes. The other tests cover how
 * the right button decides between flying and shortcuts, how a left press ends a flight, and how F
 * frames the selection. Each test writes the speed settings before the editor starts, and places
 * the camera at a known pose before measuring its movement.
 */
#include "Support/Editor/EditorSession.h"

#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/EditorSettings.h"
#include "Editor/Shell/MainWindow.h"
#include "Editor/Shell/SceneViewInput.h"
#include "Editor/Shell/SceneViewWindow.h"
#include "Engine/Services/Engine.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreMeshManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <gtest/gtest.h>

#include <functional>

namespace
{
// The chosen preset; Shift and the wheel use twice as much.
const float NORMAL_SPEED = 0.5f;
// Three wheel notches therefore move the camera 3 units, and four turns with Shift held move it 4
// instead of 2.
const float FAST_SPEED = 1.0f;
// Where each case starts: yawed and pitched, so that moving along world axes instead of the camera's own shows.
const Ogre::Vector3 START_POSITION(2.0f, 3.0f, 8.0f);
// The right factor applies first: the camera pitches 20 degrees down about its own x axis, then
// yaws 40 degrees about the world's up axis, so it starts without roll.
const Ogre::Quaternion START_ORIENTATION = Ogre::Quaternion(Ogre::Degree(40), Ogre::Vector3::UNIT_Y) *
                                           Ogre::Quaternion(Ogre::Degree(-20), Ogre::Vector3::UNIT_X);

// The camera hangs from this node, and the tests place and measure the node, not the camera
// itself.
Ogre::SceneNode* cameraNode()
{
    return editorCamera->getParentSceneNode();
}

// Starts the editor with the second speed preset chosen and set to NORMAL_SPEED.
void startWithSpeed(EditorSession& editor)
{
    // The index counts from zero, so 1 picks cameraSpeed2. The file has to be in the project
    // before start() for the editor to come up with this speed.
    EditorSettings settings;
    settings.cameraSpeed2 = NORMAL_SPEED;
    settings.cameraSpeedIndex = 1;
    settings.save(editor.project + "Settings/Editor.settings");
    ASSERT_TRUE(editor.start()) << (editor.messageBoxes.empty() ? "" : editor.messageBoxes.front());
    editor.turns(3);
    // The camera looks along its node's -z; the node hangs from the root, so its parent space is the world.
    ASSERT_TRUE(
        editorCamera->getDerivedOrientation().equals(cameraNode()->_getDerivedOrientation(), Ogre::Degree(0.01f)));
    ASSERT_EQ(engine.sceneManager->getRootSceneNode(), cameraNode()->getParentSceneNode());
}

// The pointer over the middle of the scene image, as the last motion the camera input saw.
void pointAtScene(EditorSession& editor)
{
    editor.hover(editor.sceneCentreX(), editor.sceneCentreY());
    editor.motion(editor.sceneCentreX(), editor.sceneCentreY());
}

// One row of the table test. The camera's pose is recorded between prepare and act, and read again
// before finish, so only what act causes is compared with localMove, yaw and pitch.
struct CameraCase
{
    const char* name;
    std::function<void(EditorSession&, int x, int y)> prepare; // buttons and keys that go down before measuring
    std::function<void(EditorSession&, int x, int y)> act;     // the input whose effect is measured
    std::function<void(EditorSession&, int x, int y)> finish;  // lets go of what prepare held
    Ogre::Vector3 localMove;                                   // along the camera's start right, up, back axes
    float yaw;                                                 // radians about the world up axis
    float pitch;                                               // radians about the camera's own x axis, after the yaw
};

// Stands in for prepare and finish in the wheel cases, which hold no button.
void nothing(EditorSession&, int, int) {}

// The camera flies a fixed step per turn of the main loop.
void fourTurns(EditorSession& editor, int, int)
{
    // At the normal step of 0.5 this covers 2 units along each axis flown.
    editor.turns(4);
}

// Returns a step for a case's prepare. With no keys it is a plain right drag.
std::function<void(EditorSession&, int, int)> flyWith(std::vector<SDL_Scancode> keys)
{
    // The keys are captured by value because the returned function runs long after the argument is
    // gone.
    return [keys](EditorSession& editor, int x, int y)
    {
        // The button goes down before the keys: without it W, E and Q would choose a tool instead
        // of flying.
        editor.press(SDL_BUTTON_RIGHT, x, y);
        for (SDL_Scancode key : keys)
            editor.key(key, true);
    };
}

// The counterpart of flyWith, for a case's finish. It must name each key that is still down, since
// a key left held would carry over into the next case on the same editor.
std::function<void(EditorSession&, int, int)> landFrom(std::vector<SDL_Scancode> keys)
{
    return [keys](EditorSession& editor, int x, int y)
    {
        for (SDL_Scancode key : keys)
            editor.key(key, false);
        // The button goes up last, so the keys are released while they still count as flying keys
        // and not as shortcuts.
        editor.release(SDL_BUTTON_RIGHT, x, y);
    };
}
}

TEST(SceneCameraInput, mouseAndKeysMoveTheEditorCameraByTheirStepsAlongItsOwnAxes)
{
    // That is 0.003 radians, so a drag of 100 pixels to the right yaws by -0.3 radians, about 17
    // degrees.
    const float orbit = 0.3f * 0.01f; // radians per pixel of a right drag
    // Window y grows downward, so the drag by (20, -10) goes right and up, and the expected move
    // is (-2, -1, 0): left and down.
    const float pan = 0.1f;           // scene units per pixel of a middle drag
    const float step = NORMAL_SPEED;  // per turn
    const CameraCase cases[] = {
        {"right drag to the right and down turns right and looks down",
         flyWith({}),
         [](EditorSession& e, int x, int y) { e.motion(x + 100, y + 50); },
         landFrom({}),
         {0, 0, 0},
         -100 * orbit,
         -50 * orbit},
        {"right drag to the left and up turns left and looks up",
         flyWith({}),
         [](EditorSession& e, int x, int y)
         {
             // Two motions show that the turns add up: 30 pixels and then 30 more to the left give
             // 60 * 0.003 = 0.18 radians of yaw.
             e.motion(x - 30, y);
             e.motion(x - 60, y - 40);
         },
         landFrom({}),
         {0, 0, 0},
         60 * orbit,
         40 * orbit},
        {"middle drag moves against the pointer's x and with its y",
         [](EditorSession& e, int x, int y) { e.press(SDL_BUTTON_MIDDLE, x, y); },
         [](EditorSession& e, int x, int y) { e.motion(x + 20, y - 10); },
         [](EditorSession& e, int x, int y) { e.release(SDL_BUTTON_MIDDLE, x + 20, y - 10); },
         {-20 * pan, -10 * pan, 0},
         0,
         0},
        {"wheel forward moves forward by the fast speed per notch",
         nothing,
         [](EditorSession& e, int, int) { e.wheel(3); },
         nothing,
         {0, 0, -3 * FAST_SPEED},
         0,
         0},
        {"wheel back moves backward",
         nothing,
         [](EditorSession& e, int, int) { e.wheel(-2); },
         nothing,
         {0, 0, 2 * FAST_SPEED},
         0,
         0},
        {"wheel during a left drag does nothing",
         [](EditorSession& e, int x, int y) { e.press(SDL_BUTTON_LEFT, x, y); },
         [](EditorSession& e, int, int) { e.wheel(3); },
         [](EditorSession& e, int x, int y) { e.release(SDL_BUTTON_LEFT, x, y); },
         {0, 0, 0},
         0,
         0},
        {"W flies forward", flyWith({SDL_SCANCODE_W}), fourTurns, landFrom({SDL_SCANCODE_W}), {0, 0, -4 * step}, 0, 0},
        {"S flies back", flyWith({SDL_SCANCODE_S}), fourTurns, landFrom({SDL_SCANCODE_S}), {0, 0, 4 * step}, 0, 0},
        {"A flies left", flyWith({SDL_SCANCODE_A}), fourTurns, landFrom({SDL_SCANCODE_A}), {-4 * step, 0, 0}, 0, 0},
        {"D flies right", flyWith({SDL_SCANCODE_D}), fourTurns, landFrom({SDL_SCANCODE_D}), {4 * step, 0, 0}, 0, 0},
        {"Q flies down", flyWith({SDL_SCANCODE_Q}), fourTurns, landFrom({SDL_SCANCODE_Q}), {0, -4 * step, 0}, 0, 0},
        {"E flies up", flyWith({SDL_SCANCODE_E}), fourTurns, landFrom({SDL_SCANCODE_E}), {0, 4 * step, 0}, 0, 0},
        {"W and D together fly along both",
         flyWith({SDL_SCANCODE_W, SDL_SCANCODE_D}),
         fourTurns,
         landFrom({SDL_SCANCODE_W, SDL_SCANCODE_D}),
         {4 * step, 0, -4 * step},
         0,
         0},
        {"left Shift doubles the step",
         flyWith({SDL_SCANCODE_LSHIFT, SDL_SCANCODE_W}),
         fourTurns,
         landFrom({SDL_SCANCODE_W, SDL_SCANCODE_LSHIFT}),
         {0, 0, -4 * FAST_SPEED},
         0,
         0},
        {"releasing Shift restores the normal step",
         [](EditorSession& e, int x, int y)
         {
             // flyWith only builds the step, so it is called here at once. Shift goes up again
             // within prepare, which leaves the measured turns with W alone.
             flyWith({SDL_SCANCODE_LSHIFT, SDL_SCANCODE_W})(e, x, y);
             e.key(SDL_SCANCODE_LSHIFT, false);
         },
         fourTurns,
         landFrom({SDL_SCANCODE_W}),
         {0, 0, -4 * step},
         0,
         0},
        {"W without the right button leaves the camera",
         [](EditorSession& e, int, int) { e.key(SDL_SCANCODE_W, true); },
         fourTurns,
         [](EditorSession& e, int, int) { e.key(SDL_SCANCODE_W, false); },
         {0, 0, 0},
         0,
         0},
        {"a left press during the flight lands the camera",
         flyWith({SDL_SCANCODE_W}),
         [](EditorSession& e, int x, int y)
         {
             // The left press belongs to act and not to prepare, so a move caused by the press
             // itself would also fail the case.
             e.press(SDL_BUTTON_LEFT, x, y);
             fourTurns(e, x, y);
         },
         [](EditorSession& e, int x, int y)
         {
             // Both buttons and W are still down here, although the flight has ended.
             e.release(SDL_BUTTON_LEFT, x, y);
             landFrom({SDL_SCANCODE_W})(e, x, y);
         },
         {0, 0, 0},
         0,
         0},
    };

    // All cases share one editor, so each one must reset the camera and let go of what it pressed.
    EditorSession editor;
    startWithSpeed(editor);
    for (const CameraCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        cameraNode()->setPosition(START_POSITION);
        cameraNode()->setOrientation(START_ORIENTATION);
        // The case before may have left the pointer elsewhere, as the middle drag does at (x + 20,
        // y - 10).
        pointAtScene(editor);
        const int x = editor.sceneCentreX();
        const int y = editor.sceneCentreY();
        c.prepare(editor, x, y);
        // Taken after prepare, so any movement while the buttons and keys go down is not counted.
        const Ogre::Vector3 before = cameraNode()->getPosition();
        const Ogre::Quaternion turned = cameraNode()->getOrientation();
        c.act(editor, x, y);
        // Position and orientation are read before finish, so that letting go cannot add to the
        // result.
        const Ogre::Vector3 moved = cameraNode()->getPosition() - before;
        const Ogre::Quaternion orientation = cameraNode()->getOrientation();
        c.finish(editor, x, y);

        // Turns the move from the camera's axes into world axes. For W, (0, 0, -2) becomes about
        // (-1.21, -0.68, -1.44): ahead, to the left and down, as the start pose looks.
        const Ogre::Vector3 expectedMove = turned * c.localMove;
        EXPECT_TRUE(moved.positionEquals(expectedMove, 1e-3f)) << "moved " << moved << ", expected " << expectedMove;
        // Yaw is multiplied from the left, about the world's up axis, and pitch from the right,
        // about the camera's own x axis. Swapped, the pitched camera would pick up roll.
        const Ogre::Quaternion expectedOrientation = Ogre::Quaternion(Ogre::Radian(c.yaw), Ogre::Vector3::UNIT_Y) *
                                                     turned *
                                                     Ogre::Quaternion(Ogre::Radian(c.pitch), Ogre::Vector3::UNIT_X);
        // One pixel of a right drag is about 0.17 degrees, so this tolerance still notices a
        // single lost pixel.
        EXPECT_TRUE(orientation.equals(expectedOrientation, Ogre::Degree(0.05f)))
            << "turned to " << orientation << ", expected " << expectedOrientation;
        // A drag that outlived its release would also disturb the next case.
        EXPECT_FALSE(editor.window->sceneViewInput.isDragging());
    }
}

// Sends the same keystroke twice, first with the right button held and then without it; only the
// second may change the tool.
TEST(SceneCameraInput, flyingKeysAreToolShortcutsOnlyWithoutTheRightButton)
{
    EditorSession editor;
    startWithSpeed(editor);
    pointAtScene(editor);
    const int x = editor.sceneCentreX();
    const int y = editor.sceneCentreY();
    const struct
    {
        SDL_Scancode key;
        TransformTool tool;
    } cases[] = {{SDL_SCANCODE_W, TransformTool::Move},
                 {SDL_SCANCODE_E, TransformTool::Rotate},
                 {SDL_SCANCODE_Q, TransformTool::Select}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(SDL_GetScancodeName(c.key));
        // Scale is the tool of none of the rows, so a tool chosen by the key can be told from one
        // left alone.
        selectionManager->tool = TransformTool::Scale;
        editor.press(SDL_BUTTON_RIGHT, x, y);
        editor.key(c.key, true);
        editor.key(c.key, false);
        // The key is already up again here, so the whole keystroke fell within the right press.
        editor.release(SDL_BUTTON_RIGHT, x, y);
        EXPECT_EQ(TransformTool::Scale, selectionManager->tool);

        editor.key(c.key, true);
        editor.key(c.key, false);
        EXPECT_EQ(c.tool, selectionManager->tool);
    }
}

// Holds W throughout, so that only the buttons decide whether the camera flies.
TEST(SceneCameraInput, aLeftPressEndsTheFlightUntilTheRightButtonIsPressedAgain)
{
    EditorSession editor;
    startWithSpeed(editor);
    pointAtScene(editor);
    const int x = editor.sceneCentreX();
    const int y = editor.sceneCentreY();
    cameraNode()->setPosition(START_POSITION);
    cameraNode()->setOrientation(START_ORIENTATION);
    // The camera looks along its local -z; this is that direction in the world.
    const Ogre::Vector3 forward = START_ORIENTATION * Ogre::Vector3::NEGATIVE_UNIT_Z;

    editor.press(SDL_BUTTON_RIGHT, x, y);
    editor.key(SDL_SCANCODE_W, true);
    editor.press(SDL_BUTTON_LEFT, x, y);
    // Read after the left press, because the camera may have flown while the right button and W
    // went down.
    const Ogre::Vector3 landed = cameraNode()->getPosition();
    // The right button and W are both still held during these turns, yet the camera has to stay.
    editor.turns(3);
    EXPECT_TRUE(cameraNode()->getPosition().positionEquals(landed, 1e-4f));
    editor.release(SDL_BUTTON_LEFT, x, y);
    editor.release(SDL_BUTTON_RIGHT, x, y);
    // Releasing the buttons must not resume the flight either, even with W down.
    editor.turns(2);
    EXPECT_TRUE(cameraNode()->getPosition().positionEquals(landed, 1e-4f));

    // W is still held: the next right press flies again.
    editor.press(SDL_BUTTON_RIGHT, x, y);
    // A new baseline after the press, so that only the two turns below are measured: 2 * 0.5 = 1
    // unit forward.
    const Ogre::Vector3 flying = cameraNode()->getPosition();
    editor.turns(2);
    EXPECT_TRUE(cameraNode()->getPosition().positionEquals(flying + forward * 2 * NORMAL_SPEED, 1e-3f))
        << cameraNode()->getPosition();
    editor.key(SDL_SCANCODE_W, false);
    editor.release(SDL_BUTTON_RIGHT, x, y);
}

// Frames a box with three different sides, so that backing off by the wrong side would give
// another distance.
TEST(SceneCameraInput, fKeepsTheViewingDirectionAndBacksOffFromTheSelectionByItsLargestSide)
{
    EditorSession editor;
    startWithSpeed(editor);
    Ogre::SceneManager* scene = engine.sceneManager;
    // The cube mesh is 100 units on a side: this box is 2 by 4 by 3 units around (3, 1, -2).
    Ogre::Entity* entity = scene->createEntity("Crate", Ogre::SceneManager::PT_CUBE);
    Ogre::SceneNode* crate = scene->getRootSceneNode()->createChildSceneNode("Crate");
    crate->setPosition(3.0f, 1.0f, -2.0f);
    crate->setScale(0.02f, 0.04f, 0.03f);
    crate->attachObject(entity);
    editor.window->registerNodeTree(crate, false, true);
    // F works on the selection, so the crate must be selected before the key is sent.
    selectionManager->selectObjects({crate}, nullptr, true, true);
    cameraNode()->setPosition(START_POSITION);
    cameraNode()->setOrientation(START_ORIENTATION);
    pointAtScene(editor);

    editor.key(SDL_SCANCODE_F, true);
    editor.key(SDL_SCANCODE_F, false);
    // OGRE pads a mesh's bounds on every side by a fraction of its size.
    const float distance = 4.0f * (1.0f + 2.0f * Ogre::MeshManager::getSingleton().getBoundsPaddingFactor());
    // The camera looks along its local -z, so stepping back along +z from the box's centre keeps
    // that centre in the middle of the view. The largest side is 4; a padding factor of 0.01, for
    // example, would make the distance 4.08.
    const Ogre::Vector3 expected =
        Ogre::Vector3(3.0f, 1.0f, -2.0f) + START_ORIENTATION * Ogre::Vector3::UNIT_Z * distance;
    EXPECT_TRUE(cameraNode()->getPosition().positionEquals(expected, 1e-3f)) << cameraNode()->getPosition();
    EXPECT_TRUE(cameraNode()->getOrientation().equals(START_ORIENTATION, Ogre::Degree(0.01f)));

    // With the right button held F is no shortcut.
    cameraNode()->setPosition(START_POSITION);
    // The first F moved the camera, so it was put back above; a second framing would now show as a
    // move away from the start.
    editor.press(SDL_BUTTON_RIGHT, editor.sceneCentreX(), editor.sceneCentreY());
    editor.key(SDL_SCANCODE_F, true);
    editor.key(SDL_SCANCODE_F, false);
    editor.release(SDL_BUTTON_RIGHT, editor.sceneCentreX(), editor.sceneCentreY());
    EXPECT_TRUE(cameraNode()->getPosition().positionEquals(START_POSITION, 1e-4f)) << cameraNode()->getPosition();
}

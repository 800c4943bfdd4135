/*
 * Keeps track of held keys and of the one drag in progress, and turns them into camera moves,
 * selection calls and terrain brush strokes. Button presses choose the drag, mouse moves act on it
 * at once, and held keys take effect in `update`, which flies the camera during a right drag. In
 * terrain edit mode the left button paints instead of selecting. The camera, selection manager and
 * terrain window may each be null, and their part is then skipped.
 */
#include "Editor/Shell/SceneViewInput.h"

#include "Editor/SceneTools/EditorCameraNavigation.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Terrain/TerrainEditorWindow.h"

#include <OgreCamera.h>
#include <OgreSceneNode.h>
#include <SDL_scancode.h>

// Starting values until the scene view window loads the saved presets; whoever changes the normal
// speed must set the other two with it.
float cameraNormalSpeed = 1.0f;
float cameraFastSpeed = 2.0f;
float cameraSpeed = 1.0f;

namespace
{
// Mouse deltas (pixels) to orbit angles and pan distances.
const float ORBIT_FACTOR = 0.01f;
const float PAN_FACTOR = 0.1f;
}

void SceneViewInput::onKeyDown(int scancode)
{
    if (scancode == SDL_SCANCODE_LCTRL)
    {
        ctrlHeld = true;
        return;
    }
    if (scancode == SDL_SCANCODE_LSHIFT)
    {
        cameraSpeed = cameraFastSpeed;
        shiftHeld = true;
    }
    // Ctrl+Shift+A is Align With View, which needs the selection.
    if (ctrlHeld && !shiftHeld && scancode == SDL_SCANCODE_A)
    {
        if (selectionManager && !selectionManager->getSelectedObjects().empty())
        {
            selectionManager->clearSelection();
            selectionManager->selectObjects({}, nullptr, true, true);
        }
        // The return below skips the switch, so A is noted as held here; its release clears the
        // flag whether or not Ctrl is still down.
        leftKey = true;
        return;
    }
    switch (scancode)
    {
    case SDL_SCANCODE_W: forwardKey = true; break;
    case SDL_SCANCODE_S: backKey = true; break;
    case SDL_SCANCODE_A: leftKey = true; break;
    case SDL_SCANCODE_D: rightKey = true; break;
    case SDL_SCANCODE_Q: downKey = true; break;
    case SDL_SCANCODE_E: upKey = true; break;
    default: break;
    }
}

void SceneViewInput::onKeyUp(int scancode)
{
    switch (scancode)
    {
    case SDL_SCANCODE_W: forwardKey = false; break;
    case SDL_SCANCODE_S: backKey = false; break;
    case SDL_SCANCODE_A: leftKey = false; break;
    case SDL_SCANCODE_D: rightKey = false; break;
    case SDL_SCANCODE_Q: downKey = false; break;
    case SDL_SCANCODE_E: upKey = false; break;
    case SDL_SCANCODE_LCTRL: ctrlHeld = false; break;
    case SDL_SCANCODE_LSHIFT:
        cameraSpeed = cameraNormalSpeed;
        shiftHeld = false;
        break;
    default: break;
    }
}

void SceneViewInput::onLeftDown(int x, int y)
{
    // In terrain edit mode the left button belongs to the brush.
    if (terrainEditorWindow)
        terrainEditorWindow->onMouseDown();
    // Tested before the flags change below, so a press that ends a right or middle drag does not
    // reach the selection as a click.
    if (selectionManager && !rightDrag && !middleDrag && !terrainEditMode)
        selectionManager->onMouseDown(float(x), float(y));
    // A second button ends the drag in progress and starts none.
    if (rightDrag)
        rightDrag = false;
    else if (!middleDrag)
        leftDrag = true;
    middleDrag = false;
}

void SceneViewInput::onLeftUp(int x, int y)
{
    if (selectionManager && !terrainEditMode)
        selectionManager->onMouseUp(float(x), float(y), ctrlHeld);
    if (terrainEditorWindow)
        terrainEditorWindow->onMouseUp(x, y);
    leftDrag = middleDrag = rightDrag = false;
}

void SceneViewInput::onMiddleDown(int, int)
{
    // With a right drag running, a middle press leaves `middleDrag` false and the next line ends
    // the right drag, so at most one flag is set.
    if (!leftDrag && !rightDrag)
        middleDrag = true;
    leftDrag = rightDrag = false;
}

void SceneViewInput::onRightDown(int, int)
{
    if (!leftDrag && !middleDrag)
        rightDrag = true;
    leftDrag = middleDrag = false;
}

void SceneViewInput::onMiddleUp(int, int)
{
    // Releasing one button ends whichever drag is running, even one that another button started.
    leftDrag = middleDrag = rightDrag = false;
}

void SceneViewInput::onRightUp(int, int)
{
    leftDrag = middleDrag = rightDrag = false;
}

void SceneViewInput::onMouseMove(int x, int y)
{
    if (selectionManager && leftDrag && !rightDrag && !middleDrag && !terrainEditMode)
        selectionManager->onMouseMove(float(x), float(y));
    if (terrainEditorWindow)
    {
        if (terrainEditMode && leftDrag)
            terrainEditorWindow->paint(x, y);
        if (terrainEditMode)
            terrainEditorWindow->updateBrush(x, y);
        else
            terrainEditorWindow->hideBrush();
    }
    // The last position is stored on moves without a drag too, so a new drag starts from the
    // current place and the camera does not jump.
    const float dx = float(x) - lastMouseX;
    const float dy = float(y) - lastMouseY;
    // A move of 10 pixels to the right gives an orbit angle of 0.1.
    if (camera && rightDrag)
        EditorCameraNavigation::orbitCamera(camera, dx * ORBIT_FACTOR, dy * ORBIT_FACTOR);
    if (camera && middleDrag)
        EditorCameraNavigation::panCamera(camera, dx * PAN_FACTOR, dy * PAN_FACTOR);
    lastMouseX = float(x);
    lastMouseY = float(y);
}

void SceneViewInput::onWheel(int amount)
{
    // Zooming uses the fast speed whether or not Shift is held: two notches at a fast speed of 2
    // give 4.
    if (camera && !leftDrag)
        EditorCameraNavigation::zoomCamera(camera, float(amount) * cameraFastSpeed);
}

void SceneViewInput::update()
{
    if (!camera || !rightDrag)
        return;
    // Read once before the loop, so that keys held together steer by the same orientation. The
    // camera must be attached to a node.
    const Ogre::Quaternion orientation = camera->getParentSceneNode()->getOrientation();
    const struct
    {
        bool held;
        Ogre::Vector3 axis;
    } moves[] = {{forwardKey, Ogre::Vector3::NEGATIVE_UNIT_Z}, {backKey, Ogre::Vector3::UNIT_Z},
                 {leftKey, Ogre::Vector3::NEGATIVE_UNIT_X},    {rightKey, Ogre::Vector3::UNIT_X},
                 {downKey, Ogre::Vector3::NEGATIVE_UNIT_Y},    {upKey, Ogre::Vector3::UNIT_Y}};
    // The axes are the camera's own, with -Z as its view direction. Opposite keys cancel out,
    // while W and D together add two steps of `cameraSpeed` at right angles.
    for (const auto& move : moves)
        if (move.held)
            EditorCameraNavigation::moveCamera(camera, orientation * move.axis * cameraSpeed);
}

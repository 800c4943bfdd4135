#pragma once

namespace Ogre
{
class Camera;
}

// Fly speeds of the editor camera, in scene units per turn of the main loop (no scaling by frame time).
extern float cameraNormalSpeed; // the chosen speed preset
extern float cameraFastSpeed;   // 2 × cameraNormalSpeed, used while left Shift is held
extern float cameraSpeed;       // the speed in use

// Turns the scene view's keys and mouse into editor-camera motion and selection clicks. The main loop passes
// SDL scancodes and positions in scene-image pixels; `update` runs once per turn before the frame.
class SceneViewInput
{
public:
    void onKeyDown(int scancode);
    void onKeyUp(int scancode);
    void onLeftDown(int x, int y);
    void onMiddleDown(int x, int y);
    void onRightDown(int x, int y);
    void onLeftUp(int x, int y);
    void onMiddleUp(int x, int y);
    void onRightUp(int x, int y);
    void onMouseMove(int x, int y);
    // SDL's vertical wheel amount; positive moves forward.
    void onWheel(int amount);
    // Flies the camera along the held keys while the right button is held.
    void update();

    bool isDragging() const { return leftDrag || middleDrag || rightDrag; }

    Ogre::Camera* camera = nullptr;
    // The button that started a drag in the scene image; at most one is set.
    bool leftDrag = false, middleDrag = false, rightDrag = false;
    // W, S, A, D, Q, E held.
    bool forwardKey = false, backKey = false, leftKey = false, rightKey = false, downKey = false, upKey = false;
    bool ctrlHeld = false;  // left Ctrl: additive selection
    bool shiftHeld = false; // left Shift: fast flying
    float lastMouseX = 0.0f, lastMouseY = 0.0f; // scene-image pixels
};

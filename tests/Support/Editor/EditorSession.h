#pragma once

#include "Support/TempFolder.h"

#include <OgreColourValue.h>
#include <OgreVector.h>

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

class MainWindow;

// The real editor in this process, on a new project in a temporary folder, under Xvfb: the program's start-up,
// run loop turns and shut-down, with input pushed into SDL's event queue.
class EditorSession
{
public:
    EditorSession();
    ~EditorSession();
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    // Starts the editor on the project (again after a stop, as a restart does).
    bool start();
    // Turns of the run loop that each draw a frame.
    void turns(int count);
    // Bare turns until one draws nothing, with `eachTurn` after every turn: the frames drawn, or -1 when the editor
    // still draws after 50 turns.
    int settle(const std::function<void()>& eachTurn = {});
    // ImGui writes a changed layout once a few seconds of frames have passed, and the loop draws the frame that
    // falls due then, whenever that is by the wall clock: the start-up's dock layout is such a change. A test that
    // counts frames has the write made now, so that the frame of it does not land among those the test caused.
    void writeLayoutNow();
    void stop();

    // Moves the real pointer (so that ImGui hovers what lies below it), then runs a turn.
    void hover(int x, int y);
    void press(Uint8 button, int x, int y);
    void release(Uint8 button, int x, int y);
    void motion(int x, int y);
    void wheel(int amount);
    void key(SDL_Scancode scancode, bool down);
    // The centre of the scene image in window pixels.
    int sceneCentreX() const;
    int sceneCentreY() const;

    // A floor, a 2-unit box on it at the origin and two smaller ones, a directional "Sun" from -x and above and an
    // orange point light "Lamp" near the floor at (-3, 0.6, 4).
    void buildLitScene();
    // Reads "SceneViewRTT" as RGBA floats, rows from the top.
    std::vector<float> readSceneView(int& width, int& height) const;
    // Saves the scene view's image, and the whole editor window as the next turn draws it, as PNG files.
    void saveSceneView(const std::string& path) const;
    void saveWindow(const std::string& path);
    // The whole editor window as the next turn draws it, RGB bytes, rows from the top.
    std::vector<unsigned char> readWindow(int& width, int& height);

    TempFolder folder{"orvik-editor"};
    std::string project;
    MainWindow* window = nullptr;
    std::vector<std::string> messageBoxes;
};

// Where the tests leave their pictures: the build's tests folder "Screenshots/".
std::string screenshotFolder();

// Queues an SDL press or release (`type`) of `button` at window pixel (x, y), as the display would send it.
void pushMouseButtonEvent(Uint32 type, Uint8 button, int x, int y);

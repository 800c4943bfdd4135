// Runs the real editor in this process on a new project with a small lit scene and prints what it costs: the
// time from start to the first drawn frame, then the CPU time (user + system, all threads) and the frames drawn
// over 10 seconds each of idling with the pointer outside the window, idling with the pointer resting on the
// scene view, and orbiting the camera with the right button held and the mouse moving at 60 Hz. Then, with the
// point light casting shadows over the floor in view, what each frame costs while the pointer moves over an empty
// part of the hierarchy (frames that only the interface needs) and while the camera moves a little every frame
// (frames that render the scene view), and how many frames and scene-view renders one pointer move makes. Last,
// what the frames cost while the pointer moves from row to row of the hierarchy, so that each move changes the
// highlighted row, and how much of the window one of those frames redraws.
//   EditorIdleBench [seconds]
// Needs an X server (DISPLAY), like the editor's tests; "seconds" replaces the 10-second spans.

#include "Support/Editor/EditorSession.h"
#include "Support/Editor/HierarchyDriver.h"
#include "Editor/Shell/MainWindow.h"
#include "Editor/Shell/Redraw.h"
#include "Engine/GUI/ImguiManager.h"
#include "Engine/Services/Engine.h"

#include <OgreCamera.h>
#include <OgreHardwarePixelBuffer.h>
#include <OgreLight.h>
#include <OgreRenderTargetListener.h>
#include <OgreRenderTexture.h>
#include <OgreRenderWindow.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace
{
using Clock = std::chrono::steady_clock;

// Counts the frames the render window draws.
class FrameCounter : public Ogre::RenderTargetListener
{
public:
    void postRenderTargetUpdate(const Ogre::RenderTargetEvent&) override { ++frames; }
    long frames = 0;
};

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1.0e6;
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs the loop for `seconds`, calling `beforeTurn` first in every turn, and prints the span's figures.
void measure(const char* label, double seconds, MainWindow& window, FrameCounter& counter,
             const std::function<void()>& beforeTurn)
{
    const long framesBefore = counter.frames;
    const double cpuBefore = cpuSeconds();
    const Clock::time_point start = Clock::now();
    while (secondsSince(start) < seconds)
    {
        beforeTurn();
        window.runTurn();
    }
    const double wall = secondsSince(start);
    const double cpu = cpuSeconds() - cpuBefore;
    const long frames = counter.frames - framesBefore;
    std::printf("%-34s %7.3f s CPU over %5.2f s (%6.2f %% of one core), %5ld frames (%5.1f per second)\n", label, cpu,
                wall, 100.0 * cpu / wall, frames, double(frames) / wall);
}

// Runs bare turns until one draws nothing (at most `limit`); returns the frames drawn, and adds the time the
// turns took (wall and CPU, seconds) to the sums.
long drawUntilIdle(MainWindow& window, int limit, double& wallSum, double& cpuSum)
{
    long frames = 0;
    // A warp's events come back from the X server, which a loaded machine may take a while to send.
    const Clock::time_point waitStart = Clock::now();
    while (!SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) && secondsSince(waitStart) < 1.0)
        SDL_PumpEvents();
    for (int turn = 0; turn < limit; ++turn)
    {
        const unsigned long before = window.framesDrawn;
        const double cpuBefore = cpuSeconds();
        const Clock::time_point start = Clock::now();
        window.runTurn();
        if (window.framesDrawn == before)
            break;
        wallSum += secondsSince(start);
        cpuSum += cpuSeconds() - cpuBefore;
        ++frames;
    }
    return frames;
}
}

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    // Each figure shows as soon as it is measured, also through a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!std::getenv("DISPLAY"))
    {
        std::fprintf(stderr, "EditorIdleBench needs an X server: set DISPLAY (Xvfb will do).\n");
        return 1;
    }
    const Clock::time_point start = Clock::now();
    EditorSession editor;
    if (!editor.start())
    {
        std::fprintf(stderr, "The editor did not start.\n");
        return 1;
    }
    editor.buildLitScene();
    FrameCounter counter;
    engine.renderWindow->addListener(&counter);
    while (counter.frames == 0 && secondsSince(start) < 60.0)
        editor.window->runTurn();
    std::printf("%-34s %7.2f s\n", "Start to first drawn frame", secondsSince(start));

    SDL_Window* sdlWindow = editor.window->getSdlWindow();
    int left = 0, top = 0, width = 0, height = 0;
    SDL_GetWindowPosition(sdlWindow, &left, &top);
    SDL_GetWindowSize(sdlWindow, &width, &height);
    SDL_DisplayMode display{};
    SDL_GetCurrentDisplayMode(0, &display);
    // Below and right of the window when the screen leaves room there, else above and left of it.
    const int outsideX = left + width + 5 < display.w ? left + width + 5 : std::max(left - 5, 0);
    const int outsideY = top + height + 5 < display.h ? top + height + 5 : std::max(top - 5, 0);
    std::printf("Window %dx%d at (%d, %d) on a %dx%d screen; the pointer rests at (%d, %d) outside it.\n", width,
                height, left, top, display.w, display.h, outsideX, outsideY);

    // Settles the interface after the pointer moves, as a user's hand leaving the mouse would.
    const auto settle = [&editor]()
    {
        for (int turn = 0; turn < 20; ++turn)
            editor.window->runTurn();
    };
    SDL_WarpMouseGlobal(outsideX, outsideY);
    settle();
    measure("Idle, pointer outside the window", seconds, *editor.window, counter, [] {});

    const int centreX = editor.sceneCentreX();
    const int centreY = editor.sceneCentreY();
    SDL_WarpMouseInWindow(sdlWindow, centreX, centreY);
    settle();
    measure("Idle, pointer on the scene view", seconds, *editor.window, counter, [] {});

    pushMouseButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, centreX, centreY);
    int x = centreX;
    int step = 2; // pixels per motion
    Clock::time_point lastMotion = Clock::now();
    measure("Orbiting the camera (right drag)", seconds, *editor.window, counter,
            [&]
            {
                if (secondsSince(lastMotion) < 1.0 / 60.0)
                    return;
                lastMotion = Clock::now();
                // Back and forth over 100 pixels, so that the pointer stays on the scene view.
                if (std::abs(x + step - centreX) > 50)
                    step = -step;
                x += step;
                SDL_Event event{};
                event.type = SDL_MOUSEMOTION;
                event.motion.state = SDL_BUTTON_RMASK;
                event.motion.x = x;
                event.motion.y = centreY;
                SDL_PushEvent(&event);
            });
    pushMouseButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, x, centreY);
    editor.window->runTurn();
    settle();

    // The lamp casts shadows from above the middle of the 20 x 20 floor, which fills the scene view.
    Ogre::SceneManager* scene = engine.sceneManager;
    Ogre::Light* lamp = scene->getLight("Lamp");
    lamp->setCastShadows(true);
    lamp->setAttenuation(30.0f, 1.0f, 0.0f, 0.0f);
    scene->getSceneNode("Lamp")->setPosition(0.0f, 4.0f, 2.0f);
    Ogre::SceneNode* cameraNode = editorCamera->getParentSceneNode();
    cameraNode->setPosition(0.0f, 11.0f, 13.0f);
    cameraNode->lookAt(Ogre::Vector3::ZERO, Ogre::Node::TS_WORLD);
    editor.turns(2);
    settle();
    int hoverX = 0, hoverY = 0;
    if (!emptyHierarchySpot(hoverX, hoverY))
    {
        std::fprintf(stderr, "The hierarchy shows no empty space below its rows.\n");
        editor.stop();
        return 1;
    }
    SDL_WarpMouseInWindow(sdlWindow, hoverX, hoverY);
    settle();

    FrameCounter sceneRenders;
    Ogre::RenderTarget* sceneTarget = sceneViewTexture->getBuffer()->getRenderTarget();
    sceneTarget->addListener(&sceneRenders);
    const int moves = 6;
    double wall = 0.0, cpu = 0.0;
    long frames = 0;
    for (int move = 0; move < moves; ++move)
    {
        // Back and forth over a few pixels of the empty space, as a resting hand moves.
        SDL_WarpMouseInWindow(sdlWindow, hoverX + (move % 2 == 0 ? 3 : -3), hoverY + move % 3);
        frames += drawUntilIdle(*editor.window, 100, wall, cpu);
    }
    std::printf("Pointer moves over the hierarchy, shadowed lamp: %d moves, %.1f frames and %.1f scene-view renders "
                "per move; per frame %.2f ms wall, %.2f ms CPU\n",
                moves, double(frames) / moves, double(sceneRenders.frames) / moves,
                frames ? 1000.0 * wall / frames : 0.0, frames ? 1000.0 * cpu / frames : 0.0);

    // From row to row: each move lights another row up and the last one down.
    ImGuiWindow* rows = nullptr;
    for (ImGuiWindow* each : ImGui::GetCurrentContext()->Windows)
        if (each->WasActive && std::string(each->Name).find("/##HierarchyVS_") != std::string::npos)
            rows = each;
    if (rows)
    {
        Ogre::ImguiManager& imgui = Ogre::ImguiManager::getSingleton();
        const int rowX = int(rows->Pos.x + rows->Size.x * 0.6f);
        const int rowY = int(rows->Pos.y + 8);
        SDL_WarpMouseInWindow(sdlWindow, rowX, rowY);
        settle();
        const long rendersBeforeRows = sceneRenders.frames;
        wall = 0.0;
        cpu = 0.0;
        frames = 0;
        double redrawn = 0.0;
        for (int move = 0; move < moves; ++move)
        {
            SDL_WarpMouseInWindow(sdlWindow, rowX, rowY + (move % 2 == 0 ? 20 : 0));
            const Clock::time_point waitStart = Clock::now();
            while (!SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) && secondsSince(waitStart) < 1.0)
                SDL_PumpEvents();
            // The move's frames; the row's tooltip later is a frame of its own, after a wait.
            for (int turn = 0; turn < 100 && (turn == 0 || Redraw::waitTime(SDL_GetTicks(), 500) == 0); ++turn)
            {
                const unsigned long before = editor.window->framesDrawn;
                const double cpuBefore = cpuSeconds();
                const Clock::time_point turnStart = Clock::now();
                editor.window->runTurn();
                if (editor.window->framesDrawn == before)
                    break;
                wall += secondsSince(turnStart);
                cpu += cpuSeconds() - cpuBefore;
                ++frames;
                double share = 1.0;
                if (!imgui.isFrameFull())
                {
                    share = 0.0;
                    for (const Ogre::Rect& rect : imgui.getRedrawnRectangles())
                        share += double(rect.width() * rect.height()) / (double(width) * height);
                }
                redrawn = std::max(redrawn, share);
            }
        }
        std::printf("Pointer moves from row to row of the hierarchy: %d moves, %.1f frames and %.1f scene-view renders "
                    "per move; per frame %.2f ms wall, %.2f ms CPU; at most %.1f %% of the window redrawn\n",
                    moves, double(frames) / moves, double(sceneRenders.frames - rendersBeforeRows) / moves,
                    frames ? 1000.0 * wall / frames : 0.0, frames ? 1000.0 * cpu / frames : 0.0, 100.0 * redrawn);
    }

    // Each frame moves the camera a little, so each renders the scene view.
    const int movingFrames = 6;
    const long rendersBefore = sceneRenders.frames;
    wall = 0.0;
    cpu = 0.0;
    for (int frame = 0; frame < movingFrames; ++frame)
    {
        cameraNode->translate(Ogre::Vector3(frame % 2 == 0 ? 0.05f : -0.05f, 0.0f, 0.0f));
        editor.turns(1);
    }
    for (int frame = 0; frame < movingFrames; ++frame)
    {
        cameraNode->translate(Ogre::Vector3(frame % 2 == 0 ? 0.05f : -0.05f, 0.0f, 0.0f));
        const double cpuBefore = cpuSeconds();
        const Clock::time_point frameStart = Clock::now();
        editor.turns(1);
        wall += secondsSince(frameStart);
        cpu += cpuSeconds() - cpuBefore;
    }
    std::printf("Camera moving, shadowed lamp: %ld scene-view renders in %d frames; per frame %.2f ms wall, %.2f ms "
                "CPU\n",
                sceneRenders.frames - rendersBefore - movingFrames, movingFrames, 1000.0 * wall / movingFrames,
                1000.0 * cpu / movingFrames);
    sceneTarget->removeListener(&sceneRenders);

    engine.renderWindow->removeListener(&counter);
    editor.stop();
    return 0;
}

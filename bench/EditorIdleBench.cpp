// Runs the real editor in this process on a new project with a small lit scene and prints what it costs: the
// time from start to the first drawn frame, then the CPU time (user + system, all threads) and the frames drawn
// over 10 seconds each of idling with the pointer outside the window, idling with the pointer resting on the
// scene view, and orbiting the camera with the right button held and the mouse moving at 60 Hz.
//   EditorIdleBench [seconds]
// Needs an X server (DISPLAY), like the editor's tests; "seconds" replaces the 10-second spans.

#include "Support/Editor/EditorSession.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Services/Engine.h"

#include <OgreRenderTargetListener.h>
#include <OgreRenderWindow.h>

#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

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
}

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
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

    engine.renderWindow->removeListener(&counter);
    editor.stop();
    return 0;
}

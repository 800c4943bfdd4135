#pragma once

#include <cstddef>
#include <string>

struct SDL_Window;

// Starts the static engine in editor mode on a project folder, rendering through the real OGRE GL render
// system into a hidden SDL window (the tests run under Xvfb), and tears everything down in the order the
// editor does. One host per test process: OGRE and Mono start once per process.
class EngineTestHost
{
public:
    // The project folder must end in "/"; its "Assets/" and "Settings/" folders are created and it becomes
    // the working folder, where the engine writes "Editor.log". The hidden window is `width` by `height` pixels.
    explicit EngineTestHost(const std::string& projectPath, int width = 320, int height = 240);
    ~EngineTestHost();
    EngineTestHost(const EngineTestHost&) = delete;
    EngineTestHost& operator=(const EngineTestHost&) = delete;

    // Engine::init with the editor's arguments and the ImGui renderer on an empty "Assets" group; returns false
    // and fills `error` when OGRE throws.
    bool start();
    // Engine::init and the whole resource set-up of the project, as the editor starts (unpacked) or a built game.
    bool startWithResources(bool unpacked = true);
    // Copies the build's engine assembly beside the game assembly, as a compile does, and loads the assemblies.
    void loadScripts();
    void renderFrame();
    void shutdown();

    std::string error;

private:
    SDL_Window* window = nullptr;
    void* context = nullptr;
    size_t hookIndex = 0; // of the host's scene-manager hook in the engine's list
};

// SDL_Init of the timer and video on X11, which OGRE's GL render system draws through. On a loaded machine a test
// process's later connection to the X server now and then fails at once and succeeds a moment after, so this tries
// a few times; false, with SDL's reason on stderr, when every try failed.
bool initSdlVideo();

// The text of a file, or empty when it cannot be read.
std::string readWholeFile(const std::string& path);

/*
 * Runs the global engine on a hidden SDL window with an OpenGL context, for tests that need it
 * without the editor. The constructor prepares the project folders, the window and the engine's
 * paths, and registers a hook that hands the window to the engine; one of the two start functions
 * then initialises the engine. Scripts and frames come after a successful start. Shutting down
 * takes the engine apart before the context and window it draws with.
 */
#include "Support/Engine/EngineTestHost.h"

#include "Engine/Services/Engine.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Core/SdlRenderWindow.h"
#include "Engine/GUI/ImguiManager.h"
#include "Engine/Scripting/ScriptRuntime.h"

#include <OgreException.h>
#include <OgreResourceGroupManager.h>
#include <OgreRoot.h>
#include <SDL.h>
#include <imgui.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

EngineTestHost::EngineTestHost(const std::string& projectPath, int width, int height)
{
    // Folder names are appended directly, so the path needs its trailing slash. It should also be
    // absolute, because the working folder moves there before the engine is given the same path.
    boost::filesystem::create_directories(projectPath + "Assets");
    boost::filesystem::create_directories(projectPath + "Settings");
    // The engine writes its log into the working folder; tests run side by side, each in its project.
    boost::filesystem::current_path(projectPath);
    if (!initSdlVideo())
        throw std::runtime_error(std::string("SDL_Init: ") + SDL_GetError());
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window = SDL_CreateWindow("Orvik Engine test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window)
        throw std::runtime_error(std::string("SDL_CreateWindow: ") + SDL_GetError());
    context = SDL_GL_CreateContext(window);
    if (!context)
        throw std::runtime_error(std::string("SDL_GL_CreateContext: ") + SDL_GetError());
    if (SDL_GL_MakeCurrent(window, context) != 0)
        throw std::runtime_error(std::string("SDL_GL_MakeCurrent: ") + SDL_GetError());

    // The engine outlives the host: what an earlier test changed goes back to the engine's defaults.
    engine.pluginFolder = ORVIK_OGRE_PLUGIN_FOLDER;
    engine.setRootPath(projectPath);
    engine.setAssetsPath(projectPath + "Assets/");
    engine.libraryPath = projectPath + "Library/";
    engine.cachePath = projectPath + "Assets/Cache/";
    engine.mainAssemblyPath = projectPath + "Project/bin/Debug/MainAssembly.dll";
    engine.setMonoPath("/usr/");
    engine.setBuiltinResourcesPath(std::string(ORVIK_BUILD_DIR) + "BuiltinResources/");
    SDL_Window* target = window;
    // The hook goes with the host, or the next host's engine would render into this host's window.
    hookIndex = engine.sceneManagerCreatedHooks.size();
    // The window pointer is captured by value, so the hook does not depend on the host object
    // itself.
    engine.sceneManagerCreatedHooks.push_back(
        [target]() { engine.setRenderWindow(createRenderWindowOnSdlWindow(target, "Test window")); });
}

EngineTestHost::~EngineTestHost()
{
    shutdown();
    // Cuts the list back to its length before this host: with two hooks present earlier, the index
    // is 2 and the third goes, along with any added later. The check keeps resize from growing a
    // list that is already shorter, which would add empty hooks.
    if (hookIndex < engine.sceneManagerCreatedHooks.size())
        engine.sceneManagerCreatedHooks.resize(hookIndex);
}

// Starts without loading resources, so the "Assets" group and the ImGui manager are made by hand,
// after init because the manager takes the engine's scene manager. An OGRE exception becomes false
// with its text in `error`; other exceptions pass through.
bool EngineTestHost::start()
{
    try
    {
        engine.init(Engine::EditorMode, false, "Orvik Engine game");
        // What resource set-up does for the editor's user interface.
        Ogre::ResourceGroupManager::getSingleton().createResourceGroup("Assets");
        Ogre::ImguiManager::createSingleton();
        Ogre::ImguiManager::getSingleton().init(engine.sceneManager);
        ImGui::GetIO().IniFilename = nullptr;
        return true;
    }
    catch (const Ogre::Exception& failure)
    {
        error = failure.getFullDescription();
        return false;
    }
}

bool EngineTestHost::startWithResources(bool unpacked)
{
    try
    {
        engine.init(Engine::EditorMode, false, "Orvik Engine game");
        engine.loadResources(unpacked);
        // With no file name ImGui neither reads nor writes a layout, so no test inherits window
        // positions from another.
        ImGui::GetIO().IniFilename = nullptr;
        return true;
    }
    catch (const Ogre::Exception& failure)
    {
        error = failure.getFullDescription();
        return false;
    }
}

void EngineTestHost::loadScripts()
{
    // Where a compile places it: beside the game assembly.
    const std::string folder = FileSystemHelpers::getFilePath(engine.scriptRuntime->mainAssemblyPath);
    boost::filesystem::create_directories(folder);
    // The copy has to be in place before loadAssemblies runs.
    FileSystemHelpers::copyFile(std::string(ORVIK_BUILD_DIR) + "OrvikEngine.dll", folder + "OrvikEngine.dll");
    engine.scriptRuntime->loadAssemblies();
}

void EngineTestHost::renderFrame()
{
    engine.root->renderOneFrame();
}

void EngineTestHost::shutdown()
{
    engine.shutdown();
    // Clearing both pointers makes a second call, such as the destructor's after an explicit
    // shutdown, skip what is already destroyed.
    if (context)
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
    context = nullptr;
    if (window)
        SDL_DestroyWindow(window);
    window = nullptr;
    SDL_Quit();
}

bool initSdlVideo()
{
    // Without the hint a failed connection would fall through to SDL's other drivers, whose GL contexts GLX
    // cannot see.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    const int tries = 10;
    // The display may not accept a connection at once, so a failure is retried after 100 ms. Ten
    // tries have nine pauses, at most 0.9 seconds of waiting, with none after the last.
    for (int attempt = 1; attempt <= tries; ++attempt)
    {
        if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) == 0)
            return true;
        if (attempt < tries)
            SDL_Delay(100);
    }
    std::cerr << "SDL_Init failed " << tries << " times: " << SDL_GetError() << '\n';
    return false;
}

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string,
// just as an empty file does.
std::string readWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

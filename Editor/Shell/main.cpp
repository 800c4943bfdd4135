// The editor program: opens its window, starts the engine in editor mode on a project and renders until
// the window closes. The project selector, menus and windows of the editor are not there yet; until then
// the program opens the project folder given as its argument, or a default project in the user's data
// folder.

#include "Editor/Shell/ProjectPaths.h"
#include "Engine/Core/Engine.h"
#include "Engine/Core/SdlRenderWindow.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Platform/MessageBox.h"
#include "Platform/ProgramPaths.h"

#include <OgreCamera.h>
#include <OgreException.h>
#include <OgreRenderWindow.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreViewport.h>
#include <SDL.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0)
    {
        std::printf("Error: %s\n", SDL_GetError());
        return -1;
    }

    const std::string projectPath =
        ProjectPaths::withTrailingSlash(argc > 1 ? std::string(argv[1]) : Platform::userDataFolder() + "Projects/Untitled/");
    ProjectPaths::createProjectFolders(projectPath);

    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window = SDL_CreateWindow("Orvik Engine [OpenGL]", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          1280, 800, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_MAXIMIZED);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context)
    {
        Platform::MessageBox::show("Error", std::string("The editor window cannot be opened: ") + SDL_GetError());
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
        return -1;
    }
    SDL_GL_MakeCurrent(window, context);

    ProjectPaths::setEnginePaths(projectPath);
    engine.sceneManagerCreatedHooks.push_back(
        [window]() { engine.setRenderWindow(createRenderWindowOnSdlWindow(window, "Orvik Engine")); });

    int status = 0;
    try
    {
        engine.init(Engine::EditorMode, false, "Orvik Engine game");
        engine.scriptRuntime->loadAssemblies();
        engine.loadResources(true);
        // The editor's grey backdrop until its scene view and windows draw over it.
        Ogre::Camera* camera = engine.sceneManager->createCamera("EditorCamera");
        engine.renderWindow->addViewport(camera)->setBackgroundColour(Ogre::ColourValue(0.5f, 0.5f, 0.5f));
        bool quit = false;
        while (!quit)
        {
            SDL_Event event;
            while (SDL_PollEvent(&event))
            {
                if (event.type == SDL_QUIT)
                    quit = true;
            }
            engine.root->renderOneFrame();
            SDL_GL_SwapWindow(window);
            SDL_Delay(25);
        }
    }
    catch (const Ogre::Exception& error)
    {
        Platform::MessageBox::show("Error", error.getFullDescription());
        status = 1;
    }
    catch (const std::exception& error)
    {
        Platform::MessageBox::show("Error", error.what());
        status = 1;
    }

    // OGRE's root must be gone before the GL context and the window it draws into.
    engine.shutdown();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return status;
}

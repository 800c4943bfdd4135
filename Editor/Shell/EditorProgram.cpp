#include "Editor/Shell/EditorProgram.h"

#include "Editor/Shell/MainWindow.h"
#include "Engine/Core/FileSystemHelpers.h"

#include <SDL.h>

#include <cstdio>
#include <memory>

namespace
{
// A folder given on the command line is prepared as the selector prepares the project it opens: the C# project
// and its copy of this editor's engine assembly come before the first compile of the scripts, which copies it.
void useProjectFolder(std::string folder, ProjectSelector& selector)
{
    folder = FileSystemHelpers::backslashesToSlashes(folder);
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    FileSystemHelpers::createDirectory(folder + "Assets/", true);
    const std::string name = FileSystemHelpers::getFileName(folder.substr(0, folder.size() - 1));
    selector.prepareProject(folder, name);
    setProjectPath(folder);
    setProjectName(name);
}
}

int EditorProgram::run(const std::vector<std::string>& arguments)
{
    // OGRE's GL render system draws through GLX: a failed X connection must not fall through to another driver.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0)
    {
        std::printf("Error: %s\n", SDL_GetError());
        return -1;
    }
    bool chosen = true;
    selector.engineAssemblyPath = editorFolder + "OrvikEngine.dll";
    if (!arguments.empty() && !arguments.front().empty())
        useProjectFolder(arguments.front(), selector);
    else
        chosen = selector.run() == 0;
    if (chosen)
    {
        const std::unique_ptr<MainWindow> window(new MainWindow());
        window->editorFolder = editorFolder;
        window->run();
    }
    SDL_Quit();
    return 0;
}

#include "Editor/Shell/EditorProgram.h"

#include "Editor/Shell/MainWindow.h"
#include "Engine/Core/FileSystemHelpers.h"

#include <SDL.h>

#include <cstdio>
#include <memory>

namespace
{
void useProjectFolder(std::string folder)
{
    folder = FileSystemHelpers::backslashesToSlashes(folder);
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    for (const char* subfolder : {"Assets/", "Temp/", "Settings/", "Library/", "Project/"})
        FileSystemHelpers::createDirectory(folder + subfolder, true);
    setProjectPath(folder);
    setProjectName(FileSystemHelpers::getFileName(folder.substr(0, folder.size() - 1)));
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
    if (!arguments.empty() && !arguments.front().empty())
        useProjectFolder(arguments.front());
    else
    {
        selector.engineAssemblyPath = editorFolder + "OrvikEngine.dll";
        chosen = selector.run() == 0;
    }
    if (chosen)
    {
        const std::unique_ptr<MainWindow> window(new MainWindow());
        window->editorFolder = editorFolder;
        window->run();
    }
    SDL_Quit();
    return 0;
}

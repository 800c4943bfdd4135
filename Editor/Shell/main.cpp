// The editor program. `OrvikEditor PROJECT_FOLDER` opens that project (its folders are created when missing);
// without an argument the editor opens the default project in the user's data folder.

#include "Editor/Shell/MainWindow.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Platform/ProgramPaths.h"

#include <SDL.h>

#include <cstdio>
#include <string>

namespace
{
void useProject(std::string folder)
{
    folder = FileSystemHelpers::backslashesToSlashes(folder);
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    for (const char* subfolder : {"Assets/", "Temp/", "Settings/", "Library/", "Project/"})
        FileSystemHelpers::createDirectory(folder + subfolder, true);
    projectPath = folder;
    projectName = FileSystemHelpers::getFileName(folder.substr(0, folder.size() - 1));
}
}

int main(int argc, char** argv)
{
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0)
    {
        std::printf("Error: %s\n", SDL_GetError());
        return -1;
    }
    useProject(argc > 1 ? std::string(argv[1]) : Platform::userDataFolder() + "Projects/Untitled/");
    // Created once and kept until the process ends, like the windows it owns.
    MainWindow* window = new MainWindow();
    window->run();
    SDL_Quit();
    return 0;
}

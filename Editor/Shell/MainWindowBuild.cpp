// MainWindow: the game build's output folder, and the relaunch of the editor for New and Open Project.

#include "Editor/Shell/MainWindow.h"

#include "Editor/Project/ProjectExporter.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Platform/ProgramPaths.h"

void MainWindow::buildProject()
{
    consoleWindow->clear();
    Platform::FileDialog::Request request;
    request.mode = Platform::FileDialog::Mode::PickFolder;
    request.title = "Build";
    buildFolderDialog.open(request, [this](const Platform::FileDialog::Result& result) {
        if (!result.ok)
            return;
        std::string folder = FileSystemHelpers::backslashesToSlashes(result.path);
        if (folder.empty() || folder.back() != '/')
            folder += '/';
        if (!FileSystemHelpers::pathExists(folder))
            return;
        addDeferredAction([folder]() { ProjectExporter::Build(projectName, folder); });
    });
}

void MainWindow::relaunchEditor()
{
    confirmSaveModifiedScene([this] { launchNewEditor(); });
}

void MainWindow::launchNewEditor()
{
    const std::string program = Platform::programPath();
    if (program.empty())
    {
        consoleWindow->log("Relaunch: the editor's own program cannot be found; the editor stays open",
                           ConsoleWindow::Error);
        return;
    }
    // The new instance gets no arguments: like every start, it begins with the project selector.
    const Platform::ChildProcess::Result result = launchProgram(program, {});
    if (!result.started)
    {
        // Quitting now would leave the user with no editor at all.
        consoleWindow->log("Relaunch: the new editor " + result.error + "; the editor stays open",
                           ConsoleWindow::Error);
        return;
    }
    quit = true;
}

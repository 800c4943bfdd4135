// MainWindow: Play, which runs the open scene in the game player and shows what the player prints.

#include "Editor/Shell/MainWindow.h"

#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/EditorSettings.h"
#include "Engine/Core/CodePageHelpers.h"
#include "Engine/Services/Engine.h"

#include <OgreRoot.h>

std::string MainWindow::playerProgram() const
{
    return playerProgramPath.empty() ? editorFolder + "Player" : playerProgramPath;
}

std::vector<std::string> MainWindow::playerArguments() const
{
    // The resolution menu changes "Editor.settings" at once, so the file holds the current choice.
    EditorSettings settings;
    settings.load(settingsPath + "Editor.settings");
    return {projectName + ".exe",
            projectPath,
            debugAssemblyPath,
            currentScenePath,
            "useUnpackedResources",
            std::to_string(settings.playWidth),
            std::to_string(settings.playHeight),
            settings.playFullscreen ? "true" : "false"};
}

void MainWindow::play()
{
    if (consoleWindow->clearOnPlay)
        consoleWindow->clear();
    const std::string program = playerProgram();
    const std::vector<std::string> arguments = playerArguments();
    consoleWindow->scrollToBottom = true;
    // No events are read while the player runs; one frame per line lets the console be seen to fill.
    const Platform::ChildProcess::Result result =
        Platform::ChildProcess::run(program, arguments, [](const std::string& line) {
            consoleWindow->log(CodePageHelpers::acpToUtf8(line), ConsoleWindow::CompilerOutput);
            if (engine.root)
                engine.root->renderOneFrame();
        });
    if (!result.started)
        consoleWindow->log("Play: the game player " + result.error, ConsoleWindow::Error);
    else if (!result.error.empty())
        consoleWindow->log("Play: while the game player ran, " + result.error, ConsoleWindow::Error);
    consoleWindow->scrollToBottom = false;
}

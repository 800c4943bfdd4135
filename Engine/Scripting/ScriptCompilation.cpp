#include "Engine/Scripting/ScriptRuntime.h"

#include "Engine/Services/Engine.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Platform/ChildProcess.h"

#include <string>
#include <vector>

namespace
{
void collectScripts(const std::string& folder, std::vector<std::string>& scripts)
{
    if (!FileSystemHelpers::isDirectory(folder))
        return;
    FileSystemHelpers::listFiles(folder, true, {}, [&](const std::string& parent, const std::string& name) {
        if (FileSystemHelpers::getExtension(name) == "cs")
            scripts.push_back(parent + name);
    });
}
}

void ScriptRuntime::compileScripts(int configuration, bool report)
{
    if (report && logCallback)
        logCallback("Compiling scripts...");
    const bool release = configuration == 1;
    const std::string outputFolder = scriptProjectPath + "bin/" + (release ? "Release/" : "Debug/");
    FileSystemHelpers::createDirectory(scriptProjectPath + "bin/Debug/", true);
    FileSystemHelpers::createDirectory(scriptProjectPath + "bin/Release/", true);

    // The C# project keeps its own copy of the engine assembly; a project made before it existed gets one.
    const std::string engineCopy = scriptProjectPath + "OrvikEngine.dll";
    if (!FileSystemHelpers::fileExists(engineCopy))
        FileSystemHelpers::copyFile(engineAssemblyPath, engineCopy);
    FileSystemHelpers::copyFile(engineCopy, outputFolder + "OrvikEngine.dll");

    std::vector<std::string> sources;
    collectScripts(engine.assetsPath, sources);
    if (FileSystemHelpers::fileExists(scriptProjectPath + "Main.cs"))
        sources.push_back(scriptProjectPath + "Main.cs");

    compileOutput.clear();
    const auto addLine = [&](const std::string& line) {
        if (report && compilerOutputCallback)
            compilerOutputCallback(line);
        compileOutput += line + "\n";
    };
    if (!sources.empty())
    {
        // Each path is one argument and absolute (it starts with "/"), so no file name can act as an option.
        std::vector<std::string> arguments = {monoPath + "lib/mono/4.5/mcs.exe",
                                              "-codepage:utf8",
                                              "--stacktrace",
                                              release ? "-debug-" : "-debug+",
                                              "-r:" + engineCopy,
                                              "-target:library",
                                              "-out:" + outputFolder + "MainAssembly.dll"};
        arguments.insert(arguments.end(), sources.begin(), sources.end());
        const Platform::ChildProcess::Result result =
            Platform::ChildProcess::run(monoPath + "bin/mono", arguments, addLine, std::string(), compileTimeLimit);
        if (!result.started)
            addLine("The C# compiler " + result.error);
        else if (result.timedOut)
            addLine("The C# compiler did not finish within " + std::to_string(compileTimeLimit.count()) +
                    " s and was stopped");
    }
    if (report && logCallback)
        logCallback("--Done--");
}

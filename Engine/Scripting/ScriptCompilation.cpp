#include "Engine/Scripting/ScriptRuntime.h"

#include "Engine/Services/Engine.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Platform/ChildProcess.h"

#include <sys/stat.h>

#include <cstdlib>

#include <string>
#include <vector>

namespace
{
// The real path of a folder, ending in "/"; "" when it cannot be resolved.
std::string realFolder(const std::string& folder)
{
    char* resolved = ::realpath(folder.c_str(), nullptr);
    if (!resolved)
        return std::string();
    std::string path(resolved);
    std::free(resolved);
    return path.back() == '/' ? path : path + "/";
}

// A regular file, or a link to one inside the project: an editor's lock file (a dangling ".#Mover.cs" link) or a
// folder named like a script would stop every compile, and a link out of the project would compile a file the
// project does not hold.
bool isScriptFile(const std::string& path, const std::string& projectFolder)
{
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0)
        return false;
    if (S_ISREG(status.st_mode))
        return true;
    if (!S_ISLNK(status.st_mode) || projectFolder.empty() || ::stat(path.c_str(), &status) != 0 ||
        !S_ISREG(status.st_mode))
        return false;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return false;
    const bool inside = std::string(resolved).compare(0, projectFolder.size(), projectFolder) == 0;
    std::free(resolved);
    return inside;
}

void collectScripts(const std::string& folder, std::vector<std::string>& scripts)
{
    if (!FileSystemHelpers::isDirectory(folder))
        return;
    // The assets folder's parent is the project.
    const std::string projectFolder = realFolder(folder + "..");
    // getExtension folds the case, so "Enemy.CS" is a script too.
    FileSystemHelpers::listFiles(folder, true, {}, [&](const std::string& parent, const std::string& name) {
        if (FileSystemHelpers::getExtension(name) == "cs" && isScriptFile(parent + name, projectFolder))
            scripts.push_back(parent + name);
    });
}

// What a compile leaves of its output: a compile that writes nothing leaves the file as it was.
struct OutputStamp
{
    bool exists = false;
    struct timespec time = {};
    off_t size = 0;

    explicit OutputStamp(const std::string& path)
    {
        struct stat status;
        exists = ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
        if (exists)
        {
            time = status.st_mtim;
            size = status.st_size;
        }
    }
    bool differsFrom(const OutputStamp& other) const
    {
        return exists != other.exists || time.tv_sec != other.time.tv_sec || time.tv_nsec != other.time.tv_nsec ||
               size != other.size;
    }
};
}

bool ScriptRuntime::compileScripts(int configuration, bool report)
{
    if (report && logCallback)
        logCallback("Compiling scripts...");
    const bool release = configuration == 1;
    const std::string outputFolder = scriptProjectPath + "bin/" + (release ? "Release/" : "Debug/");
    const std::string output = outputFolder + "MainAssembly.dll";
    FileSystemHelpers::createDirectory(scriptProjectPath + "bin/Debug/", true);
    FileSystemHelpers::createDirectory(scriptProjectPath + "bin/Release/", true);

    // The C# project keeps its own copy of the engine assembly; a project made before it existed gets one.
    const std::string engineCopy = scriptProjectPath + "OrvikEngine.dll";
    if (!FileSystemHelpers::fileExists(engineCopy))
        FileSystemHelpers::copyFile(engineAssemblySource, engineCopy);
    // The copy replaces the file (a new one renamed over it), so an engine assembly that a load has open keeps
    // the bytes it mapped.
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
    std::string failure;
    if (!sources.empty())
    {
        const OutputStamp before(output);
        // Each path is one argument and absolute (it starts with "/"), so no file name can act as an option.
        std::vector<std::string> arguments = {monoPath + "lib/mono/4.5/mcs.exe",
                                              "-codepage:utf8",
                                              "--stacktrace",
                                              release ? "-debug-" : "-debug+",
                                              "-r:" + engineCopy,
                                              "-target:library",
                                              "-out:" + output};
        arguments.insert(arguments.end(), sources.begin(), sources.end());
        const Platform::ChildProcess::Result result =
            Platform::ChildProcess::run(monoPath + "bin/mono", arguments, addLine, std::string(), compileTimeLimit);
        if (!result.started)
        {
            addLine("The C# compiler " + result.error);
            failure = "the compiler could not be started";
        }
        else if (result.timedOut)
        {
            addLine("The C# compiler did not finish within " + std::to_string(compileTimeLimit.count()) +
                    " s and was stopped");
            failure = "the compiler was stopped after " + std::to_string(compileTimeLimit.count()) + " s";
        }
        else if (result.exitCode != 0)
            failure = "exit code " + std::to_string(result.exitCode);
        else if (const OutputStamp after(output); !after.exists || !after.differsFrom(before))
            failure = "the compiler wrote no " + output;
    }
    lastCompileFailed = !failure.empty();
    if (lastCompileFailed)
        log(LogError, "The scripts did not compile (" + failure + "); " +
                          (FileSystemHelpers::fileExists(output) ? "the game assembly of the previous compile is kept"
                                                                 : "there is no game assembly yet"));
    if (report && logCallback)
        logCallback("--Done--");
    return !lastCompileFailed;
}

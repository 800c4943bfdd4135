#pragma once

#include "Engine/Scripting/ScriptRuntime.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

typedef struct _MonoClass MonoClass;

// Where the build put the engine assembly and the test scripts.
inline std::string engineAssemblyFile()
{
    return std::string(ORVIK_BUILD_DIR) + "OrvikEngine.dll";
}
inline std::string testScriptsFile()
{
    return std::string(ORVIK_TEST_SCRIPTS_ASSEMBLY);
}

// Collects what a script host logs.
struct LogRecorder
{
    std::vector<std::pair<int, std::string>> lines;

    ScriptRuntime::LogSink sink()
    {
        return [this](int type, const std::string& text) { lines.emplace_back(type, text); };
    }
    bool contains(const std::string& part, int type = -1) const
    {
        for (const auto& line : lines)
            if ((type < 0 || line.first == type) && line.second.find(part) != std::string::npos)
                return true;
        return false;
    }
    int countOfType(int type) const
    {
        int count = 0;
        for (const auto& line : lines)
            count += line.first == type ? 1 : 0;
        return count;
    }
    std::string all() const
    {
        std::string text;
        for (const auto& line : lines)
            text += std::to_string(line.first) + ": " + line.second + "\n";
        return text;
    }
};

// Makes a host whose game assembly is the test scripts by default; the build put a copy of the engine assembly
// beside them, where the host looks for it.
inline std::unique_ptr<ScriptRuntime> makeRuntime(LogRecorder& log, const std::string& gameAssembly = testScriptsFile(),
                                                  const std::string& monoPrefix = "/usr/")
{
    auto runtime = std::make_unique<ScriptRuntime>(monoPrefix, gameAssembly, log.sink());
    runtime->engineAssemblySource = engineAssemblyFile();
    return runtime;
}

class TempFolder;

// The file's bytes; "" when it cannot be read.
std::string readBytes(const std::string& path);
// Writes a game assembly as `relativeFolder` + "MainAssembly.dll" in the folder, with the build's engine assembly
// beside it as a compile leaves them; returns the game assembly's full path.
std::string placeCompiledAssemblies(const TempFolder& folder, const std::string& relativeFolder,
                                    const std::string& gameAssemblyFile);
// A class of the test scripts ("Thrower", or with its namespace "Calls.Probe"), or null.
MonoClass* testScriptClass(const ScriptRuntime& runtime, const char* name);
// The value of a static int field of a class of the test scripts. Mono runs no static initialiser for this
// read, so it fits counters that managed code has already touched.
int staticIntField(const ScriptRuntime& runtime, const char* className, const char* fieldName);
// The result of a parameterless static method returning int of a class of the test scripts; -1 when missing.
int staticIntMethod(const ScriptRuntime& runtime, const char* className, const char* methodName);
// Runs a full collection, so that unpinned or unreferenced objects would move or go.
void collectGarbage();

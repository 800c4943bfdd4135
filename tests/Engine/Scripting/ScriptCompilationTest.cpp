#include "ScriptingTestSupport.h"

#include "Engine/Services/Engine.h"
#include "Support/TempFolder.h"

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <string>

namespace
{
// A project with one script, and a Mono prefix whose "bin/mono" is the given shell script instead of Mono.
class FakeCompilerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.writeFile("Assets/Scripts/Mover.cs", "public class Mover {}\n");
        engine.setAssetsPath(folder.filePath("Assets/"));
        runtime = makeRuntime(log);
        runtime->scriptProjectPath = folder.filePath("Project/");
    }

    void TearDown() override { engine.setAssetsPath(""); }

    void useCompiler(const std::string& script)
    {
        const std::string mono = folder.writeFile("Mono/bin/mono", "#!/bin/sh\n" + script);
        chmod(mono.c_str(), 0755);
        runtime->monoPath = folder.filePath("Mono/");
    }

    // Compiles and gives the seconds it took.
    double compile()
    {
        const auto start = std::chrono::steady_clock::now();
        runtime->compileScripts(0, false);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    TempFolder folder{"orvik-compile"};
    LogRecorder log;
    std::unique_ptr<ScriptRuntime> runtime;
};
}

TEST_F(FakeCompilerTest, aCompilerThatLeavesAProgramRunningIsDoneWhenItEnds)
{
    // The background sleep keeps the compiler's output open, as a build server started by a compiler would.
    useCompiler("echo 'compiler ran'\nsleep 20 &\necho $! > \"$0.sleeper\"\n");
    const double seconds = compile();
    kill(std::stoi(folder.readFile("Mono/bin/mono.sleeper")), SIGKILL);
    EXPECT_EQ("compiler ran\n", runtime->compileOutput);
    EXPECT_LT(seconds, 10.0) << "the compile waited for the end of the output, which the sleep holds for 20 s";
}

TEST_F(FakeCompilerTest, aCompilerThatNeverEndsIsStoppedAtTheTimeLimitAndSaysSo)
{
    useCompiler("echo 'compiler ran'\nexec sleep 30\n");
    runtime->compileTimeLimit = std::chrono::seconds(1);
    const double seconds = compile();
    EXPECT_EQ("compiler ran\n"
              "The C# compiler did not finish within 1 s and was stopped\n",
              runtime->compileOutput);
    EXPECT_LT(seconds, 10.0) << "the 30 s compiler was not stopped at its 1 s limit";
}

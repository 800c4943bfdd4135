/*
 * Checks how the runtime turns a project's C# files into the game assembly, and how it reports and
 * recovers when that fails. One fixture puts a small shell script in the compiler's place, which
 * gives full control over output, exit code and running time. The other runs the real Mono
 * compiler and then loads the result to see which classes it contains. Both build a temporary
 * project, point the engine's assets path at it and create a runtime that reports into a log
 * recorder. The tests then read the return value, the runtime's state, the log and the files on
 * disk.
 */
#include "ScriptingTestSupport.h"

#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Scripting/ScriptInstance.h"
#include "Engine/Services/Engine.h"
#include "Support/TempFolder.h"

#include <mono/metadata/class.h>
#include <mono/metadata/image.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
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

    // The assets path lives in the global engine, so it must not go on pointing into this test's
    // folder.
    void TearDown() override { engine.setAssetsPath(""); }

    // The runtime starts bin/mono below monoPath as a program, so the file needs its "#!" line and
    // the execute permission. It receives the arguments meant for the real compiler, which a
    // script can read through "$@".
    void useCompiler(const std::string& script)
    {
        const std::string mono = folder.writeFile("Mono/bin/mono", "#!/bin/sh\n" + script);
        chmod(mono.c_str(), 0755);
        runtime->monoPath = folder.filePath("Mono/");
    }

    // Compiles and gives the seconds it took.
    double compile()
    {
        // The steady clock is not affected by changes to the system time. The compile's result is
        // dropped here; callers look at the runtime's state instead.
        const auto start = std::chrono::steady_clock::now();
        runtime->compileScripts(0, false);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // The runtime is given the log, so the log is declared before it and is destroyed after it.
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
    // The script wrote the process id of its background sleep next to itself, as "$0.sleeper". The
    // test ends that process here so that it does not run on for the rest of its 20 s.
    kill(std::stoi(folder.readFile("Mono/bin/mono.sleeper")), SIGKILL);
    EXPECT_EQ("compiler ran\n", runtime->compileOutput);
    // The bound of 10 s lies well away from both outcomes: a moment if the runtime waits for the
    // compiler's own end, 20 s if it waits for its output to close.
    EXPECT_LT(seconds, 10.0) << "the compile waited for the end of the output, which the sleep holds for 20 s";
}

TEST_F(FakeCompilerTest, aCompilerThatNeverEndsIsStoppedAtTheTimeLimitAndSaysSo)
{
    // With exec the sleep replaces the shell, so the process the runtime started is itself the one
    // that does not end, and no child is left behind when it is stopped.
    useCompiler("echo 'compiler ran'\nexec sleep 30\n");
    runtime->compileTimeLimit = std::chrono::seconds(1);
    const double seconds = compile();
    // What the compiler printed before it was stopped is kept, and the runtime adds its own line
    // after it.
    EXPECT_EQ("compiler ran\n"
              "The C# compiler did not finish within 1 s and was stopped\n",
              runtime->compileOutput);
    EXPECT_LT(seconds, 10.0) << "the 30 s compiler was not stopped at its 1 s limit";
    EXPECT_TRUE(runtime->lastCompileFailed);
    EXPECT_TRUE(log.contains("The scripts did not compile (the compiler was stopped after 1 s); there is no game "
                             "assembly yet",
                             ScriptRuntime::LogError))
        << log.all();
}

TEST_F(FakeCompilerTest, aCompileCountsAsDoneOnlyWithExitCodeZeroAndAFreshOutput)
{
    const std::string output = "Project/bin/Debug/MainAssembly.dll";
    struct Case
    {
        const char* what;
        std::string compiler; // empty: no compiler program at all
        // Whether an assembly with the content "earlier" is in place before the compile. It
        // decides how the error message ends: the assembly is kept, or there is none yet.
        bool earlierOutput;
        const char* error; // empty: the compile succeeded
    };
    // The first script goes through its arguments, strips "-out:" from the one that starts with it
    // and writes to the path that remains, as a compiler would. The script that is killed sends
    // signal 9 to its own shell, which is reported as 128 + 9 = 137.
    const std::vector<Case> cases = {
        {"writes its output", "for a in \"$@\"; do case $a in -out:*) echo new > \"${a#-out:}\";; esac; done\n", true,
         ""},
        {"fails", "echo 'Mover.cs(1,1): error CS1525'\nexit 1\n", true,
         "The scripts did not compile (exit code 1); the game assembly of the previous compile is kept"},
        {"fails before any compile did", "exit 1\n", false,
         "The scripts did not compile (exit code 1); there is no game assembly yet"},
        {"ends well but writes nothing", "exit 0\n", true,
         "the game assembly of the previous compile is kept"},
        {"is killed", "kill -9 $$\n", false,
         "The scripts did not compile (exit code 137); there is no game assembly yet"},
        {"cannot be started", "", true,
         "The scripts did not compile (the compiler could not be started); the game assembly of the previous "
         "compile is kept"},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        log.lines.clear();
        // The cases share one project folder, so the output of the case before is removed first; a
        // missing file is fine here.
        std::remove(folder.filePath(output).c_str());
        if (entry.earlierOutput)
            folder.writeFile(output, "earlier");
        // No bin/mono exists below this folder, so there is nothing that could be started.
        if (entry.compiler.empty())
            runtime->monoPath = folder.filePath("NoMono/");
        else
            useCompiler(entry.compiler);
        std::vector<std::string> status;
        runtime->setLogCallback([&](const std::string& text) {
            // The result is known when the end is told.
            status.push_back(text + (runtime->lastCompileFailed ? " failed" : " finished"));
        });
        const bool compiled = runtime->compileScripts(0, true);
        // An empty error text marks the case that has to succeed.
        EXPECT_EQ(compiled, *entry.error == 0);
        EXPECT_EQ(runtime->lastCompileFailed, !compiled);
        // One message at the start and one at the end, on success and on failure alike. The check
        // is fatal because the lines below read both entries.
        ASSERT_EQ(status.size(), 2u);
        EXPECT_EQ(status[0].rfind("Compiling scripts... ", 0), 0u) << status[0];
        EXPECT_EQ(status[1], std::string("--Done--") + (compiled ? " finished" : " failed"));
        if (compiled)
        {
            EXPECT_EQ(log.countOfType(ScriptRuntime::LogError), 0) << log.all();
        }
        else
        {
            EXPECT_TRUE(log.contains(entry.error, ScriptRuntime::LogError)) << log.all();
        }
        if (entry.earlierOutput && !compiled)
        {
            // A failed compile has to leave the earlier assembly's content as it was, including
            // when the compiler ended with exit code 0 but wrote nothing.
            EXPECT_EQ(folder.readFile(output), "earlier");
        }
    }
}

TEST_F(FakeCompilerTest, anEmptyOutputThatWasThereBeforeIsNoFreshCompile)
{
    // The compiler claims success but leaves the earlier file untouched.
    folder.writeFile("Project/bin/Debug/MainAssembly.dll", "");
    useCompiler("exit 0\n");
    // Neither exit code 0 nor the presence of the output file is enough. An untouched file counts
    // as not written, and the message names the full path that was expected.
    EXPECT_FALSE(runtime->compileScripts(0, false));
    EXPECT_TRUE(log.contains("The scripts did not compile (the compiler wrote no " +
                                 folder.filePath("Project/bin/Debug/MainAssembly.dll") + ")",
                             ScriptRuntime::LogError))
        << log.all();
}

namespace
{
// A project compiled by Debian's real Mono compiler.
class RealCompilerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine.setAssetsPath(folder.filePath("Assets/"));
        // The runtime loads the assembly from the Debug path given here, whatever is compiled. The
        // first argument of compileScripts picks the folder written to: 0 for bin/Debug, 1 for
        // bin/Release.
        runtime = makeRuntime(log, folder.filePath("Project/bin/Debug/MainAssembly.dll"));
        runtime->scriptProjectPath = folder.filePath("Project/");
    }

    void TearDown() override { engine.setAssetsPath(""); }

    TempFolder folder{"orvik-mcs"};
    LogRecorder log;
    std::unique_ptr<ScriptRuntime> runtime;
};

// The class sits in the namespace Game, while the tests look it up by its bare name. The initial
// value 3 is read back later from a created object.
const char* const moverScript = "using OrvikEngine;\n"
                                "namespace Game\n"
                                "{\n"
                                "    public class Mover : MonoBehaviour\n"
                                "    {\n"
                                "        public int speed = 3;\n"
                                "    }\n"
                                "}\n";
}

TEST_F(RealCompilerTest, aScriptInNamespaceGameIsCompiledFoundAndAttached)
{
    folder.writeFile("Assets/Scripts/Mover.cs", moverScript);
    // Any letter case of the extension is a script; other files are not compiled.
    folder.writeFile("Assets/Enemies/Enemy.CS", "public class Enemy : OrvikEngine.MonoBehaviour {}\n");
    folder.writeFile("Assets/Deep/Er/Tiny.Cs", "public class Tiny : OrvikEngine.MonoBehaviour {}\n");
    folder.writeFile("Assets/Notes/readme.txt", "this is no C#\n");
    folder.writeFile("Assets/Notes/old.cs.bak", "this is no C# either\n");
    // This file lies directly in the project folder and not under Assets, and is still part of the
    // compile.
    folder.writeFile("Project/Main.cs", "public static class MainMarker {}\n");
    ASSERT_TRUE(runtime->compileScripts(0, false)) << runtime->compileOutput << log.all();
    EXPECT_TRUE(FileSystemHelpers::fileExists(folder.filePath("Project/OrvikEngine.dll")))
        << "the project got its copy of the engine assembly";
    ASSERT_TRUE(runtime->loadAssemblies()) << log.all();

    // The engine assembly comes from beside the game assembly in bin/Debug, not from the copy in
    // the project folder.
    EXPECT_EQ(std::string(mono_image_get_filename(runtime->engineImage)),
              folder.filePath("Project/bin/Debug/OrvikEngine.dll"));
    // Mover is in the namespace Game and the other two are in none; all are found by class name
    // alone.
    for (const char* name : {"Mover", "Enemy", "Tiny"})
        EXPECT_NE(runtime->findScriptClass(name), nullptr) << name;
    EXPECT_NE(mono_class_from_name(runtime->mainImage, "", "MainMarker"), nullptr) << "Main.cs is compiled too";

    // The address of this int serves as an owner that is not null. No scene exists in this test,
    // so nothing here may use it as a real node.
    int node = 0;
    ScriptInstance mover(reinterpret_cast<Ogre::SceneNode*>(&node));
    mover.scriptClass = runtime->findScriptClass("Mover");
    mover.createInstance();
    ASSERT_NE(mover.managedObject, nullptr);
    const std::vector<ScriptFieldInfo> fields = runtime->getScriptFields(&mover);
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(fields[0].name, "speed");
    // No value was saved for the field, so the 3 comes from its initializer, which ran when the
    // managed object was created.
    EXPECT_EQ(fields[0].value.intValue, 3);
    EXPECT_EQ(log.countOfType(ScriptRuntime::LogError), 0) << log.all();
}

TEST_F(RealCompilerTest, aReleaseCompileWritesBinReleaseAndTheLoadKeepsTheDebugOutput)
{
    folder.writeFile("Assets/Mover.cs", moverScript);
    ASSERT_TRUE(runtime->compileScripts(0, false)) << runtime->compileOutput;
    // Written after the Debug compile, so Later ends up in the Release assembly alone. Whether the
    // class can be found then tells which of the two was loaded.
    folder.writeFile("Assets/Later.cs", "public class Later : OrvikEngine.MonoBehaviour {}\n");
    ASSERT_TRUE(runtime->compileScripts(1, false)) << runtime->compileOutput;
    EXPECT_TRUE(FileSystemHelpers::fileExists(folder.filePath("Project/bin/Release/MainAssembly.dll")));
    EXPECT_TRUE(FileSystemHelpers::fileExists(folder.filePath("Project/bin/Release/OrvikEngine.dll")));
    ASSERT_TRUE(runtime->loadAssemblies()) << log.all();
    EXPECT_NE(runtime->findScriptClass("Mover"), nullptr);
    EXPECT_EQ(runtime->findScriptClass("Later"), nullptr) << "the load read the Release output";
}

TEST_F(RealCompilerTest, aCompileErrorKeepsTheEarlierAssemblyAndSaysSo)
{
    folder.writeFile("Assets/Mover.cs", moverScript);
    ASSERT_TRUE(runtime->compileScripts(0, false)) << runtime->compileOutput;
    const std::string earlier = folder.readFile("Project/bin/Debug/MainAssembly.dll");
    folder.writeFile("Assets/Broken.cs", "public class Broken : OrvikEngine.MonoBehaviour { int x = \"text\"; }\n");
    std::vector<std::string> lines;
    runtime->setCompilerOutputCallback([&](const std::string& line) { lines.push_back(line); });
    EXPECT_FALSE(runtime->compileScripts(0, true));
    EXPECT_TRUE(log.contains("The scripts did not compile (exit code 1); the game assembly of the previous compile "
                             "is kept",
                             ScriptRuntime::LogError))
        << log.all();
    // Pins the file and the line but leaves the column open.
    EXPECT_NE(runtime->compileOutput.find("Broken.cs(1,"), std::string::npos) << runtime->compileOutput;
    EXPECT_NE(runtime->compileOutput.find("error CS0029"), std::string::npos) << runtime->compileOutput;
    EXPECT_FALSE(lines.empty());
    // Byte for byte the assembly of the first compile, which is why the load below still finds
    // Mover and not Broken.
    EXPECT_EQ(folder.readFile("Project/bin/Debug/MainAssembly.dll"), earlier);
    ASSERT_TRUE(runtime->loadAssemblies()) << log.all();
    EXPECT_NE(runtime->findScriptClass("Mover"), nullptr);
    EXPECT_EQ(runtime->findScriptClass("Broken"), nullptr);
}

TEST_F(RealCompilerTest, onlyRegularFilesAndLinksToFilesInsideTheProjectAreCompiled)
{
    folder.writeFile("Assets/Scripts/Mover.cs", moverScript);
    // An editor's lock file: a link that leads nowhere.
    std::filesystem::create_symlink("user@host.1234:1700000000", folder.filePath("Assets/Scripts/.#Mover.cs"));
    // A folder named like a script.
    std::filesystem::create_directories(folder.filePath("Assets/Folder.cs"));
    // A link to a script kept elsewhere in the project, and one to a file outside it.
    folder.writeFile("Shared/Helper.cs", "public class Helper : OrvikEngine.MonoBehaviour {}\n");
    // A relative link target counts from the link's own folder, so this leads from Assets to
    // Shared/Helper.cs in the same project.
    std::filesystem::create_symlink("../Shared/Helper.cs", folder.filePath("Assets/Helper.cs"));
    TempFolder outside{"orvik-mcs-outside"};
    // The content is not valid C#, so following the link to it would make the compile itself fail,
    // not just add a class.
    outside.writeFile("Stranger.cs", "public class Stranger : OrvikEngine.MonoBehaviour { broken }\n");
    std::filesystem::create_symlink(outside.filePath("Stranger.cs"), folder.filePath("Assets/Stranger.cs"));

    // Success already shows that the dead link, the folder and the outside file were left out:
    // handed to the compiler, they would have given errors.
    ASSERT_TRUE(runtime->compileScripts(0, false)) << runtime->compileOutput << log.all();
    ASSERT_TRUE(runtime->loadAssemblies()) << log.all();
    EXPECT_NE(runtime->findScriptClass("Mover"), nullptr);
    EXPECT_NE(runtime->findScriptClass("Helper"), nullptr) << "a link inside the project is followed";
    EXPECT_EQ(runtime->findScriptClass("Stranger"), nullptr) << "a link out of the project is not";
}

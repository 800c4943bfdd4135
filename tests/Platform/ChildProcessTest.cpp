/*
 * Runs real Unix programs and checks what comes back from the two ways to launch them: run, which
 * hands output to a callback line by line and returns the exit code, and start, which leaves the
 * program to itself. Most tests use the local helper, which gathers the lines, and then compare
 * them with the result. A program launched by start has no output to read here, so those tests
 * watch for a file it writes or for its /proc entry, in polling loops that give up after about
 * five seconds.
 */
#include "Platform/ChildProcess.h"

#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

using Platform::ChildProcess;

namespace
{
struct Outcome
{
    ChildProcess::Result result;
    std::vector<std::string> lines;
};

// The callback writes into a local through a reference, which holds as long as no line is
// delivered after ChildProcess::run has returned.
Outcome run(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder = "",
            std::chrono::milliseconds timeLimit = std::chrono::milliseconds::zero())
{
    Outcome outcome;
    outcome.result = ChildProcess::run(
        program, arguments, [&](const std::string& line) { outcome.lines.push_back(line); }, folder, timeLimit);
    return outcome;
}

// The steady clock cannot jump when the system time is changed, so the limits checked against it
// stay meaningful.
double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
}

TEST(ChildProcessTest, AnArgumentWithSpacesAndQuotesArrivesAsOneArgument)
{
    // A shell in between would split this at the spaces, expand $HOME and the star, and run the
    // part in backticks. The double space matters too: echo joins its arguments with single
    // spaces, so a split argument could not come back unchanged.
    const std::string argument = "it's \"a b\"  c; $HOME | `x` *";
    const Outcome outcome = run("/bin/echo", {argument});
    ASSERT_TRUE(outcome.result.started) << outcome.result.error;
    EXPECT_EQ(outcome.result.exitCode, 0);
    EXPECT_EQ(outcome.result.error, "");
    EXPECT_EQ(outcome.lines, std::vector<std::string>{argument});
}

TEST(ChildProcessTest, ProgramsWithoutSlashAreFoundInPath)
{
    const Outcome outcome = run("echo", {"one", "two"});
    ASSERT_TRUE(outcome.result.started) << outcome.result.error;
    EXPECT_EQ(outcome.lines, std::vector<std::string>{"one two"});
}

TEST(ChildProcessTest, AMissingProgramIsAClearError)
{
    // Three ways to miss: a path that does not exist, a bare name found in no PATH folder, and an
    // empty name.
    for (const std::string program : {"/nonexistent/program", "orvik-no-such-program-anywhere", ""})
    {
        bool called = false;
        const ChildProcess::Result result =
            ChildProcess::run(program, {"x"}, [&](const std::string&) { called = true; });
        EXPECT_FALSE(result.started) << program;
        EXPECT_FALSE(result.error.empty()) << program;
        // The text reaches users as it stands: it says what failed in words, without the class's name.
        EXPECT_EQ(result.error.find("ChildProcess"), std::string::npos) << result.error;
        // Searching for an empty string succeeds in any text, so the check would prove nothing for
        // the empty name.
        if (!program.empty())
        {
            EXPECT_NE(result.error.find(program), std::string::npos) << result.error;
        }
        EXPECT_FALSE(called);
    }
}

TEST(ChildProcessTest, ExitCodesPassThrough)
{
    EXPECT_EQ(run("/bin/true", {}).result.exitCode, 0);
    EXPECT_EQ(run("/bin/false", {}).result.exitCode, 1);
    EXPECT_EQ(run("/bin/sh", {"-c", "exit 42"}).result.exitCode, 42);
    // The shell sends SIGTERM to itself. SIGTERM is 15, so the expected code is 143.
    EXPECT_EQ(run("/bin/sh", {"-c", "kill -TERM $$"}).result.exitCode, 128 + 15) << "a signal gives 128 + signal";
}

TEST(ChildProcessTest, StdoutAndStderrArriveLineByLine)
{
    // The printf part covers three cases: "a" loses its carriage return, the empty line is kept,
    // and "last" is delivered although no newline ends it. "err" must also keep its place behind
    // "out", although it comes from the other stream.
    const Outcome outcome = run("/bin/sh", {"-c", "echo out; echo err >&2; printf 'a\\r\\n\\nlast'"});
    const std::vector<std::string> expected = {"out", "err", "a", "", "last"};
    EXPECT_EQ(outcome.lines, expected);
}

TEST(ChildProcessTest, LongOutputIsReadWhileTheProgramRuns)
{
    // The output is about 1.3 MB, far more than a pipe holds. A parent that waited for the exit
    // before reading would block seq on a full pipe and never return. Both runs, with and without
    // a limit, have to read as they go.
    for (const std::chrono::milliseconds limit : {std::chrono::milliseconds::zero(), std::chrono::milliseconds(60000)})
    {
        const Outcome outcome = run("seq", {"1", "200000"}, "", limit);
        ASSERT_EQ(outcome.lines.size(), 200000u) << "time limit " << limit.count() << " ms";
        EXPECT_EQ(outcome.lines.front(), "1");
        EXPECT_EQ(outcome.lines.back(), "200000");
        EXPECT_FALSE(outcome.result.timedOut);
    }
}

TEST(ChildProcessTest, TheCallReturnsWhenTheProgramEndsThoughAProgramItStartedKeepsItsOutputOpen)
{
    // The background sleep inherits the output pipe; only the shell is waited for.
    const auto start = std::chrono::steady_clock::now();
    // The shell prints the process id of the background sleep first, so that the test can end it
    // afterwards.
    const Outcome outcome = run("/bin/sh", {"-c", "sleep 20 & echo $!; echo done"});
    const double seconds = secondsSince(start);
    ASSERT_EQ(outcome.lines.size(), 2u);
    // The sleep outlives the call by design; without this it would linger for the rest of its 20
    // s.
    kill(std::stoi(outcome.lines[0]), SIGKILL);
    EXPECT_EQ(outcome.lines[1], "done");
    EXPECT_EQ(outcome.result.exitCode, 0);
    EXPECT_EQ(outcome.result.error, "");
    EXPECT_LT(seconds, 10.0) << "the call waited for the end of the output, which the sleep holds for 20 s";
}

TEST(ChildProcessTest, AProgramThatOutlivesItsTimeLimitIsKilledAndTheOthersAreLeftAlone)
{
    const std::chrono::milliseconds limit(300);
    const auto start = std::chrono::steady_clock::now();
    // With exec the sleep takes the place of the shell, so the process that is killed is the sleep
    // itself and none is left behind.
    const Outcome stuck = run("/bin/sh", {"-c", "echo before; exec sleep 30"}, "", limit);
    EXPECT_LT(secondsSince(start), 10.0) << "the 30 s sleep was not killed at its 300 ms limit";
    EXPECT_TRUE(stuck.result.started);
    EXPECT_TRUE(stuck.result.timedOut);
    // SIGKILL is 9, so a killed program reports 137, by the same rule as for other signals.
    EXPECT_EQ(stuck.result.exitCode, 128 + SIGKILL);
    EXPECT_EQ(stuck.result.error, "'/bin/sh' did not end within 300 ms and was killed");
    EXPECT_EQ(stuck.lines, std::vector<std::string>{"before"});

    // A program that closes its output early is still held to the limit.
    const Outcome silent = run("/bin/sh", {"-c", "exec sleep 30 >/dev/null 2>&1"}, "", limit);
    // Both streams go to /dev/null, so the pipe ends at once while the process lives on. The limit
    // must therefore cover the wait for the exit, not just the reading.
    EXPECT_TRUE(silent.result.timedOut);

    const Outcome quick = run("/bin/sh", {"-c", "echo fine; exit 3"}, "", std::chrono::milliseconds(60000));
    EXPECT_FALSE(quick.result.timedOut);
    EXPECT_EQ(quick.result.exitCode, 3);
    EXPECT_EQ(quick.result.error, "");
    EXPECT_EQ(quick.lines, std::vector<std::string>{"fine"});
}

TEST(ChildProcessTest, StandardInputIsEmpty)
{
    // Without arguments cat copies its input until the end, so an inherited terminal would make
    // this call hang.
    const Outcome outcome = run("/bin/cat", {});
    EXPECT_EQ(outcome.result.exitCode, 0);
    EXPECT_TRUE(outcome.lines.empty());
}

// A descriptor the editor holds without close-on-exec (its log file) must not reach the programs it starts.
TEST(ChildProcessTest, ChildrenGetOnlyTheStandardDescriptors)
{
    TempFolder temp;
    const int inherited = ::open((temp.path() + "log").c_str(), O_WRONLY | O_CREAT, 0644);
    // A lower number would be a standard descriptor, which the child has anyway, and the probe
    // would tell nothing.
    ASSERT_GE(inherited, 3);
    const std::string probe = "test -e /proc/self/fd/" + std::to_string(inherited) + " && echo open || echo closed";
    const Outcome waited = run("/bin/sh", {"-c", probe});
    EXPECT_EQ(waited.lines, std::vector<std::string>{"closed"});
    const std::string marker = temp.path() + "started";
    ChildProcess::start("/bin/sh", {"-c", probe + " > '" + marker + "'"});
    std::string seen;
    for (int attempt = 0; attempt < 100 && seen.empty(); ++attempt)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Reading from a file that is not there yet leaves the string empty, which keeps the loop
        // going, for at most 100 times 50 ms.
        std::ifstream(marker) >> seen;
    }
    ::close(inherited);
    EXPECT_EQ(seen, "closed") << "the started program wrote no answer within 5 s";
}

TEST(ChildProcessTest, RunsInTheGivenWorkingFolder)
{
    TempFolder temp;
    const Outcome outcome = run("/bin/pwd", {}, temp.path());
    std::string expected = temp.path();
    // The temp path ends in a slash, which pwd does not print.
    expected.pop_back();
    EXPECT_EQ(outcome.lines, std::vector<std::string>{expected});
    EXPECT_FALSE(run("/bin/pwd", {}, temp.path() + "missing/").result.started);
}

TEST(ChildProcessTest, AnEmptyCallbackIsAllowed)
{
    // Calling an empty std::function throws, so run has to check for one before it passes on the
    // line "x".
    EXPECT_EQ(ChildProcess::run("/bin/echo", {"x"}, nullptr).exitCode, 0);
}

TEST(ChildProcessTest, AnExceptionFromTheCallbackPassesAfterTheChildEnded)
{
    // The throw comes at the first line, while seq still has most of its million lines to write.
    EXPECT_THROW(ChildProcess::run("seq", {"1", "1000000"},
                                   [](const std::string&) { throw std::runtime_error("stop reading"); }),
                 std::runtime_error);
}

TEST(ChildProcessTest, StartReturnsOnceTheProgramRunsAndHandsItTheArgumentVector)
{
    TempFolder folder;
    // The shell writes to a ".part" file and then renames it, so the polling loop sees either no
    // file or the whole text. In the command line "sh" fills $0, which makes "two words" $1,
    // "$(not run)" $2 and this path $3.
    const std::string record = folder.filePath("arguments.txt");
    // The program writes its own arguments; the parent does not wait for it.
    const ChildProcess::Result result =
        ChildProcess::start("/bin/sh", {"-c", "printf '%s|%s' \"$1\" \"$2\" > \"$3.part\" && mv \"$3.part\" \"$3\"",
                                        "sh", "two words", "$(not run)", record});
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_TRUE(result.error.empty());
    std::string text;
    for (int attempt = 0; attempt < 500 && text.empty(); ++attempt)
    {
        std::ifstream file(record);
        std::getline(file, text);
        if (text.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ("two words|$(not run)", text) << "waited 5 s for the started program to write " << record;
}

TEST(ChildProcessTest, StartOfAMissingProgramIsNotStarted)
{
    const ChildProcess::Result result = ChildProcess::start("/no/such/program", {});
    EXPECT_FALSE(result.started);
    // The failure happens when the program is to be executed, yet the system's reason must reach
    // the caller's result.
    EXPECT_EQ("'/no/such/program' cannot be started: No such file or directory", result.error);
}

TEST(ChildProcessTest, AStartedProgramIsWaitedForAndLeavesNoZombie)
{
    const ChildProcess::Result result = ChildProcess::start("/bin/true", {});
    ASSERT_TRUE(result.started) << result.error;
    ASSERT_GT(result.processId, 0);
    // A zombie keeps its /proc entry (state "Z") until its parent waits for it.
    const std::string entry = "/proc/" + std::to_string(result.processId) + "/stat";
    std::string state = "running";
    for (int attempt = 0; attempt < 500 && !state.empty(); ++attempt)
    {
        std::ifstream stat(entry);
        std::string line;
        // The line reads like "1234 (true) Z 1 ...". The name in brackets may itself hold a
        // bracket, so the last one is taken, and two characters on stands the state. Once the
        // process is reaped the file cannot be read and the state becomes empty, which ends the
        // loop.
        state = std::getline(stat, line) ? line.substr(line.rfind(')') + 2, 1) : std::string();
        if (!state.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(state.empty()) << "waited 5 s for /bin/true to be reaped; its state is " << state;
}

#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace Platform
{
// Runs another program with an argument vector (never through a shell) and reads what it prints.
class ChildProcess
{
public:
    using LineCallback = std::function<void(const std::string& line)>;

    struct Result
    {
        bool started = false;  // false when the program could not be started at all
        int exitCode = -1;     // the program's exit code; 128 + signal number when a signal ended it
        bool timedOut = false; // the program outlived the time limit and was killed (exitCode is then 128 + 9)
        // Why the program could not be started or followed to its end, naming it in quotes
        // ("'/x/Player' cannot be started: No such file or directory"); empty on success.
        std::string error;
        int processId = -1; // `start` only: the started program's process id
    };

    // Starts `program` with `arguments` (argv[1...]; argv[0] is the program itself), joins its stdout and
    // stderr into one stream and hands every line (without "\n" or a final "\r") to `onLine` until the program
    // ends. A program without "/" is looked up in PATH. Standard input is /dev/null. An empty `workingFolder`
    // keeps the current one. A program that cannot be started gives `started == false` and a message in
    // `error`; nothing is thrown for it. The call returns when the program itself has ended, even while a
    // program it started still holds its output open; what that one writes later is not read. A positive
    // `timeLimit` (milliseconds) kills a program that runs longer, with `timedOut` and a message in `error`;
    // zero waits as long as the program runs. An exception thrown by `onLine` passes to the caller after the
    // child has been waited for (within the same time limit).
    static Result run(const std::string& program, const std::vector<std::string>& arguments, const LineCallback& onLine,
                      const std::string& workingFolder = std::string(),
                      std::chrono::milliseconds timeLimit = std::chrono::milliseconds::zero());
    // Starts `program` with `arguments` and returns once it runs, without waiting for it: `started` is true only
    // when the program itself was executed. It keeps this process's standard streams; the exit code is not known.
    // A thread of its own waits for the program's end, so that none is left behind as a zombie.
    static Result start(const std::string& program, const std::vector<std::string>& arguments);
};
}

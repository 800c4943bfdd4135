#pragma once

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
        bool started = false; // false when the program could not be started at all
        int exitCode = -1;    // the program's exit code; 128 + signal number when a signal ended it
        // Why the program could not be started or followed to its end, naming it in quotes
        // ("'/x/Player' cannot be started: No such file or directory"); empty on success.
        std::string error;
    };

    // Starts `program` with `arguments` (argv[1...]; argv[0] is the program itself), joins its stdout and
    // stderr into one stream and hands every line (without "\n" or a final "\r") to `onLine`, then waits for
    // it to end. A program without "/" is looked up in PATH. Standard input is /dev/null. An empty
    // `workingFolder` keeps the current one. A program that cannot be started gives `started == false` and
    // a message in `error`; nothing is thrown for it. An exception thrown by `onLine` passes to the caller
    // after the child has been waited for.
    static Result run(const std::string& program, const std::vector<std::string>& arguments, const LineCallback& onLine,
                      const std::string& workingFolder = std::string());
    // Starts `program` with `arguments` and returns once it runs, without waiting for it: `started` is true only
    // when the program itself was executed. It keeps this process's standard streams; the exit code is not known.
    static Result start(const std::string& program, const std::vector<std::string>& arguments);
};
}

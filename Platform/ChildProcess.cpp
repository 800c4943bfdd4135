#include "Platform/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace Platform
{
namespace
{
// The program and its arguments as exec wants them; the strings must outlive the vector.
std::vector<char*> argumentVector(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Shown to users as it stands (the console, after the name of what was started): it names the program and says
// what failed, in words.
std::string quoted(const std::string& program)
{
    return "'" + program + "'";
}

std::string reason(int code)
{
    return std::strerror(code);
}

using Clock = std::chrono::steady_clock;

// How often a wait looks whether the child has ended while its output pipe stays open or silent (milliseconds).
const int EXIT_CHECK_INTERVAL_MS = 50;

// Waits for the child, retrying when a signal interrupts the wait.
bool waitForChild(pid_t child, int& status)
{
    for (;;)
    {
        if (waitpid(child, &status, 0) == child)
            return true;
        if (errno != EINTR)
            return false;
    }
}

enum class ChildState
{
    Running,
    Ended,
    Lost // it cannot be waited for (errno says why)
};

ChildState checkChild(pid_t child, int& status)
{
    for (;;)
    {
        const pid_t answer = waitpid(child, &status, WNOHANG);
        if (answer == child)
            return ChildState::Ended;
        if (answer == 0)
            return ChildState::Running;
        if (errno != EINTR)
            return ChildState::Lost;
    }
}

// Milliseconds a poll may sleep: the check interval, cut short by the deadline when there is one.
int pollTimeout(bool limited, Clock::time_point deadline)
{
    if (!limited)
        return EXIT_CHECK_INTERVAL_MS;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return int(std::clamp<long long>(left, 0, EXIT_CHECK_INTERVAL_MS));
}

// Owns the file actions and attributes of one spawn so every return path frees them.
struct SpawnSetup
{
    posix_spawn_file_actions_t actions;
    bool ready = false;
    SpawnSetup() { ready = posix_spawn_file_actions_init(&actions) == 0; }
    ~SpawnSetup()
    {
        if (ready)
            posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

class LineSplitter
{
public:
    explicit LineSplitter(const ChildProcess::LineCallback& callback) : callback(callback) {}

    void feed(const char* data, size_t size)
    {
        pending.append(data, size);
        size_t start = 0;
        for (size_t end = pending.find('\n', start); end != std::string::npos; end = pending.find('\n', start))
        {
            emit(pending.substr(start, end - start));
            start = end + 1;
        }
        pending.erase(0, start);
    }

    void finish()
    {
        if (!pending.empty())
            emit(pending);
        pending.clear();
    }

private:
    void emit(std::string line)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (callback)
            callback(line);
    }

    const ChildProcess::LineCallback& callback;
    std::string pending;
};
}

ChildProcess::Result ChildProcess::run(const std::string& program, const std::vector<std::string>& arguments,
                                       const LineCallback& onLine, const std::string& workingFolder,
                                       std::chrono::milliseconds timeLimit)
{
    Result result;
    if (program.empty())
    {
        result.error = "no program was given";
        return result;
    }

    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
    {
        result.error = "no pipe can be made for " + quoted(program) + ": " + reason(errno);
        return result;
    }
    const int readEnd = pipeEnds[0];
    const int writeEnd = pipeEnds[1];

    std::vector<char*> argv = argumentVector(program, arguments);

    pid_t child = -1;
    int spawnError = 0;
    {
        SpawnSetup setup;
        if (!setup.ready)
            spawnError = ENOMEM;
        // dup2 clears close-on-exec on the targets; the pipe's own descriptors close at exec.
        if (spawnError == 0)
            spawnError = posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
        if (spawnError == 0)
            spawnError = posix_spawn_file_actions_adddup2(&setup.actions, writeEnd, 1);
        if (spawnError == 0)
            spawnError = posix_spawn_file_actions_adddup2(&setup.actions, writeEnd, 2);
        // Descriptors the editor opened without close-on-exec (its log, a test runner's output) stay with the
        // editor: a child or a program it leaves running must not hold them open.
        if (spawnError == 0)
            spawnError = posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
        if (spawnError == 0 && !workingFolder.empty())
            spawnError = posix_spawn_file_actions_addchdir_np(&setup.actions, workingFolder.c_str());
        if (spawnError == 0)
            spawnError = posix_spawnp(&child, program.c_str(), &setup.actions, nullptr, argv.data(), environ);
    }
    close(writeEnd);

    if (spawnError != 0)
    {
        close(readEnd);
        result.error = quoted(program) + " cannot be started: " + reason(spawnError);
        return result;
    }
    result.started = true;

    // The child's end, not the end of its output, ends the wait: a program it started may hold the pipe open.
    fcntl(readEnd, F_SETFL, fcntl(readEnd, F_GETFL) | O_NONBLOCK);
    const bool limited = timeLimit.count() > 0;
    const Clock::time_point deadline = Clock::now() + timeLimit;
    LineSplitter splitter(onLine);
    bool pipeOpen = true;
    int status = 0;
    int waitError = 0;
    ChildState state = ChildState::Running;
    const auto waitBlocking = [&]()
    {
        state = waitForChild(child, status) ? ChildState::Ended : ChildState::Lost;
        waitError = errno;
    };
    // Reads what the pipe holds now, at most `limit` bytes; closes the pipe at its end or on a read error.
    const auto readAvailable = [&](size_t limit)
    {
        char buffer[4096];
        for (size_t total = 0; pipeOpen && total < limit;)
        {
            const ssize_t count = read(readEnd, buffer, sizeof(buffer));
            if (count > 0)
            {
                splitter.feed(buffer, static_cast<size_t>(count));
                total += size_t(count);
            }
            else if (count < 0 && errno == EINTR)
                continue;
            else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            else
            {
                if (count < 0)
                    result.error = "the output of " + quoted(program) + " cannot be read: " + reason(errno);
                close(readEnd);
                pipeOpen = false;
            }
        }
    };
    // Waits for the child's end, reading its output on the way, and kills it at the deadline.
    const auto waitForEnd = [&]()
    {
        while (state == ChildState::Running)
        {
            if (limited && Clock::now() >= deadline)
            {
                kill(child, SIGKILL);
                waitBlocking();
                result.timedOut = true;
                result.error = quoted(program) + " did not end within " +
                               std::to_string(timeLimit.count()) + " ms and was killed";
                break;
            }
            if (pipeOpen)
            {
                pollfd handle = {readEnd, POLLIN, 0};
                if (poll(&handle, 1, pollTimeout(limited, deadline)) > 0)
                    readAvailable(64 * 1024); // bounded, so a flood of output cannot starve the checks
            }
            else if (!limited)
            {
                // Without a pipe to read and a deadline to keep, the child's own end is all there is to wait for.
                waitBlocking();
                break;
            }
            else
                poll(nullptr, 0, pollTimeout(limited, deadline));
            state = checkChild(child, status);
            waitError = errno;
        }
    };

    try
    {
        waitForEnd();
        // Whatever the child wrote before it ended is in the pipe now, so a pipe's capacity is enough to read: more
        // could only come from a program it started, which may write for ever.
        if (pipeOpen)
            readAvailable(size_t(std::max(fcntl(readEnd, F_GETPIPE_SZ), 64 * 1024)));
        splitter.finish();
    }
    catch (...)
    {
        // The child may still write: closing the pipe lets it end (SIGPIPE) so the wait cannot hang on it.
        if (pipeOpen)
            close(readEnd);
        pipeOpen = false;
        waitForEnd();
        throw;
    }
    if (pipeOpen)
        close(readEnd);

    if (state == ChildState::Lost)
    {
        result.error = quoted(program) + " cannot be waited for: " + reason(waitError);
        return result;
    }
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.exitCode = 128 + WTERMSIG(status);
    return result;
}

ChildProcess::Result ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments)
{
    Result result;
    if (program.empty())
    {
        result.error = "no program was given";
        return result;
    }
    std::vector<char*> argv = argumentVector(program, arguments);

    // glibc's posix_spawn returns only after the exec, and reports an exec that failed.
    pid_t child = -1;
    SpawnSetup setup;
    int spawnError = setup.ready ? posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3) : ENOMEM;
    if (spawnError == 0)
        spawnError = posix_spawnp(&child, program.c_str(), &setup.actions, nullptr, argv.data(), environ);
    if (spawnError != 0)
    {
        result.error = quoted(program) + " cannot be started: " + reason(spawnError);
        return result;
    }
    result.started = true;
    result.processId = child;
    // Nobody asks how a started program ended, but it must be waited for, or it stays behind as a zombie for as
    // long as the editor runs.
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR)
        {
        }
    }).detach();
    return result;
}
}

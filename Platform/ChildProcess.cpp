#include "Platform/ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
                                       const LineCallback& onLine, const std::string& workingFolder)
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

    LineSplitter splitter(onLine);
    try
    {
        char buffer[4096];
        for (;;)
        {
            const ssize_t count = read(readEnd, buffer, sizeof(buffer));
            if (count > 0)
                splitter.feed(buffer, static_cast<size_t>(count));
            else if (count == 0)
                break;
            else if (errno != EINTR)
            {
                result.error = "the output of " + quoted(program) + " cannot be read: " + reason(errno);
                break;
            }
        }
        splitter.finish();
    }
    catch (...)
    {
        // The child may still write: closing the pipe lets it end (SIGPIPE) so the wait cannot hang on it.
        close(readEnd);
        int status = 0;
        waitForChild(child, status);
        throw;
    }
    close(readEnd);

    int status = 0;
    if (!waitForChild(child, status))
    {
        result.error = quoted(program) + " cannot be waited for: " + reason(errno);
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
    const int spawnError = posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (spawnError != 0)
    {
        result.error = quoted(program) + " cannot be started: " + reason(spawnError);
        return result;
    }
    result.started = true;
    return result;
}
}

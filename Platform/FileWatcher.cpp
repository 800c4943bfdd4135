#include "Platform/FileWatcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace Platform
{
namespace
{
const uint32_t WATCHED_EVENTS =
    IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_ONLYDIR;
}

FileWatcher::~FileWatcher()
{
    stop();
}

bool FileWatcher::start(const std::string& folder, Callback onChange)
{
    stop();
    error.clear();
    root = folder;
    if (!root.empty() && root.back() != '/')
        root += '/';
    callback = std::move(onChange);
    inotifyHandle = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    wakeHandle = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (inotifyHandle < 0 || wakeHandle < 0)
    {
        error = std::string("FileWatcher: inotify cannot start: ") + std::strerror(errno);
        stop();
        return false;
    }
    if (inotify_add_watch(inotifyHandle, root.c_str(), WATCHED_EVENTS) < 0)
    {
        error = "FileWatcher: cannot watch " + root + ": " + std::strerror(errno);
        stop();
        return false;
    }
    // The root's descriptor is the first one; watchTree adds it again, which inotify answers with the same one.
    watchTree("", false);
    try
    {
        thread = std::thread(&FileWatcher::runThread, this);
    }
    catch (const std::system_error& failure)
    {
        error = std::string("FileWatcher: the thread cannot start: ") + failure.what();
        stop();
        return false;
    }
    return true;
}

void FileWatcher::stop()
{
    if (thread.joinable())
    {
        const uint64_t one = 1;
        if (write(wakeHandle, &one, sizeof(one)) != sizeof(one))
            error = std::string("FileWatcher: cannot wake the thread: ") + std::strerror(errno);
        thread.join();
    }
    if (inotifyHandle >= 0)
        close(inotifyHandle);
    if (wakeHandle >= 0)
        close(wakeHandle);
    inotifyHandle = -1;
    wakeHandle = -1;
    watchedFolders.clear();
}

void FileWatcher::watchTree(const std::string& relativeFolder, bool reportFiles)
{
    const int descriptor = inotify_add_watch(inotifyHandle, (root + relativeFolder).c_str(), WATCHED_EVENTS);
    if (descriptor < 0)
        return; // gone again, or the watch limit is reached: its files are not seen
    watchedFolders[descriptor] = relativeFolder;
    std::error_code failure;
    for (std::filesystem::directory_iterator it(root + relativeFolder, failure), end; !failure && it != end;
         it.increment(failure))
    {
        const std::string name = it->path().filename().string();
        if (it->is_directory(failure))
            watchTree(relativeFolder + name + "/", reportFiles);
        else if (reportFiles && callback)
            // Written before its folder was watched, so no event of its own tells of it.
            callback(relativeFolder + name, Change::Modified);
    }
}

void FileWatcher::runThread()
{
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;)
    {
        pollfd handles[2] = {{inotifyHandle, POLLIN, 0}, {wakeHandle, POLLIN, 0}};
        if (poll(handles, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        if (handles[1].revents != 0)
            return;
        const ssize_t size = read(inotifyHandle, buffer, sizeof(buffer));
        if (size <= 0)
            continue;
        for (ssize_t offset = 0; offset < size;)
        {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += ssize_t(sizeof(inotify_event) + event->len);
            const auto folder = watchedFolders.find(event->wd);
            if (folder == watchedFolders.end())
                continue;
            if (event->mask & (IN_IGNORED | IN_DELETE_SELF))
            {
                watchedFolders.erase(folder);
                continue;
            }
            if (event->len == 0)
                continue;
            const std::string path = folder->second + event->name;
            if (event->mask & IN_ISDIR)
            {
                if (event->mask & (IN_CREATE | IN_MOVED_TO))
                    watchTree(path + "/", true);
                continue;
            }
            if (!callback)
                continue;
            if (event->mask & (IN_DELETE | IN_MOVED_FROM))
                callback(path, Change::Removed);
            else
                callback(path, Change::Modified);
        }
    }
}
}

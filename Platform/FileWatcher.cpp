/*
 * Mirrors a folder tree as a set of inotify watches, one per folder, and turns the kernel's raw
 * records into batches of events with paths relative to the root. start() opens the handles and
 * registers the tree on the caller's thread, then hands the descriptor map to the new thread,
 * which alone uses it until stop() has joined it; that order is why the map needs no lock. The
 * thread sleeps in poll() on two handles: the inotify queue, and an eventfd by which stop() ends
 * it.
 */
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
// IN_CLOSE_WRITE is used rather than IN_MODIFY, so a file saved in many small writes is told once,
// when its writer closes it. IN_ONLYDIR makes adding a watch fail on anything but a folder.
const uint32_t WATCHED_EVENTS =
    IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
}

// A std::thread destroyed while still joinable terminates the program, so it is joined here.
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
    // Checked here because watchTree() passes over folders it cannot watch, while an unwatchable
    // root has to fail the start.
    if (inotify_add_watch(inotifyHandle, root.c_str(), WATCHED_EVENTS) < 0)
    {
        error = "FileWatcher: cannot watch " + root + ": " + std::strerror(errno);
        stop();
        return false;
    }
    // The root's descriptor is the first one; watchTree adds it again, which inotify answers with the same one.
    watchTree("", nullptr);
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

// Must run on a thread other than the watcher's own, so not from the callback: a thread cannot
// join itself.
void FileWatcher::stop()
{
    if (thread.joinable())
    {
        // An eventfd takes writes of exactly eight bytes, and a non-zero count makes it readable,
        // which ends the poll().
        const uint64_t one = 1;
        if (write(wakeHandle, &one, sizeof(one)) != sizeof(one))
            error = std::string("FileWatcher: cannot wake the thread: ") + std::strerror(errno);
        // The join comes before the handles are closed and the map is cleared, as the thread uses
        // all of them until it returns.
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

// The watch is added before the folder is listed, so a file made in between is not lost; it can
// instead be reported twice, by the listing and by its own event.
void FileWatcher::watchTree(const std::string& relativeFolder, std::vector<Event>* found)
{
    const int descriptor = inotify_add_watch(inotifyHandle, (root + relativeFolder).c_str(), WATCHED_EVENTS);
    if (descriptor < 0)
        return; // gone again, or the watch limit is reached: its files are not seen
    // inotify returns the same descriptor for a folder it already watches, so after a rename
    // within the tree this replaces the old path with the new one.
    watchedFolders[descriptor] = relativeFolder;
    std::error_code failure;
    for (std::filesystem::directory_iterator it(root + relativeFolder, failure), end; !failure && it != end;
         it.increment(failure))
    {
        const std::string name = it->path().filename().string();
        if (it->is_directory(failure))
            watchTree(relativeFolder + name + "/", found);
        else if (found)
            // Made before its folder was watched, so no event of its own tells of it.
            found->push_back({Action::Created, relativeFolder + name});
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
        // Tested before the queue is read, so events still waiting when stop() is called are
        // dropped.
        if (handles[1].revents != 0)
            return;
        const ssize_t size = read(inotifyHandle, buffer, sizeof(buffer));
        // The handle is non-blocking: a read with nothing to give returns -1 and the loop goes
        // back to waiting.
        if (size <= 0)
            continue;
        std::vector<Event> batch;
        for (ssize_t offset = 0; offset < size;)
        {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            // Records vary in length, as `len` counts the name with its padding. The offset moves
            // on before any `continue` below, or the loop would stay on one record.
            offset += ssize_t(sizeof(inotify_event) + event->len);
            // Tested before the lookup, because an overflow record carries descriptor -1, which
            // the map does not hold.
            if (event->mask & IN_Q_OVERFLOW)
            {
                batch.push_back({Action::Overflow, std::string()});
                continue;
            }
            const auto folder = watchedFolders.find(event->wd);
            // Reached, for example, by the IN_IGNORED that follows a folder's IN_DELETE_SELF,
            // which has already erased the entry.
            if (folder == watchedFolders.end())
                continue;
            if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF))
            {
                // A sub-folder's own deletion or move is told by its parent's event (a move within the tree
                // watches it under its new name); only the root's is news.
                if (folder->second.empty())
                {
                    batch.push_back({Action::FolderGone, std::string()});
                    // Nothing below it can be seen again: drop every watch, so the thread just waits.
                    for (const auto& watched : watchedFolders)
                        inotify_rm_watch(inotifyHandle, watched.first);
                    watchedFolders.clear();
                    break;
                }
                // After a move the entry stays: the parent's IN_MOVED_TO comes first and has
                // already stored the new path under this same descriptor.
                if (!(event->mask & IN_MOVE_SELF))
                    watchedFolders.erase(folder);
                continue;
            }
            if (event->len == 0)
                continue;
            // With "a/b/" as the folder and "c.txt" as the name, the path is "a/b/c.txt".
            const std::string path = folder->second + event->name;
            const bool isFolder = (event->mask & IN_ISDIR) != 0;
            Action action;
            if (event->mask & IN_CREATE)
                action = Action::Created;
            else if (event->mask & IN_DELETE)
                action = Action::Deleted;
            else if (event->mask & IN_CLOSE_WRITE)
                action = Action::Written;
            else if (event->mask & IN_MOVED_FROM)
                action = Action::MovedFrom;
            else if (event->mask & IN_MOVED_TO)
                action = Action::MovedTo;
            else
                continue;
            batch.push_back({action, path, event->cookie, isFolder});
            // Runs after the folder's own event is in the batch, so a receiver learns of the
            // folder before the files in it. Sub-folders found this way are watched but get no
            // event themselves.
            if (isFolder && (action == Action::Created || action == Action::MovedTo))
                watchTree(path + "/", &batch);
        }
        if (!batch.empty() && callback)
            callback(batch);
    }
}
}

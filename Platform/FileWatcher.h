#pragma once

#include <functional>
#include <map>
#include <string>
#include <cstdint>
#include <thread>
#include <vector>

namespace Platform
{
// Watches a folder tree with inotify on a thread of its own and reports what happens below it, one batch per read
// of the kernel's queue. Folders created or moved in while it runs are watched as they appear, and the files
// already in them are reported as created. The callback runs on the watcher's thread: it must guard what it shares.
class FileWatcher
{
public:
    enum class Action
    {
        Created,   // IN_CREATE (also a file found in a folder that was just made or moved in)
        Deleted,   // IN_DELETE
        Written,   // IN_CLOSE_WRITE: a file opened for writing was closed
        MovedFrom, // IN_MOVED_FROM: renamed away or moved out; `cookie` pairs it with its MovedTo
        MovedTo,   // IN_MOVED_TO: the new name, or moved in from outside (no MovedFrom with its cookie)
        Overflow,  // IN_Q_OVERFLOW: the kernel dropped events; `path` is empty
        FolderGone // the watched folder itself was deleted or moved away; `path` is empty, nothing follows
    };
    struct Event
    {
        Action action;
        std::string path; // below the watched folder, "/" separated
        uint32_t cookie = 0;
        bool folder = false;
    };
    using Callback = std::function<void(const std::vector<Event>& batch)>;

    FileWatcher() = default;
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    // Starts watching `folder` (ending in "/"); a watcher that runs is stopped first. False, with the reason in
    // `error`, when inotify or the thread cannot start or the folder cannot be watched.
    bool start(const std::string& folder, Callback callback);
    // Wakes the thread and joins it; nothing is reported after it returns. Safe to call when not running.
    void stop();
    bool isRunning() const { return thread.joinable(); }

    std::string error;

private:
    // Watches the folder and its sub-folders; with `found`, appends a Created event for every file in them.
    void watchTree(const std::string& relativeFolder, std::vector<Event>* found);
    void runThread();

    std::string root;
    Callback callback;
    int inotifyHandle = -1;
    int wakeHandle = -1;
    std::map<int, std::string> watchedFolders; // watch descriptor to folder relative to root ("" or "a/b/")
    std::thread thread;
};
}

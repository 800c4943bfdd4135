#pragma once

#include <functional>
#include <map>
#include <string>
#include <thread>

namespace Platform
{
// Watches a folder tree with inotify on a thread of its own and reports every file that is written, created,
// moved or deleted below it. Folders created while it runs are watched as they appear, and the files already
// in them are reported. The callback runs on the watcher's thread: it must guard what it shares.
class FileWatcher
{
public:
    enum class Change
    {
        Modified, // written and closed, created, or moved in
        Removed   // deleted or moved out
    };
    // `relativePath` is below the watched folder, "/" separated.
    using Callback = std::function<void(const std::string& relativePath, Change change)>;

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
    void watchTree(const std::string& relativeFolder, bool reportFiles);
    void runThread();

    std::string root;
    Callback callback;
    int inotifyHandle = -1;
    int wakeHandle = -1;
    std::map<int, std::string> watchedFolders; // watch descriptor to folder relative to root ("" or "a/b/")
    std::thread thread;
};
}

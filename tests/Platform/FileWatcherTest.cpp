/*
 * Lets the folder watcher run on a real temporary folder and checks which changes it reports. The
 * watcher calls back with batches of events, which Reports sorts into two sets under a mutex,
 * while the test's body changes files and blocks in waitFor until the expected path turns up.
 * Paths are relative to the watched folder, and a leading "+" marks a creation. The sets only
 * grow, so a path reported once also satisfies a later wait for it.
 */
#include "Platform/FileWatcher.h"

#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

using Platform::FileWatcher;
using Change = FileWatcher::Action;

namespace
{
// What the watcher's thread reported, for the test's thread to wait on.
class Reports
{
public:
    // The returned function keeps a pointer to this object, so the Reports must outlive the
    // watcher. The tests declare it first, which makes it the last of the two to be destroyed.
    FileWatcher::Callback callback()
    {
        return [this](const std::vector<FileWatcher::Event>& batch) {
            std::lock_guard<std::mutex> lock(mutex);
            for (const FileWatcher::Event& event : batch)
            {
                if (event.folder)
                    continue;
                // A rename is split by its two ends: moving Top.glslf to Old/Moved.glslf puts the
                // first path into removed and the second into modified.
                const bool gone = event.action == Change::Deleted || event.action == Change::MovedFrom;
                (gone ? removed : modified).insert(path(event));
            }
            changed.notify_all();
        };
    }

    // The action in the path, so that one set tells what happened.
    static std::string path(const FileWatcher::Event& event)
    {
        return event.action == Change::Created ? "+" + event.path : event.path;
    }

    // Waits up to five seconds for the path to be reported; a generous limit, never a measured time.
    ::testing::AssertionResult waitFor(const std::string& path, Change change)
    {
        std::unique_lock<std::mutex> lock(mutex);
        const bool removal = change == Change::Deleted || change == Change::MovedFrom;
        // Created, Written and MovedTo share one set, so a wait for one of them cannot tell it
        // from the others by the action. A caller waiting for a creation has to put the "+" into
        // the path itself.
        const std::set<std::string>& set = removal ? removed : modified;
        // The set is looked at before any waiting, so a report that arrived before this call
        // counts too. The wait gives up the mutex, which lets the callback insert meanwhile.
        if (changed.wait_for(lock, std::chrono::seconds(5), [&] { return set.count(path) > 0; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "waited 5 s for the watcher to report " << path << " as "
                                             << (removal ? "removed" : "modified");
    }

    // Counts different entries, not events: a file that is created and then written twice still
    // gives 2.
    size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return modified.size() + removed.size();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::set<std::string> modified, removed;
};
}

TEST(FileWatcherTest, reportsWrittenAndDeletedFilesBelowTheFolderAndInFoldersMadeWhileItRuns)
{
    TempFolder folder("orvik-watcher");
    folder.writeFile("Assets/Old/Keep.txt", "old");
    Reports reports;
    FileWatcher watcher;
    ASSERT_TRUE(watcher.start(folder.path() + "Assets/", reports.callback())) << watcher.error;
    EXPECT_TRUE(watcher.isRunning());

    folder.writeFile("Assets/Top.glslf", "void main() {}");
    EXPECT_TRUE(reports.waitFor("+Top.glslf", Change::Created));
    EXPECT_TRUE(reports.waitFor("Top.glslf", Change::Written));
    folder.writeFile("Assets/Old/Keep.txt", "changed");
    EXPECT_TRUE(reports.waitFor("Old/Keep.txt", Change::Written));

    // A new tree: its file may be made before the watch on its folder exists, and is reported all the same.
    folder.writeFile("Assets/New/Deeper/Made.png", "png");
    EXPECT_TRUE(reports.waitFor("+New/Deeper/Made.png", Change::Created));
    // Its folders are watched from now on.
    folder.writeFile("Assets/New/Deeper/Later.cs", "class Later {}");
    EXPECT_TRUE(reports.waitFor("New/Deeper/Later.cs", Change::Written));

    std::filesystem::remove(folder.path() + "Assets/New/Deeper/Later.cs");
    // This looks in removed, so the earlier report of the same path as written cannot satisfy it.
    EXPECT_TRUE(reports.waitFor("New/Deeper/Later.cs", Change::Deleted));
    std::filesystem::rename(folder.path() + "Assets/Top.glslf", folder.path() + "Assets/Old/Moved.glslf");
    EXPECT_TRUE(reports.waitFor("Top.glslf", Change::MovedFrom));
    EXPECT_TRUE(reports.waitFor("Old/Moved.glslf", Change::MovedTo));
}

TEST(FileWatcherTest, stopsCleanlyAndReportsNothingAfterwards)
{
    TempFolder folder("orvik-watcher");
    folder.writeFile("Assets/.keep", "");
    Reports reports;
    {
        FileWatcher watcher;
        ASSERT_TRUE(watcher.start(folder.path() + "Assets/", reports.callback()));
        watcher.stop();
        EXPECT_FALSE(watcher.isRunning());
        folder.writeFile("Assets/After.txt", "x");
        watcher.stop(); // a second stop is harmless
        // Started again, it watches again; the destructor stops it.
        ASSERT_TRUE(watcher.start(folder.path() + "Assets/", reports.callback()));
        folder.writeFile("Assets/Again.txt", "x");
        EXPECT_TRUE(reports.waitFor("Again.txt", Change::Written));
    }
    EXPECT_EQ(2u, reports.count()) << "only Again.txt, created and written: nothing was reported while the watcher was stopped";
}

TEST(FileWatcherTest, aFolderThatCannotBeWatchedIsRefusedWithItsReason)
{
    TempFolder folder("orvik-watcher");
    FileWatcher watcher;
    EXPECT_FALSE(watcher.start(folder.path() + "Missing/", {}));
    EXPECT_FALSE(watcher.isRunning());
    EXPECT_EQ("FileWatcher: cannot watch " + folder.path() + "Missing/: No such file or directory", watcher.error);
}

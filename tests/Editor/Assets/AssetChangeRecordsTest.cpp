/*
 * Checks how file watcher events become the editor's list of changed files, its script flag and
 * its overflow and folder-gone flags. The callbacks of one shared recorder stand in for the main
 * window. The first test feeds it handmade batches on the test thread, the second scans a folder
 * by modification time, and the last connects it to a running watcher. There the callbacks run on
 * the watcher's thread, so the test waits on a condition variable before it compares.
 */
#include "Editor/Assets/AssetChangeRecords.h"

#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

using Platform::FileWatcher;
using Action = FileWatcher::Action;
using Event = FileWatcher::Event;

namespace
{
// The main window's side of the records: the changed-file list (each path once) and the flags.
struct Recorded
{
    // In order of first recording, which the tests compare exactly.
    std::vector<std::string> files;
    // Paths seen as created; a later write to one of them is not listed.
    std::set<std::string> created;
    bool scripts = false;
    bool overflowed = false;
    bool folderGone = false;

    // The callbacks capture `this`, so the recorder must outlive the sink and whatever still calls
    // it.
    AssetChangeSink sink()
    {
        AssetChangeSink sink;
        sink.addChangedFile = [this](const std::string& path) {
            std::lock_guard<std::mutex> lock(mutex);
            // For Created then two Written events on "Sub/new.png", the path is already in
            // `created`, so both writes are dropped. Three writes to an existing "Sub/x.png" add
            // it once.
            if (created.count(path) == 0 && std::find(files.begin(), files.end(), path) == files.end())
                files.push_back(path);
            changed.notify_all();
        };
        // Wakes nobody, since no wait condition looks at `created`.
        sink.noteCreatedFile = [this](const std::string& path) {
            std::lock_guard<std::mutex> lock(mutex);
            created.insert(path);
        };
        sink.setScriptsChanged = [this]() {
            std::lock_guard<std::mutex> lock(mutex);
            scripts = true;
            changed.notify_all();
        };
        sink.setOverflowed = [this]() { overflowed = true; };
        sink.setFolderGone = [this]() {
            std::lock_guard<std::mutex> lock(mutex);
            folderGone = true;
            changed.notify_all();
        };
        return sink;
    }

    // Waits at most five seconds (a generous limit, never a measured time) for what the watcher thread records.
    template <class Condition>
    ::testing::AssertionResult waitFor(const char* what, Condition condition)
    {
        // The condition runs with this mutex held, so it may read the fields directly but must not
        // lock the mutex itself. It is checked before sleeping, so something already recorded
        // returns at once.
        std::unique_lock<std::mutex> lock(mutex);
        if (changed.wait_for(lock, std::chrono::seconds(5), condition))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "waited 5 s for the watcher to record " << what;
    }

    // Starts a new phase of a test. Forgetting the created paths lets later writes to them be
    // listed again. The overflow and folder-gone flags stay as they are.
    void reset()
    {
        std::lock_guard<std::mutex> lock(mutex);
        files.clear();
        created.clear();
        scripts = false;
    }

    std::mutex mutex;
    std::condition_variable changed;
};

// The cookie ties a MovedFrom to its MovedTo; the default 0 is for events that are not moves.
Event event(Action action, const std::string& path, uint32_t cookie = 0, bool folder = false)
{
    return Event{action, path, cookie, folder};
}
}

TEST(AssetChangeRecords, batchesOfEventsGiveTheChangedFilesAndTheScriptFlag)
{
    const struct
    {
        const char* what;
        // Two moves with the same cookie are one rename: "a.png" to "b.png" with cookie 7 lists
        // only "b.png". A move without its partner is a file leaving or entering the folder, so
        // "Gone.cs" alone sets the script flag. A folder moved out sets it too, because the event
        // does not tell what was inside.
        std::vector<Event> batch;
        // Expected paths are relative to the assets folder. Only a Cache folder at its top is
        // skipped, so "Textures/Cache/a.png" is listed.
        std::vector<std::string> files;
        // The extension decides, in any letter case, and a tilde within it counts as well:
        // "a.tmp~1" sets the flag, "~notes/readme.txt" does not. Renaming "A.cs" to "A.txt" both
        // sets the flag and lists the new name.
        bool scripts;
        bool overflowed;
    } cases[] = {
        {"a texture saved in place, many writes",
         {event(Action::Written, "Sub/x.png"), event(Action::Written, "Sub/x.png"), event(Action::Written, "Sub/x.png")},
         {"Sub/x.png"}, false, false},
        {"nested folders keep the full path", {event(Action::Written, "A/B/C/deep.glslf")}, {"A/B/C/deep.glslf"},
         false, false},
        {"a script saved in place", {event(Action::Written, "Scripts/Player.cs")}, {}, true, false},
        {"a script of any letter case", {event(Action::Written, "Enemy.CS")}, {}, true, false},
        {"a new script", {event(Action::Created, "Mover.cs")}, {}, true, false},
        {"a deleted script", {event(Action::Deleted, "Mover.cs")}, {}, true, false},
        {"a tilde backup of a script", {event(Action::Created, "x.cs~")}, {}, true, false},
        {"any extension with a tilde", {event(Action::Deleted, "a.tmp~1")}, {}, true, false},
        {"a tilde outside the extension is no script", {event(Action::Written, "~notes/readme.txt")},
         {"~notes/readme.txt"}, false, false},
        {"a created or deleted non-script records nothing",
         {event(Action::Created, "new.png"), event(Action::Deleted, "old.png"), event(Action::Created, "Folder", 0, true)},
         {}, false, false},
        {"a new file written: the rescan loads it, the list need not",
         {event(Action::Created, "Sub/new.png"), event(Action::Written, "Sub/new.png"), event(Action::Written, "Sub/new.png")},
         {}, false, false},
        {"a renamed image: the new name only",
         {event(Action::MovedFrom, "a.png", 7), event(Action::MovedTo, "b.png", 7)}, {"b.png"}, false, false},
        {"a script renamed within the folder changes nothing",
         {event(Action::MovedFrom, "Old.cs", 9), event(Action::MovedTo, "Sub/New.cs", 9)}, {}, false, false},
        {"a script renamed to a non-script leaves the compile",
         {event(Action::MovedFrom, "A.cs", 3), event(Action::MovedTo, "A.txt", 3)}, {"A.txt"}, true, false},
        {"a script moved out", {event(Action::MovedFrom, "Gone.cs", 4)}, {}, true, false},
        {"a script moved in", {event(Action::MovedTo, "Came.cs", 5)}, {}, true, false},
        {"an image moved out records nothing", {event(Action::MovedFrom, "a.png", 6)}, {}, false, false},
        {"a folder moved out may take scripts with it", {event(Action::MovedFrom, "Scripts", 8, true)}, {}, true,
         false},
        {"a folder renamed within", {event(Action::MovedFrom, "A", 2, true), event(Action::MovedTo, "B", 2, true)},
         {}, false, false},
        {"the engine's caches are no edits",
         {event(Action::Written, "Cache/Shaders/1.program"), event(Action::Created, "Cache/x.cs")}, {}, false, false},
        {"but a folder named Cache deeper down is", {event(Action::Written, "Textures/Cache/a.png")},
         {"Textures/Cache/a.png"}, false, false},
        {"an overflow is not silent", {event(Action::Overflow, "")}, {}, false, true},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.what);
        // A fresh recorder for each case, so created paths and flags do not carry over to the
        // next.
        Recorded recorded;
        recordAssetChanges(test.batch, recorded.sink());
        EXPECT_EQ(recorded.files, test.files);
        EXPECT_EQ(recorded.scripts, test.scripts);
        EXPECT_EQ(recorded.overflowed, test.overflowed);
    }
}

TEST(AssetChangeRecords, theFilesWrittenSinceAGivenTimeLeaveTheEngineCacheOut)
{
    TempFolder assets("orvik-records");
    assets.writeFile("old.png", "x");
    // Its time is as recent as that of the expected files, so only its folder can keep it out of
    // the result.
    assets.writeFile("Cache/model.cache", "x");
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(assets.path() + "old.png", old);
    // The limit lies between the hour-old file and the ones just written, with a wide margin on
    // both sides against coarse file times.
    const auto since = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1);
    assets.writeFile("Sub/new.png", "x");
    assets.writeFile("Scripts/A.cs", "x");
    std::vector<std::string> found = assetFilesModifiedSince(assets.path(), since);
    // Sorted so that the comparison does not depend on the order in which the folder is walked.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"Scripts/A.cs", "Sub/new.png"}));
    // A folder that does not exist gives an empty list.
    EXPECT_TRUE(assetFilesModifiedSince(assets.path() + "Missing/", since).empty());
}

// The records from a real watcher on a real folder.
TEST(AssetChangeRecords, aWatchedFolderRecordsWritesRenamesAndScriptSaves)
{
    TempFolder folder("orvik-records");
    // These files exist before the watcher starts, so the later writes count as changes to
    // existing files, not as new ones.
    folder.writeFile("Assets/Sub/x.png", "first");
    folder.writeFile("Assets/Scripts/Player.cs", "class Player {}");
    folder.writeFile("Assets/marker.txt", "0");
    // Declared before the watcher, as is the sink, so both are destroyed after it; the watcher's
    // callback refers to them.
    Recorded recorded;
    const AssetChangeSink sink = recorded.sink();
    FileWatcher watcher;
    ASSERT_TRUE(watcher.start(folder.path() + "Assets/", [&sink](const std::vector<Event>& batch) {
        recordAssetChanges(batch, sink);
    })) << watcher.error;

    // Written twice, listed once; the marker file written afterwards shows that every earlier event was seen.
    folder.writeFile("Assets/Sub/x.png", "second");
    folder.writeFile("Assets/Sub/x.png", "third");
    folder.writeFile("Assets/marker.txt", "1");
    // The two writes to "Sub/x.png" make one entry, so the size reaches 2 only with the marker.
    ASSERT_TRUE(recorded.waitFor("marker.txt", [&] { return recorded.files.size() == 2; }));
    EXPECT_EQ(recorded.files, (std::vector<std::string>{"Sub/x.png", "marker.txt"}));
    EXPECT_FALSE(recorded.scripts);

    // A created and a deleted non-script file record nothing, also when written; a rename records the new name.
    recorded.reset();
    folder.writeFile("Assets/created.png", "new");
    std::filesystem::remove(folder.path() + "Assets/created.png");
    // The rename comes last, so its new name also marks the end of this phase. Had "created.png"
    // been listed, the comparison below would fail.
    std::filesystem::rename(folder.path() + "Assets/Sub/x.png", folder.path() + "Assets/Sub/y.png");
    ASSERT_TRUE(recorded.waitFor("Sub/y.png", [&] { return !recorded.files.empty(); }));
    EXPECT_EQ(recorded.files, std::vector<std::string>{"Sub/y.png"});
    EXPECT_FALSE(recorded.scripts);

    // A script renamed within the folder changes nothing; a script saved in place sets the flag.
    recorded.reset();
    std::filesystem::rename(folder.path() + "Assets/Scripts/Player.cs", folder.path() + "Assets/Scripts/Hero.cs");
    // The script rename should record nothing that could be waited for, so the marker shows that
    // it has been handled.
    folder.writeFile("Assets/marker.txt", "2");
    ASSERT_TRUE(recorded.waitFor("marker.txt", [&] { return !recorded.files.empty(); }));
    EXPECT_FALSE(recorded.scripts) << "a rename of a script is no change of the compile";
    folder.writeFile("Assets/Scripts/Hero.cs", "class Hero {}");
    ASSERT_TRUE(recorded.waitFor("the saved script", [&] { return recorded.scripts; }));
    // There was no reset since the marker was written, so it is still the only entry.
    EXPECT_EQ(recorded.files, std::vector<std::string>{"marker.txt"}) << "a script never enters the list";

    // The assets folder itself removed: told once, and the watcher's thread keeps waiting quietly.
    std::filesystem::remove_all(folder.path() + "Assets");
    ASSERT_TRUE(recorded.waitFor("the removed folder", [&] { return recorded.folderGone; }));
    // Losing the watched folder does not end the watcher; it runs until it is stopped.
    EXPECT_TRUE(watcher.isRunning());
    watcher.stop();
}

/*
 * Pins down the behaviour of the file helpers in two groups: pure string functions that split and
 * rewrite paths, and functions that list, read, write, copy, move and delete on disk. The string
 * tests run tables of input and expected output. The disk tests each build their own tree in a
 * TempFolder, call a helper, and then look at the result and often at what must have stayed
 * untouched. Saves get special attention: a failed one keeps the previous file, a finished one
 * leaves no temporary file, and leftovers of ended processes are cleared away. Some checks depend
 * on permissions or a second file system and are skipped where these don't apply.
 */
#include "Engine/Core/FileSystemHelpers.h"

#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace
{
// One table row for a function that maps a string to a string. The text reading test uses it too,
// with file contents in place of paths.
struct PathCase
{
    const char* input;
    const char* expected;
};

// One reported event of a listing: "folder <path>" or "file <folder>|<name>".
std::vector<std::string> listing(const std::string& folder, bool recursive)
{
    // Both callbacks append to the same vector, so the result also records how folder and file
    // events interleave, which the order tests rely on.
    std::vector<std::string> events;
    FileSystemHelpers::listFiles(
        folder, recursive, [&](const std::string& path) { events.push_back("folder " + path); },
        [&](const std::string& parent, const std::string& name) { events.push_back("file " + parent + "|" + name); });
    return events;
}

// The id of a process that has ended (and has not been reused in the moment since).
pid_t endedProcess()
{
    // The child leaves through _exit, which skips the exit handlers and buffered output it
    // inherited from the test process. The parent has to wait for it: until it is reaped, an ended
    // child still occupies its id and would look like a running process.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// Looks in the given folder only, not below it, and accepts ".tmp-" anywhere in a name. That is
// wider than isTemporaryFile, so a malformed temporary name would be noticed as well.
std::vector<std::string> leftoverTemporaries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().find(".tmp-") != std::string::npos)
            names.push_back(entry.path().filename().string());
    return names;
}
}

// The examples table of the file-system helpers, both columns.
TEST(FileSystemHelpersTest, FilePathAndParentDirectoryFollowTheExamplesTable)
{
    struct Row
    {
        const char* input;
        const char* filePath;
        const char* parentDirectory;
    };
    const Row rows[] = {
        {"Assets/Models/tree.fbx", "Assets/Models/", "Assets/Models/"},
        {"Assets/Models/", "Assets/Models/", "Assets/"},
        {"Assets/Models", "Assets/", "Assets/"},
        {"Assets\\Models\\", "Assets\\Models/", "Assets/"},
        {"C:\\Project\\a.txt", "C:\\Project/", "C:\\Project/"},
        {"Assets//x", "Assets/", "Assets/"},
        {"Models/", "Models/", ""},
        {"a.txt", "", ""},
        {"C:/a.txt", "C://", "C://"},
        {"", "", ""},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(FileSystemHelpers::getFilePath(row.input), row.filePath) << "getFilePath(\"" << row.input << "\")";
        EXPECT_EQ(FileSystemHelpers::getParentDirectory(row.input), row.parentDirectory)
            << "getParentDirectory(\"" << row.input << "\")";
    }
}

TEST(FileSystemHelpersTest, FilePathKeepsRootsAndNeverEndsEmptyWithASlash)
{
    // Either kind of slash can be the last separator: "a\b/c" is cut at the "/" and keeps its
    // inner backslash. A bare name has no folder part and gives an empty string, not "/", which
    // would point to the root.
    const PathCase cases[] = {
        {"/home/user/project/a.txt", "/home/user/project/"},
        {"/a", "//"},       // the root folder's separator stays, then "/" is appended
        {"C:a.txt", "C:/"}, // a drive colon ends the folder part
        {"C:\\x", "C:\\/"},
        {"x/", "x/"},
        {"name", ""},
        {"a\\b/c", "a\\b/"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(FileSystemHelpers::getFilePath(c.input), c.expected) << "getFilePath(\"" << c.input << "\")";
}

TEST(FileSystemHelpersTest, ParentDirectoryOfFolders)
{
    // A root alone has no parent: once its separator is ignored nothing remains, so the result is
    // empty. One level below a drive, the root keeps its backslash and gains a "/".
    const PathCase cases[] = {
        {"/home/user/project/", "/home/user/"},
        {"/home/user/project", "/home/user/"},
        {"Assets/Models\\", "Assets/"},
        {"C:\\Project\\", "C:\\/"},
        {"/", ""},
        {"\\", ""},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(FileSystemHelpers::getParentDirectory(c.input), c.expected)
            << "getParentDirectory(\"" << c.input << "\")";
}

TEST(FileSystemHelpersTest, ExtensionIsTheLowerCasedTextAfterTheLastDotOfTheFileName)
{
    // Both slash kinds end the search for the dot, so a dot in a folder name doesn't count. A
    // leading dot does count, which makes "hidden" the extension of ".hidden". The result carries
    // no dot, so callers compare with "fbx" and not ".fbx".
    const PathCase cases[] = {
        {"Models/Tree.FBX", "fbx"},
        {"a/archive.tar.gz", "gz"},
        {"name.", ""},
        {"Models/tree", ""},
        {"dir.old/readme", ""}, // the dot must be in the file name
        {"dir.old\\readme", ""},
        {"dir.old/readme.TXT", "txt"},
        {"C:\\x\\y.PNG", "png"},
        {".hidden", "hidden"},
        {"", ""},
        {"Bäume.ÄBC", "Äbc"}, // only A to Z change
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(FileSystemHelpers::getExtension(c.input), c.expected) << "getExtension(\"" << c.input << "\")";
}

TEST(FileSystemHelpersTest, FileNameIsTheTextAfterTheLastSlashElseTheLastBackslash)
{
    // A backslash separates only when the path has no "/" at all. Mixed paths therefore keep part
    // of their folder in the name, unlike in getExtension, which respects both kinds.
    const PathCase cases[] = {
        {"Assets/Models/", ""},
        {"C:\\x\\y.png", "y.png"},
        {"C:\\x/y\\z.png", "y\\z.png"}, // a "/" present wins over later backslashes
        {"Assets/tree.fbx", "tree.fbx"},
        {"tree.fbx", "tree.fbx"},
        {"", ""},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(FileSystemHelpers::getFileName(c.input), c.expected) << "getFileName(\"" << c.input << "\")";
}

TEST(FileSystemHelpersTest, FileNameWithoutExtension)
{
    // Only the last dot splits, so "archive.tar.gz" keeps "archive.tar". For ".hidden" everything
    // after the dot is extension and the name is empty, in line with getExtension.
    const PathCase cases[] = {
        {"a/archive.tar.gz", "archive.tar"},
        {"dir.x/name", "name"},
        {".hidden", ""},
        {"name", "name"},
        {"C:\\x\\y.png", "y"},
        {"Assets/", ""},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(FileSystemHelpers::getFileNameWithoutExtension(c.input), c.expected)
            << "getFileNameWithoutExtension(\"" << c.input << "\")";
}

TEST(FileSystemHelpersTest, RemoveSubstringAndSlashConversions)
{
    // Every occurrence of the whole pattern goes, but the second "Assets/" lacks the "C:/P/"
    // before it and stays. This is how an absolute path becomes relative to a folder.
    EXPECT_EQ(FileSystemHelpers::removeSubstring("C:/P/Assets/x/Assets/y", "C:/P/Assets/"), "x/Assets/y");
    EXPECT_EQ(FileSystemHelpers::removeSubstring("a-b-c", "-"), "abc");
    // The text is scanned once: removing the first two letters leaves "a", which no longer
    // matches.
    EXPECT_EQ(FileSystemHelpers::removeSubstring("aaa", "aa"), "a");
    // An empty pattern would match at every position, so it must leave the text as it is.
    EXPECT_EQ(FileSystemHelpers::removeSubstring("text", ""), "text");
    EXPECT_EQ(FileSystemHelpers::removeSubstring("text", "absent"), "text");
    EXPECT_EQ(FileSystemHelpers::backslashesToSlashes("C:\\a\\b/c"), "C:/a/b/c");
    // The C++ literal doubles each backslash again: one "/" becomes two backslash characters, and
    // the five characters of "a/b/c" become seven.
    EXPECT_EQ(FileSystemHelpers::slashesToDoubleBackslashes("a/b/c"), "a\\\\b\\\\c");
    EXPECT_EQ(FileSystemHelpers::slashesToDoubleBackslashes(""), "");
}

TEST(FileSystemHelpersTest, RecursiveListingReportsEachFolderBeforeItsSortedEntries)
{
    TempFolder temp;
    // The trailing slash matters, since reported paths are the given folder with names appended.
    const std::string assets = temp.path() + "Assets/";
    temp.writeFile("Assets/Models/tree.fbx", "x");
    temp.writeFile("Assets/Models/Bush.fbx", "x");
    temp.writeFile("Assets/b.txt", "x");
    temp.writeFile("Assets/A.txt", "x");
    temp.writeFile("Assets/a.txt", "x");
    temp.writeFile("Assets/.hidden", "x");
    temp.writeFile("Assets/zeta/deep/last.png", "x");
    // A folder with nothing in it must still produce its own event.
    std::filesystem::create_directories(assets + "empty");

    // Files and folders are sorted together, ignoring case, so "empty" comes before "Models"
    // although bytewise "M" is smaller. A folder's contents follow directly after its event.
    // Folder events have no trailing slash, whereas the parent passed with a file has one.
    const std::vector<std::string> expected = {
        "file " + assets + "|.hidden",
        "file " + assets + "|A.txt", // equal ignoring case: then bytewise, "A" before "a"
        "file " + assets + "|a.txt",   "file " + assets + "|b.txt",           "folder " + assets + "empty",
        "folder " + assets + "Models", "file " + assets + "Models/|Bush.fbx", "file " + assets + "Models/|tree.fbx",
        "folder " + assets + "zeta",   "folder " + assets + "zeta/deep",      "file " + assets + "zeta/deep/|last.png",
    };
    EXPECT_EQ(listing(assets, true), expected);
}

TEST(FileSystemHelpersTest, ListingWithoutRecursionReportsFoldersLikeFiles)
{
    TempFolder temp;
    const std::string assets = temp.path() + "Assets/";
    temp.writeFile("Assets/Models/tree.fbx", "x");
    temp.writeFile("Assets/b.txt", "x");
    // The folder arrives through the file callback and its contents are left out. A caller that
    // needs to tell the two apart has to ask isDirectory.
    const std::vector<std::string> expected = {
        "file " + assets + "|b.txt",
        "file " + assets + "|Models",
    };
    EXPECT_EQ(listing(assets, false), expected);
}

TEST(FileSystemHelpersTest, ListingCasesWithNothingToReport)
{
    TempFolder temp;
    EXPECT_TRUE(listing(temp.path(), true).empty()) << "an empty folder";
    // A missing folder reports nothing and raises no error, so an empty listing doesn't prove that
    // the folder exists.
    EXPECT_TRUE(listing(temp.path() + "missing/", true).empty());
    EXPECT_TRUE(listing("", true).empty());
    temp.writeFile("file.txt", "x");
    EXPECT_TRUE(listing(temp.path() + "file.txt", true).empty()) << "a file is no folder";
    // Empty callbacks are not called.
    FileSystemHelpers::listFiles(temp.path(), true, nullptr, nullptr);
}

TEST(FileSystemHelpersTest, ListingAcceptsBackslashesAndDoesNotFollowLinkCycles)
{
    TempFolder temp;
    temp.writeFile("Assets/Models/tree.fbx", "x");
    // The link points back to an ancestor. A listing that entered it would meet Models/loop again
    // at every level.
    std::filesystem::create_directory_symlink(temp.path() + "Assets", temp.path() + "Assets/Models/loop");
    const std::string assets = temp.path() + "Assets/";
    const std::vector<std::string> expected = {
        "folder " + assets + "Models",
        "folder " + assets + "Models/loop", // reported, but not entered again
        "file " + assets + "Models/|tree.fbx",
    };
    EXPECT_EQ(listing(assets, true), expected);

    // The backslashes are understood for opening the folder, yet the parent comes back exactly as
    // it was passed, so callers can compare it with their own string.
    const std::string backslashed = temp.path() + "Assets\\Models\\";
    const std::vector<std::string> direct = listing(backslashed, false);
    const std::vector<std::string> expectedDirect = {"file " + backslashed + "|loop",
                                                     "file " + backslashed + "|tree.fbx"};
    EXPECT_EQ(direct, expectedDirect);
}

TEST(FileSystemHelpersTest, ReadTextFileTurnsCrLfIntoLfAndEndsEveryLine)
{
    TempFolder temp;
    // A last line without a line feed gets one, so "a\r\nb" becomes "a\nb\n". An empty file has no
    // line to end and stays empty. A CR that no LF follows is ordinary text.
    const PathCase cases[] = {
        {"a\r\nb", "a\nb\n"},   {"a\r\nb\r\n", "a\nb\n"},     {"a\nb\n", "a\nb\n"},
        {"a\n\nb", "a\n\nb\n"}, {"lone\rcr\n", "lone\rcr\n"}, {"", ""},
    };
    for (const PathCase& c : cases)
    {
        const std::string path = temp.writeFile("text.txt", c.input);
        EXPECT_EQ(FileSystemHelpers::readTextFile(path), c.expected);
    }
    // Failure and an empty file look the same here; a caller that cares must test for existence
    // first.
    EXPECT_EQ(FileSystemHelpers::readTextFile(temp.path() + "missing.txt"), "");
    EXPECT_EQ(FileSystemHelpers::readTextFile(temp.path()), "") << "a folder reads as nothing";
}

TEST(FileSystemHelpersTest, WriteTextFileWritesTheBytesAsGiven)
{
    TempFolder temp;
    const std::string path = temp.path() + "shader.glsl";
    ASSERT_TRUE(FileSystemHelpers::writeTextFile(path, "line 1\nline 2\n"));
    EXPECT_EQ(temp.readFile("shader.glsl"), "line 1\nline 2\n") << "LF stays LF";
    ASSERT_TRUE(FileSystemHelpers::writeTextFile(path, "a\r\nb"));
    EXPECT_EQ(temp.readFile("shader.glsl"), "a\r\nb") << "CR LF given is written as given; truncated";
    ASSERT_TRUE(FileSystemHelpers::writeTextFile(path, ""));
    EXPECT_EQ(temp.readFile("shader.glsl"), "");
    EXPECT_TRUE(leftoverTemporaries(temp.path()).empty());
}

TEST(FileSystemHelpersTest, FailedWritesReturnFalseAndKeepThePreviousFile)
{
    TempFolder temp;
    // Missing parent folders make the write fail and are not created on the way, as the next check
    // confirms.
    EXPECT_FALSE(FileSystemHelpers::writeTextFile(temp.path() + "missing/folder/file.txt", "text"));
    EXPECT_FALSE(FileSystemHelpers::fileExists(temp.path() + "missing"));
    EXPECT_FALSE(FileSystemHelpers::writeTextFile(temp.path(), "text")) << "a folder is not written";
    EXPECT_FALSE(FileSystemHelpers::writeTextFile("", "text"));

    // A folder that refuses new files: the old file stays whole. Root ignores permissions, so only check
    // when they apply.
    const std::string path = temp.writeFile("locked/file.txt", "previous");
    ::chmod((temp.path() + "locked").c_str(), 0555);
    // Mode 0555 takes away the right to add or replace entries. The guard asks the system whether
    // that holds for this user and skips the checks otherwise. The mode is restored afterwards in
    // either case, since the folder's contents could not be removed without write permission.
    if (::access((temp.path() + "locked").c_str(), W_OK) != 0)
    {
        EXPECT_FALSE(FileSystemHelpers::writeTextFile(path, "new"));
        EXPECT_EQ(temp.readFile("locked/file.txt"), "previous");
    }
    ::chmod((temp.path() + "locked").c_str(), 0755);

    const std::string readOnly = temp.writeFile("read-only.txt", "previous");
    ::chmod(readOnly.c_str(), 0444);
    // On POSIX a rename over a file needs write permission on the folder, not on the file.
    // Replacing a 0444 file that way would succeed here, so the file's own permission has to be
    // respected separately.
    if (::access(readOnly.c_str(), W_OK) != 0)
    {
        EXPECT_FALSE(FileSystemHelpers::writeTextFile(readOnly, "new"));
        EXPECT_FALSE(FileSystemHelpers::copyFile(path, readOnly));
        EXPECT_EQ(temp.readFile("read-only.txt"), "previous");
    }
    EXPECT_TRUE(leftoverTemporaries(temp.path()).empty());
}

TEST(FileSystemHelpersTest, WriteTextFileKeepsThePermissionsOfTheFileItReplaces)
{
    TempFolder temp;
    const std::string path = temp.writeFile("run.sh", "old");
    ::chmod(path.c_str(), 0750);
    ASSERT_TRUE(FileSystemHelpers::writeTextFile(path, "new"));
    struct stat status;
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The mask drops the file type bits that st_mode also holds. 0750 is not a mode that a newly
    // created file gets by default, so a match shows that it was carried over.
    EXPECT_EQ(status.st_mode & 0777, 0750u);
}

TEST(FileSystemHelpersTest, CopyFileCopiesEveryByte)
{
    TempFolder temp;
    // Since 7 and 256 share no factor, i * 7 runs through all 256 byte values, among them zero, CR
    // and LF. A copy that stops at a zero or translates line ends would differ.
    std::string bytes;
    for (int i = 0; i < 200000; ++i)
        bytes.push_back(static_cast<char>(i * 7));
    const std::string from = temp.writeFile("from.bin", bytes);
    EXPECT_TRUE(FileSystemHelpers::copyFile(from, temp.path() + "to.bin"));
    EXPECT_EQ(temp.readFile("to.bin"), bytes);
    temp.writeFile("short.bin", "x");
    // One byte replaces 200000, so any remainder of the longer file would show.
    EXPECT_TRUE(FileSystemHelpers::copyFile(temp.path() + "short.bin", temp.path() + "to.bin"));
    EXPECT_EQ(temp.readFile("to.bin"), "x") << "an existing destination is replaced whole";
    // Source and destination are the same file; opening it for writing before it was read would
    // empty it.
    EXPECT_TRUE(FileSystemHelpers::copyFile(from, from)) << "copying onto itself keeps the file";
    EXPECT_EQ(temp.readFile("from.bin"), bytes);
    EXPECT_TRUE(leftoverTemporaries(temp.path()).empty());
}

TEST(FileSystemHelpersTest, CopyingAMissingFileLeavesTheDestinationAlone)
{
    TempFolder temp;
    const std::string existing = temp.writeFile("existing.txt", "keep me");
    // The source has to prove readable before the destination is touched, otherwise a failed copy
    // would destroy the existing file.
    EXPECT_FALSE(FileSystemHelpers::copyFile(temp.path() + "missing.txt", existing));
    EXPECT_EQ(temp.readFile("existing.txt"), "keep me");
    EXPECT_FALSE(FileSystemHelpers::copyFile(temp.path() + "missing.txt", temp.path() + "new.txt"));
    EXPECT_FALSE(FileSystemHelpers::fileExists(temp.path() + "new.txt")) << "no destination is created";
    EXPECT_FALSE(FileSystemHelpers::copyFile(temp.path(), temp.path() + "new.txt")) << "a folder is no file";
    EXPECT_FALSE(FileSystemHelpers::fileExists(temp.path() + "new.txt"));
    EXPECT_FALSE(FileSystemHelpers::copyFile(existing, temp.path() + "missing/new.txt"));
    EXPECT_TRUE(leftoverTemporaries(temp.path()).empty());
}

TEST(FileSystemHelpersTest, CopyFileGivesANewDestinationTheSourcePermissions)
{
    TempFolder temp;
    const std::string from = temp.writeFile("Player", "binary");
    ::chmod(from.c_str(), 0755);
    // The execute permission must come along, or a copied program could not be started.
    ASSERT_TRUE(FileSystemHelpers::copyFile(from, temp.path() + "Player copy"));
    EXPECT_EQ(::access((temp.path() + "Player copy").c_str(), X_OK), 0);
}

TEST(FileSystemHelpersTest, CopyCopiesFilesAndWholeTrees)
{
    TempFolder temp;
    temp.writeFile("tree/a.txt", "a");
    temp.writeFile("tree/sub/b.txt", "b");
    // The contents land directly in "copy", not in "copy/tree", and the destination folder is
    // created when absent.
    FileSystemHelpers::copy(temp.path() + "tree", temp.path() + "copy", true);
    EXPECT_EQ(temp.readFile("copy/a.txt"), "a");
    EXPECT_EQ(temp.readFile("copy/sub/b.txt"), "b");
    temp.writeFile("tree/a.txt", "changed");
    FileSystemHelpers::copy(temp.path() + "tree", temp.path() + "copy", true);
    EXPECT_EQ(temp.readFile("copy/a.txt"), "changed") << "existing files are replaced";

    FileSystemHelpers::copy(temp.path() + "tree/a.txt", temp.path() + "single.txt", false);
    EXPECT_EQ(temp.readFile("single.txt"), "changed");
    temp.writeFile("tree/a.txt", "again");
    FileSystemHelpers::copy(temp.path() + "tree\\a.txt", temp.path() + "single.txt", false);
    EXPECT_EQ(temp.readFile("single.txt"), "again");

    // A missing source throws here, whereas copyFile returns false for it, so callers need
    // different error handling.
    EXPECT_THROW(FileSystemHelpers::copy(temp.path() + "missing", temp.path() + "x", false),
                 std::filesystem::filesystem_error);
}

TEST(FileSystemHelpersTest, CreateDirectory)
{
    TempFolder temp;
    EXPECT_TRUE(FileSystemHelpers::createDirectory(temp.path() + "a/b/c/", true));
    EXPECT_TRUE(FileSystemHelpers::isDirectory(temp.path() + "a/b/c"));
    EXPECT_TRUE(FileSystemHelpers::createDirectory(temp.path() + "a/b/c", true)) << "an existing folder is fine";
    // A backslash is a legal character in a Linux file name, so without conversion this would
    // create one folder named "x\y". Looking for "x/y" rules that out.
    EXPECT_TRUE(FileSystemHelpers::createDirectory(temp.path() + "x\\y", true));
    EXPECT_TRUE(FileSystemHelpers::isDirectory(temp.path() + "x/y"));

    EXPECT_TRUE(FileSystemHelpers::createDirectory(temp.path() + "single", false));
    EXPECT_TRUE(FileSystemHelpers::isDirectory(temp.path() + "single"));
    EXPECT_TRUE(FileSystemHelpers::createDirectory(temp.path() + "single", false)) << "already a folder";
    // Without the recursive flag only the last folder may be created. A missing parent fails and
    // nothing is left half made.
    EXPECT_FALSE(FileSystemHelpers::createDirectory(temp.path() + "no/parent", false));
    EXPECT_FALSE(FileSystemHelpers::fileExists(temp.path() + "no"));

    temp.writeFile("file", "x");
    EXPECT_FALSE(FileSystemHelpers::createDirectory(temp.path() + "file", false));
    // A file in the middle of the path makes the recursive form throw, while the plain form
    // reports its failures above and below by returning false.
    EXPECT_THROW(FileSystemHelpers::createDirectory(temp.path() + "file/sub", true), std::filesystem::filesystem_error);
    EXPECT_FALSE(FileSystemHelpers::createDirectory("", false));
}

TEST(FileSystemHelpersTest, ExistenceTestsSeeFilesAndFolders)
{
    TempFolder temp;
    const std::string file = temp.writeFile("sub/file.txt", "x");
    EXPECT_TRUE(FileSystemHelpers::fileExists(file));
    EXPECT_TRUE(FileSystemHelpers::pathExists(file));
    // Both existence tests are true for folders too, so a true result doesn't mean the path can be
    // read as a file; isDirectory makes that distinction.
    EXPECT_TRUE(FileSystemHelpers::fileExists(temp.path() + "sub"));
    EXPECT_TRUE(FileSystemHelpers::pathExists(temp.path() + "sub/"));
    EXPECT_TRUE(FileSystemHelpers::fileExists(temp.path() + "sub\\file.txt"));
    EXPECT_FALSE(FileSystemHelpers::fileExists(temp.path() + "missing"));
    EXPECT_FALSE(FileSystemHelpers::pathExists(temp.path() + "missing"));
    EXPECT_TRUE(FileSystemHelpers::isDirectory(temp.path() + "sub"));
    EXPECT_FALSE(FileSystemHelpers::isDirectory(file));
    EXPECT_FALSE(FileSystemHelpers::isDirectory(temp.path() + "missing"));
}

TEST(FileSystemHelpersTest, DeleteFileDeletesFilesOnly)
{
    TempFolder temp;
    const std::string file = temp.writeFile("file.txt", "x");
    EXPECT_TRUE(FileSystemHelpers::deleteFile(file));
    EXPECT_FALSE(FileSystemHelpers::fileExists(file));
    EXPECT_FALSE(FileSystemHelpers::deleteFile(file)) << "nothing left to delete";
    // The folder is empty on purpose: the standard remove functions delete empty folders as well,
    // so this is the case in which a plain remove would go too far.
    std::filesystem::create_directory(temp.path() + "empty");
    EXPECT_FALSE(FileSystemHelpers::deleteFile(temp.path() + "empty"));
    EXPECT_TRUE(FileSystemHelpers::isDirectory(temp.path() + "empty")) << "folders are not deleted";
}

TEST(FileSystemHelpersTest, DeleteDirectoryDeletesTreesAndIgnoresMissingPaths)
{
    TempFolder temp;
    temp.writeFile("tree/sub/b.txt", "b");
    FileSystemHelpers::deleteDirectory(temp.path() + "tree/");
    EXPECT_FALSE(FileSystemHelpers::fileExists(temp.path() + "tree"));
    const std::string file = temp.writeFile("file.txt", "x");
    FileSystemHelpers::deleteDirectory(file);
    EXPECT_FALSE(FileSystemHelpers::fileExists(file)) << "a file is deleted too";
    // These calls have no result to compare. The test passes if a missing path and an empty one
    // don't throw.
    FileSystemHelpers::deleteDirectory(temp.path() + "missing");
    FileSystemHelpers::deleteDirectory("");
}

TEST(FileSystemHelpersTest, RenameFileMovesAndReplaces)
{
    TempFolder temp;
    const std::string a = temp.writeFile("a.txt", "a");
    const std::string b = temp.writeFile("b.txt", "b");
    // The result follows std::rename: zero means success, anything else failure.
    EXPECT_EQ(FileSystemHelpers::renameFile(a, b), 0) << "an existing destination is replaced";
    EXPECT_EQ(temp.readFile("b.txt"), "a");
    EXPECT_FALSE(FileSystemHelpers::fileExists(a));

    temp.writeFile("folder/x.txt", "x");
    EXPECT_EQ(FileSystemHelpers::renameFile(temp.path() + "folder", temp.path() + "moved"), 0);
    EXPECT_EQ(temp.readFile("moved/x.txt"), "x");

    EXPECT_EQ(FileSystemHelpers::renameFile(temp.path() + "moved\\x.txt", temp.path() + "y.txt"), 0);
    EXPECT_EQ(temp.readFile("y.txt"), "x");

    EXPECT_NE(FileSystemHelpers::renameFile(temp.path() + "missing", temp.path() + "c.txt"), 0);
    // The destination's folders are not created, and the check after it shows that the source
    // survives the failed move.
    EXPECT_NE(FileSystemHelpers::renameFile(b, temp.path() + "no/such/folder/b.txt"), 0);
    EXPECT_EQ(temp.readFile("b.txt"), "a");
}

TEST(FileSystemHelpersTest, RenameFileMovesToAnotherFileSystem)
{
    TempFolder here;
    struct stat hereStatus, shmStatus;
    // Different st_dev values mean different file systems, between which the system's rename
    // fails. Only then does this test reach a move that has to copy and delete.
    if (::stat("/dev/shm", &shmStatus) != 0 || ::stat(here.path().c_str(), &hereStatus) != 0 ||
        shmStatus.st_dev == hereStatus.st_dev || ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second file system at /dev/shm";
    const char* previous = std::getenv("TMPDIR");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = previous ? previous : "";
    setenv("TMPDIR", "/dev/shm", 1);
    TempFolder there;
    // TMPDIR is changed only while the second folder is constructed. A variable that was unset
    // must be unset again, since an empty value is not the same as none.
    if (previous)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");

    const std::string file = here.writeFile("file.txt", "file");
    EXPECT_EQ(FileSystemHelpers::renameFile(file, there.path() + "file.txt"), 0);
    EXPECT_EQ(there.readFile("file.txt"), "file");
    EXPECT_FALSE(FileSystemHelpers::fileExists(file));

    // A folder needs more than a file copy: the whole tree has to arrive before the source goes.
    here.writeFile("tree/sub/a.txt", "a");
    EXPECT_EQ(FileSystemHelpers::renameFile(here.path() + "tree", there.path() + "tree"), 0);
    EXPECT_EQ(there.readFile("tree/sub/a.txt"), "a");
    EXPECT_FALSE(FileSystemHelpers::fileExists(here.path() + "tree"));
}

TEST(FileSystemHelpersTest, TemporaryFilesOfSavesAreRecognisedByTheirWholeName)
{
    const std::string own = FileSystemHelpers::temporaryFileName("Main.scene", 7);
    // The name consists of a dot, the target's name, ".tmp-", the process id, a dash and the given
    // number. The id lets a later save find out whether the writer still runs.
    EXPECT_EQ(own, ".Main.scene.tmp-" + std::to_string(::getpid()) + "-7");
    // A match needs a non-empty file name, then ".tmp-", digits, a dash and digits up to the very
    // end; the leading dot is optional. ".tmp-1-2" fails for want of a file name, "12x" because of
    // the letter and ".png" because text follows the number.
    const struct
    {
        const char* name;
        bool temporary;
    } cases[] = {
        {".Main.scene.tmp-123-0", true},
        {"Main.scene.tmp-123-4", true}, // the form older versions left beside the file
        {".a.tmp-1-22", true},
        {"Main.scene", false},
        {".tmp-1-2", false},
        {"notes.tmp-", false},
        {"Main.scene.tmp-12x-4", false},
        {"Main.scene.tmp-12-", false},
        {"Main.scene.tmp-12-4.png", false},
    };
    for (const auto& item : cases)
        EXPECT_EQ(FileSystemHelpers::isTemporaryFile(item.name), item.temporary) << item.name;
    // Ties the two functions together: if the generated form changed alone, leftovers would no
    // longer be recognised.
    EXPECT_TRUE(FileSystemHelpers::isTemporaryFile(own));
}

TEST(FileSystemHelpersTest, ASaveRemovesTheTemporaryFilesThatKilledSavesOfTheSameFileLeft)
{
    TempFolder temp;
    const std::string ended = std::to_string(endedProcess());
    // The parent process is alive and is not the one saving, so its id stands for another process
    // in the middle of a save.
    const std::string running = std::to_string(::getppid());
    temp.writeFile(".Main.scene.tmp-" + ended + "-0", "half");
    temp.writeFile("Main.scene.tmp-" + ended + "-3", "half");
    temp.writeFile(".Main.scene.tmp-" + running + "-1", "being written");
    temp.writeFile(".Other.scene.tmp-" + ended + "-0", "another file's");
    temp.writeFile("Main.scene.tmp-notes", "not a temporary file");

    // Saving "Main.scene" may remove a neighbour only if the name has the temporary form, belongs
    // to this target and carries the id of an ended process. Of the five files, just the first two
    // meet all three conditions.
    ASSERT_TRUE(FileSystemHelpers::writeTextFile(temp.path() + "Main.scene", "saved"));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(temp.path()))
        left.push_back(entry.path().filename().string());
    // Directory iteration has no defined order. Sorted bytewise, the names with a leading dot come
    // first, and "Main.scene" precedes the longer name that begins with it.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".Main.scene.tmp-" + running + "-1", ".Other.scene.tmp-" + ended + "-0",
                                              "Main.scene", "Main.scene.tmp-notes"}));
    EXPECT_EQ(temp.readFile("Main.scene"), "saved");
}

// The freedesktop trash: where files go, their ".trashinfo", names already taken, refusals and the trash of another
// file system.
#include "Platform/Trash.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <ctime>
#include <regex>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Points XDG_DATA_HOME at a folder of the test for its lifetime.
class DataHome
{
public:
    explicit DataHome(const std::string& path)
    {
        // The flag keeps a variable that was set but empty apart from one that was not set, so
        // each is restored as it was.
        if (const char* old = std::getenv("XDG_DATA_HOME"))
            previous = old, hadPrevious = true;
        setenv("XDG_DATA_HOME", path.c_str(), 1);
    }
    ~DataHome()
    {
        if (hadPrevious)
            setenv("XDG_DATA_HOME", previous.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

private:
    std::string previous;
    bool hadPrevious = false;
};

bool exists(const std::string& path)
{
    struct stat info{};
    // lstat does not follow links, so a link whose target is gone still counts as existing.
    return lstat(path.c_str(), &info) == 0;
}

// A folder whose entries cannot be renamed: without write access, and immutable too, since root ignores the mode.
class LockedFolder
{
public:
    explicit LockedFolder(const std::string& path) : path(path)
    {
        chmod(path.c_str(), 0555);
        const int descriptor = open(path.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        // The present flags are read first, so that setting them again with the immutable one
        // added keeps the others. Where the file system has no such flags or the process lacks the
        // right to set them, immutable stays false and only the mode protects the folder.
        if (descriptor >= 0 && ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0)
        {
            flags |= FS_IMMUTABLE_FL;
            immutable = ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (descriptor >= 0)
            close(descriptor);
    }
    ~LockedFolder()
    {
        // The immutable flag has to go first: while it is set, the system refuses the chmod below
        // and the removal of the folder's entries.
        const int descriptor = open(path.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (descriptor >= 0 && ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0)
        {
            flags &= ~FS_IMMUTABLE_FL;
            ioctl(descriptor, FS_IOC_SETFLAGS, &flags);
        }
        if (descriptor >= 0)
            close(descriptor);
        chmod(path.c_str(), 0755);
    }
    // Whether a rename inside the folder is really refused for this process.
    bool refuses() const { return immutable || geteuid() != 0; }

private:
    std::string path;
    // True once the flag was really set. For root this alone makes refuses() true; for other users
    // the mode 0555 is enough.
    bool immutable = false;
};
}

TEST(TrashTest, aFileGoesToTheHomeTrashWithItsInfoAndATakenNameGetsASuffix)
{
    TempFolder folder("orvik-trash");
    DataHome home(folder.path() + "data");
    const std::string project = folder.path() + "Project/Assets/";
    folder.writeFile("Project/Assets/äöü ß.png", "first");
    // Taken before the move, as the lower bound for the deletion date.
    const std::time_t before = std::time(nullptr);

    std::string error;
    ASSERT_TRUE(Platform::Trash::moveToTrash(project + "äöü ß.png", error)) << error;
    const std::string trash = folder.path() + "data/Trash/";
    EXPECT_EQ(trash, Platform::Trash::homeTrash());
    EXPECT_FALSE(exists(project + "äöü ß.png"));
    EXPECT_EQ("first", folder.readFile("data/Trash/files/äöü ß.png"));
    const std::string info = folder.readFile("data/Trash/info/äöü ß.png.trashinfo");
    std::smatch match;
    // The whole text has to fit the pattern, so an extra line would fail the test. Group 1 is the
    // path, group 2 the date.
    ASSERT_TRUE(std::regex_match(info, match,
                                 std::regex("\\[Trash Info\\]\nPath=(.*)\nDeletionDate=(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)\n")))
        << info;
    // The file's name is spelled out in its encoded form instead of being passed through
    // encodePath: each UTF-8 byte outside ASCII becomes one "%" pair, so "ä" gives %C3%A4, and the
    // space gives %20.
    EXPECT_EQ(Platform::Trash::encodePath(project) + "%C3%A4%C3%B6%C3%BC%20%C3%9F.png", match[1].str());
    // Local time, within the seconds the test took.
    std::tm local{};
    const std::time_t now = std::time(nullptr);
    localtime_r(&before, &local);
    char earliest[32];
    std::strftime(earliest, sizeof(earliest), "%Y-%m-%dT%H:%M:%S", &local);
    localtime_r(&now, &local);
    char latest[32];
    std::strftime(latest, sizeof(latest), "%Y-%m-%dT%H:%M:%S", &local);
    // Dates in this form have a fixed width and run from year to second, so comparing them as text
    // compares the times. The bounds are inclusive because a quick test may start and end within
    // the same second.
    EXPECT_GE(match[2].str(), std::string(earliest));
    EXPECT_LE(match[2].str(), std::string(latest));

    // The same name again, and a folder of a taken name.
    folder.writeFile("Project/Assets/äöü ß.png", "second");
    ASSERT_TRUE(Platform::Trash::moveToTrash(project + "äöü ß.png", error)) << error;
    // The number goes before the extension, so "äöü ß.png" becomes "äöü ß.2.png", and the info
    // file carries the same new name. The first file must stay as it was.
    EXPECT_EQ("second", folder.readFile("data/Trash/files/äöü ß.2.png"));
    EXPECT_TRUE(exists(trash + "info/äöü ß.2.png.trashinfo"));
    EXPECT_EQ("first", folder.readFile("data/Trash/files/äöü ß.png"));
    folder.writeFile("Project/Assets/Levels/Main.scene", "scene");
    folder.writeFile("Project/Assets/Other/Levels/a.txt", "a");
    ASSERT_TRUE(Platform::Trash::moveToTrash(project + "Levels", error)) << error;
    // The slash at the end must not count as part of the name: the folder is still "Levels", which
    // is taken, so it is stored as "Levels.2". The recorded path ends without the slash.
    ASSERT_TRUE(Platform::Trash::moveToTrash(project + "Other/Levels/", error)) << error;
    EXPECT_EQ("scene", folder.readFile("data/Trash/files/Levels/Main.scene"));
    EXPECT_EQ("a", folder.readFile("data/Trash/files/Levels.2/a.txt"));
    EXPECT_NE(std::string::npos,
              folder.readFile("data/Trash/info/Levels.2.trashinfo").find("Path=" + Platform::Trash::encodePath(project) + "Other/Levels\n"));
}

TEST(TrashTest, aRefusedMoveLeavesTheFileAndNoInfoBehind)
{
    TempFolder folder("orvik-trash");
    DataHome home(folder.path() + "data");
    folder.writeFile("Locked/kept.txt", "kept");
    std::string error;
    EXPECT_FALSE(Platform::Trash::moveToTrash(folder.path() + "missing.txt", error));
    EXPECT_EQ("No such file or directory", error);
    {
        // The block ends the lock before the checks below. Leaving through the skip also runs its
        // destructor, so the folder does not stay immutable.
        LockedFolder lock(folder.path() + "Locked");
        if (!lock.refuses())
            GTEST_SKIP() << "this machine lets the test's user rename inside any folder";
        EXPECT_FALSE(Platform::Trash::moveToTrash(folder.path() + "Locked/kept.txt", error));
        // An immutable folder gives the first text, a missing write permission the second.
        EXPECT_TRUE(error == "Operation not permitted" || error == "Permission denied") << error;
    }
    EXPECT_EQ("kept", folder.readFile("Locked/kept.txt"));
    // is_empty throws for a path that does not exist, so these lines also require that the refused
    // moves left both folders in place.
    EXPECT_TRUE(boost::filesystem::is_empty(folder.path() + "data/Trash/info"));
    EXPECT_TRUE(boost::filesystem::is_empty(folder.path() + "data/Trash/files"));
}

TEST(TrashTest, aFileOnAnotherFileSystemGoesToThatFileSystemsOwnTrash)
{
    TempFolder home("orvik-trash");
    DataHome data(home.path() + "data");
    struct stat homeInfo{}, shmInfo{};
    // Equal device numbers mean that both folders lie on one file system, where there is no second
    // trash to test. The project is made in /dev/shm, hence the check for write access.
    if (stat(home.path().c_str(), &homeInfo) != 0 || stat("/dev/shm", &shmInfo) != 0 || homeInfo.st_dev == shmInfo.st_dev ||
        access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "/dev/shm is not a second file system here";
    const std::string own = "/dev/shm/.Trash-" + std::to_string(getuid());
    // This trash lies outside the temporary folders and may hold a user's files, so it is removed
    // at the end only if it was not there before.
    const bool hadOwn = exists(own);
    // The process number keeps runs at the same time apart, and lets the search below recognise
    // this run's entry.
    const std::string project = "/dev/shm/orvik-trash-" + std::to_string(getpid()) + "/";
    boost::filesystem::create_directories(project + "Assets");
    {
        std::FILE* file = std::fopen((project + "Assets/rock.png").c_str(), "wb");
        ASSERT_TRUE(file);
        std::fputs("rock", file);
        std::fclose(file);
    }
    std::string error;
    const std::string trash = Platform::Trash::trashFor(project + "Assets/rock.png", error);
    EXPECT_EQ(own + "/", trash) << error;
    ASSERT_TRUE(Platform::Trash::moveToTrash(project + "Assets/rock.png", error)) << error;
    struct stat info{};
    ASSERT_EQ(0, lstat(own.c_str(), &info));
    // The mask drops the file type but keeps the special bits, so the folder must have exactly the
    // owner's three rights and nothing else.
    EXPECT_EQ(0700u, info.st_mode & 07777);
    EXPECT_FALSE(exists(project + "Assets/rock.png"));
    // The name the trash gave it is the last one with this project's path.
    bool found = false;
    for (const auto& entry : boost::filesystem::directory_iterator(own + "/info"))
    {
        std::FILE* file = std::fopen(entry.path().c_str(), "rb");
        char text[4096] = {};
        // One byte less than the buffer is read, so the zeros it was filled with always end the
        // text.
        std::fread(text, 1, sizeof(text) - 1, file);
        std::fclose(file);
        if (std::string(text).find("Path=" + Platform::Trash::encodePath(project) + "Assets/rock.png\n") != std::string::npos)
        {
            const std::string name = entry.path().filename().string();
            // ".trashinfo" has 10 characters: "rock.2.png.trashinfo" leads to the stored file
            // "rock.2.png".
            const std::string stored = own + "/files/" + name.substr(0, name.size() - 10);
            EXPECT_TRUE(exists(stored));
            boost::filesystem::remove(stored);
            boost::filesystem::remove(entry.path());
            found = true;
        }
    }
    EXPECT_TRUE(found);
    // The home trash may never have been made, or be there without files; either shows that
    // nothing was copied into it.
    EXPECT_TRUE(!exists(home.path() + "data/Trash/files") || boost::filesystem::is_empty(home.path() + "data/Trash/files"));
    boost::filesystem::remove_all(project);
    if (!hadOwn)
        boost::filesystem::remove_all(own);
}

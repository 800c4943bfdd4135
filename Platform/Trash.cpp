/*
 * Moves a file or folder into a desktop trash by renaming it, with a small info file beside it
 * that records where it came from and when. A rename works only within one file system, so
 * trashFor() first picks, and if needed creates, a trash on the same device as the source: the
 * home trash, or one at the top of the source's mount. moveToTrash() then reserves a free name
 * through the info file, fills it, and renames the source last, so a failure before that leaves
 * the source in place.
 */
#include "Platform/Trash.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform
{
namespace
{
// A lone "/" is kept, so the root does not turn into an empty path.
std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Expects no trailing slash. "/a/b" gives "/a", and both "/a" and "/" give "/", which is what ends
// the upward walks below.
std::string parentOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return path.substr(0, slash);
}

// Symbolic links are not resolved, so trashing a link moves the link and not its target.
std::string absolute(const std::string& path)
{
    if (!path.empty() && path.front() == '/')
        return withoutTrailingSlashes(path);
    char buffer[4096];
    const std::string here = getcwd(buffer, sizeof(buffer)) ? buffer : "/";
    return withoutTrailingSlashes(here + "/" + path);
}

std::string systemText(int code)
{
    return std::strerror(code);
}

// A folder of the trash: made with mode 0700 when missing; an existing one must be a real folder.
bool makePrivateFolder(const std::string& path, std::string& error)
{
    if (mkdir(path.c_str(), 0700) == 0)
        return true;
    const int code = errno;
    struct stat info{};
    // lstat() does not follow links, so a symbolic link to a folder is refused as well. Whatever
    // else holds the name is reported as "not a directory" rather than "exists", which would
    // mislead.
    if (code == EEXIST && lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return true;
    error = path + ": " + systemText(code == EEXIST ? ENOTDIR : code);
    return false;
}

// On failure errno is left as lstat() set it; trashFor() reads it for its message.
bool deviceOf(const std::string& path, dev_t& device)
{
    struct stat info{};
    if (lstat(path.c_str(), &info) != 0)
        return false;
    device = info.st_dev;
    return true;
}

// The device of the path, or of its nearest folder that exists.
dev_t deviceOfNearest(std::string path)
{
    // Stays 0 if not even "/" can be examined.
    dev_t device = 0;
    while (!deviceOf(path, device) && path != "/")
        path = parentOf(path);
    return device;
}

// The mount point the path lies under: the highest folder above it on the same device.
std::string topFolderOf(const std::string& path, dev_t device)
{
    // For "/media/usb/a/b.txt" with a drive mounted at "/media/usb", the walk starts at
    // "/media/usb/a", climbs to "/media/usb", and stops there because "/media" is on another
    // device.
    std::string top = parentOf(path);
    while (top != "/")
    {
        const std::string above = parentOf(top);
        dev_t aboveDevice = 0;
        if (!deviceOf(above, aboveDevice) || aboveDevice != device)
            break;
        top = above;
    }
    return top;
}

std::string deletionDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// "name", then "name.2.ext", "name.3.ext" and so on for a name already in the trash.
std::string candidateName(const std::string& name, int number)
{
    // The first try keeps the plain name; numbering starts at 2.
    if (number < 2)
        return name;
    // The number goes before the last dot: "a.tar.gz" becomes "a.tar.2.gz". A dot in first place
    // does not begin an extension, so ".profile" becomes ".profile.2".
    const size_t dot = name.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && dot > 0;
    const std::string stem = hasExtension ? name.substr(0, dot) : name;
    const std::string extension = hasExtension ? name.substr(dot) : std::string();
    return stem + "." + std::to_string(number) + extension;
}
}

// Computes the path and creates nothing. A relative XDG_DATA_HOME is ignored in favour of HOME.
std::string Trash::homeTrash()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (data && data[0] == '/')
        base = data;
    else
    {
        const char* home = std::getenv("HOME");
        base = std::string(home && home[0] ? home : "/") + "/.local/share";
    }
    return withoutTrailingSlashes(base) + "/Trash/";
}

// Percent-encodes byte by byte: "/a b" becomes "/a%20b", and a UTF-8 "é" (bytes C3 A9) becomes
// "%C3%A9". Line breaks are encoded too, so a path stays on its one line of the info file.
std::string Trash::encodePath(const std::string& path)
{
    static const char* const digits = "0123456789ABCDEF";
    std::string encoded;
    // Taken as unsigned because isalnum() is undefined for negative values, and a shifted negative
    // would index outside `digits`.
    for (unsigned char c : path)
    {
        // The bound keeps a locale that counts high bytes as letters from letting them through
        // unencoded.
        if (std::isalnum(c) && c < 0x80)
            encoded += char(c);
        else if (c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            encoded += char(c);
        else
        {
            encoded += '%';
            encoded += digits[c >> 4];
            encoded += digits[c & 15];
        }
    }
    return encoded;
}

// Returns the trash folder ending in "/", with "files" and "info" present in it, or an empty
// string with the reason in `error`.
std::string Trash::trashFor(const std::string& path, std::string& error)
{
    const std::string source = absolute(path);
    dev_t device = 0;
    if (!deviceOf(source, device))
    {
        error = systemText(errno);
        return {};
    }
    const std::string home = homeTrash();
    std::string trash;
    // The home trash may not exist yet, so the device is taken from the nearest folder above it
    // that does: the one where it would be created.
    if (deviceOfNearest(withoutTrailingSlashes(home)) == device)
    {
        struct stat files{}, info{};
        if (lstat((home + "files").c_str(), &files) == 0 && S_ISDIR(files.st_mode) &&
            lstat((home + "info").c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            return home;
        // The home trash and the folders above it may all be missing on a fresh account.
        std::string missing = withoutTrailingSlashes(home);
        std::string walked;
        // Starts past the leading "/" and lengthens the path one folder at a time: "/home",
        // "/home/u", "/home/u/.local" and so on. At the last part find() gives npos and substr()
        // returns the whole path.
        size_t from = 1;
        while (true)
        {
            const size_t slash = missing.find('/', from);
            walked = missing.substr(0, slash);
            struct stat info{};
            // stat() follows links, so a linked folder on the way is accepted. EEXIST is let pass
            // because another program may create the folder between the two calls.
            if (stat(walked.c_str(), &info) != 0 && mkdir(walked.c_str(), 0700) != 0 && errno != EEXIST)
            {
                error = walked + ": " + systemText(errno);
                return {};
            }
            if (slash == std::string::npos)
                break;
            from = slash + 1;
        }
        trash = home;
    }
    else
    {
        const std::string top = topFolderOf(source, device);
        const std::string uid = std::to_string(getuid());
        // A top of "/" is dropped before joining, which gives "/.Trash" and not "//.Trash".
        const std::string shared = (top == "/" ? std::string() : top) + "/.Trash";
        struct stat info{};
        // A shared trash counts only when the administrator made it a sticky real folder; else each user has one.
        if (lstat(shared.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX))
        {
            if (makePrivateFolder(shared + "/" + uid, error))
                trash = shared + "/" + uid + "/";
            else
                error.clear();
        }
        if (trash.empty())
        {
            const std::string own = (top == "/" ? std::string() : top) + "/.Trash-" + uid;
            if (!makePrivateFolder(own, error))
                return {};
            struct stat ownInfo{};
            // makePrivateFolder() accepts a folder that was already there, whoever made it, so the
            // owner is checked separately.
            if (lstat(own.c_str(), &ownInfo) != 0 || ownInfo.st_uid != getuid())
            {
                error = own + " belongs to another user";
                return {};
            }
            trash = own + "/";
        }
    }
    if (!makePrivateFolder(trash + "files", error) || !makePrivateFolder(trash + "info", error))
        return {};
    return trash;
}

bool Trash::moveToTrash(const std::string& path, std::string& error)
{
    error.clear();
    const std::string source = absolute(path);
    // The root has no parent to be renamed out of, and its name below would be empty.
    if (source == "/")
    {
        error = systemText(EBUSY);
        return false;
    }
    const std::string trash = trashFor(source, error);
    if (trash.empty())
        return false;
    const std::string name = source.substr(source.find_last_of('/') + 1);
    const std::string info = "[Trash Info]\nPath=" + encodePath(source) + "\nDeletionDate=" + deletionDate() + "\n";
    for (int number = 1; number < 100000; ++number)
    {
        const std::string candidate = candidateName(name, number);
        const std::string infoPath = trash + "info/" + candidate + ".trashinfo";
        // The info file is made exclusively first: it reserves the name against another program trashing at once.
        const int descriptor = open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor < 0)
        {
            if (errno == EEXIST)
                continue;
            error = systemText(errno);
            return false;
        }
        struct stat existing{};
        // An entry can lie in "files" without its info file. rename() could silently replace it,
        // so the name is given up, its reservation is removed, and the next number is tried.
        if (lstat((trash + "files/" + candidate).c_str(), &existing) == 0)
        {
            close(descriptor);
            unlink(infoPath.c_str());
            continue;
        }
        const bool written = write(descriptor, info.data(), info.size()) == ssize_t(info.size());
        // Saved at once, because close() and unlink() may change errno.
        const int writeCode = errno;
        close(descriptor);
        if (!written)
        {
            unlink(infoPath.c_str());
            error = systemText(writeCode);
            return false;
        }
        // Comes after the info file is complete, so an item in the trash has its origin recorded.
        // If it fails, the info file is removed again and the name is free.
        if (rename(source.c_str(), (trash + "files/" + candidate).c_str()) != 0)
        {
            const int code = errno;
            unlink(infoPath.c_str());
            error = systemText(code);
            return false;
        }
        return true;
    }
    // Reached when all 99999 candidate names are taken.
    error = systemText(EEXIST);
    return false;
}
}

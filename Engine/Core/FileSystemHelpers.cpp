/*
 * Path handling, folder listing and file operations built on POSIX calls and std::filesystem,
 * stateless apart from a counter that numbers temporary files. Operations that touch the disk
 * first turn the path into its slash form. `writeTextFile` and `copyFile` save through
 * `ReplacingFile`: construct, write, then commit, which renames the temporary over the
 * destination; without a commit the destructor removes it. Temporary names carry a process id, by
 * which a later save recognises and removes the leftovers of ended processes. Both listing
 * functions go through `listTree`, which hands a stack of open folders to the recursive
 * `listFolder`.
 */
#include "Engine/Core/FileSystemHelpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace
{
bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Needs a letter and a colon: "C:" and "c:/x" qualify, "C" and "1:" do not. The empty path is read
// as byte 0, which is no letter.
bool hasDriveLetter(const std::string& path)
{
    const auto first = static_cast<unsigned char>(path.empty() ? 0 : path[0]);
    return path.size() >= 2 && path[1] == ':' && ((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z'));
}

// Bytes outside A to Z pass unchanged whatever the locale, so multi-byte UTF-8 characters stay
// intact.
char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The path as the disk sees it: "\\" is a separator on input.
std::string nativePath(const std::string& path)
{
    return FileSystemHelpers::backslashesToSlashes(path);
}

// Listing order: case-insensitive (ASCII letters), then bytewise, so the order never depends on the disk.
bool listingOrder(const std::string& a, const std::string& b)
{
    // Compares the common length first: "B.txt" comes after "a.txt", because 'b' is greater than
    // 'a' once both are lowered. Bytes are compared unsigned, so UTF-8 bytes above 127 sort after
    // ASCII.
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i)
    {
        const auto x = static_cast<unsigned char>(asciiLower(a[i]));
        const auto y = static_cast<unsigned char>(asciiLower(b[i]));
        if (x != y)
            return x < y;
    }
    // One name is a prefix of the other when case is ignored; the shorter goes first, as "map"
    // before "Map2".
    if (a.size() != b.size())
        return a.size() < b.size();
    // Reached only for names that differ in case at most. The bytewise result puts "A.txt" before
    // "a.txt", so two different names never compare as equal and `std::sort` has one possible
    // outcome.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y)
                                        { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
}

// `write` may take fewer bytes than asked, so the loop moves on by what was taken: of 10 bytes
// with 4 written, `data` advances by 4 and 6 remain. A size of 0 succeeds without a call.
bool writeAll(int descriptor, const char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0)
        {
            // A signal interrupted the call before any byte was written; the same bytes are tried
            // again.
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// A file written through a temporary file beside its destination and renamed over it at `commit`;
// abandoned (the temporary removed, the destination untouched) when not committed.
class ReplacingFile
{
public:
    // `mode` is the permission of a new file (the umask applies); an existing destination keeps its own.
    ReplacingFile(const std::string& destination, mode_t mode)
    {
        // Each early return below leaves `descriptor` at -1 and `temporary` empty, so `isOpen`,
        // `write` and `commit` give false and the destructor has nothing to undo.
        target = destination;
        // Writing through a symbolic link replaces the file it points to, not the link.
        std::error_code error;
        if (fs::is_symlink(fs::symlink_status(target, error)))
        {
            const fs::path resolved = fs::canonical(target, error);
            if (!error)
                target = resolved.string();
        }
        // The folder keeps its "/": "a/b.txt" gives "a/" and "b.txt". The temporary file goes into
        // that same folder because `rename` cannot cross file systems.
        const size_t slash = target.find_last_of('/');
        const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
        if (name.empty() || name == "." || name == "..")
            return;

        // Filled only when `stat` succeeds, so it is read only behind `replacing`.
        struct stat existing;
        const bool replacing = ::stat(target.c_str(), &existing) == 0;
        // A folder is never replaced, nor a file that we may not write (a read-only file stays as it is).
        if (replacing && (S_ISDIR(existing.st_mode) || ::access(target.c_str(), W_OK) != 0))
            return;

        // Clears leftovers for the resolved target, so those of a link's destination are looked
        // for beside the real file.
        FileSystemHelpers::removeStaleTemporaryFiles(target);
        static std::atomic<unsigned> counter{0};
        // The counter is shared by all objects of the process and atomic, so two threads saving
        // the same file get different names. O_EXCL refuses a name that is already there; only
        // that failure moves on to the next number, any other ends the attempts.
        for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt)
        {
            const std::string candidate = folder + FileSystemHelpers::temporaryFileName(name, counter++);
            descriptor = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            // Only a file this object created is ever removed again.
            if (descriptor >= 0)
                temporary = candidate;
            else if (errno != EEXIST)
                break;
        }
        // The umask may have narrowed the mode given to `open`, so the old file's permissions are
        // set explicitly. The mask 07777 drops the file type bits that `st_mode` also holds.
        if (descriptor >= 0 && replacing)
            ::fchmod(descriptor, existing.st_mode & 07777);
    }

    // Runs on each way out of a save. After a successful rename `committed` is set and the
    // temporary name is left alone; otherwise the half-written file goes.
    ~ReplacingFile()
    {
        if (descriptor >= 0)
            ::close(descriptor);
        if (!committed && !temporary.empty())
            ::unlink(temporary.c_str());
    }

    // A copy would close the same descriptor and remove the same temporary file a second time.
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool isOpen() const { return descriptor >= 0; }
    // False on an object that failed to open, so callers can chain `write` and `commit` without
    // asking `isOpen` first.
    bool write(const char* data, size_t size) { return descriptor >= 0 && writeAll(descriptor, data, size); }

    bool commit()
    {
        if (descriptor < 0)
            return false;
        // The bytes reach the disk before the rename does, and the folder after it: a power cut after a
        // save that succeeded keeps the new file, one during it the old.
        const bool synced = ::fsync(descriptor) == 0;
        // Closed before the rename, and its result counts, because some file systems report a
        // delayed write error only at `close`. Resetting `descriptor` keeps the destructor from
        // closing a number that may by then belong to another file.
        const int closed = ::close(descriptor);
        descriptor = -1;
        // On failure `committed` stays false, so the destructor removes the temporary file.
        if (!synced || closed != 0 || ::rename(temporary.c_str(), target.c_str()) != 0)
            return false;
        committed = true;
        // A target without a folder part lies in the current directory, hence ".".
        const size_t slash = target.find_last_of('/');
        return FileSystemHelpers::syncFolder(slash == std::string::npos ? std::string(".")
                                                                        : target.substr(0, slash + 1));
    }

private:
    // The destination after a symbolic link was resolved; the rename goes to this path.
    std::string target;
    // Empty until this object has created the file itself, which is what entitles the destructor
    // to remove it.
    std::string temporary;
    // -1 before a successful open and again once `commit` has closed it.
    int descriptor = -1;
    bool committed = false;
};

// Device and inode together identify a folder however it was reached, which a comparison of paths
// could not do when links are involved.
struct FolderIdentity
{
    dev_t device;
    ino_t inode;
    bool operator==(const FolderIdentity& other) const { return device == other.device && inode == other.inode; }
};

// Lists one level and calls itself for subfolders. `openFolders` holds the folders from the root
// of the listing down to this one, not all those visited: a folder reached through two sibling
// links is listed twice, and only a loop is cut.
void listFolder(const std::string& folder, bool recursive, const FileSystemHelpers::FolderCallback& onFolder,
                const FileSystemHelpers::FileCallback& onFile, std::vector<FolderIdentity>& openFolders,
                const FileSystemHelpers::FolderFilter& enter)
{
    // The slash form is for the disk only; callbacks get paths built on `folder` as it was passed.
    const std::string native = nativePath(folder);
    if (native.empty())
        return;
    DIR* directory = ::opendir(native.c_str());
    if (directory == nullptr)
        return;
    // All names are collected and the folder closed before any callback or recursion, so depth
    // does not use up descriptors and a callback may change the folder while it is being reported.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(directory))
    {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(directory);
    std::sort(names.begin(), names.end(), listingOrder);

    for (const std::string& name : names)
    {
        // The entry's path is the folder as passed followed directly by the name: folders end in "/".
        const std::string fullPath = folder + name;
        struct stat status;
        // `stat` follows links, so a link to a folder counts as a folder. An entry that cannot be
        // examined, such as a dangling link, goes to `onFile`.
        const bool isFolder = ::stat(nativePath(fullPath).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
        if (isFolder && recursive)
        {
            // Asked before `onFolder` and before descending, so a rejected folder is neither
            // reported nor opened.
            if (enter && !enter(fullPath))
                continue;
            if (onFolder)
                onFolder(fullPath);
            // A link back to a folder being listed would recurse without end: its entries are skipped.
            const FolderIdentity identity{status.st_dev, status.st_ino};
            // The link itself has been reported by now. With "a/up" pointing back to "a",
            // `onFolder` gets "a/up" but nothing below it.
            if (std::find(openFolders.begin(), openFolders.end(), identity) != openFolders.end())
                continue;
            // Pushed and popped around the call, so the stack is back to this level's state for
            // the next name.
            openFolders.push_back(identity);
            listFolder(fullPath + "/", recursive, onFolder, onFile, openFolders, enter);
            openFolders.pop_back();
        }
        else if (onFile)
            onFile(folder, name);
    }
}

// Puts the starting folder on the stack first, so that a link back to it is recognised from the
// first level on.
void listTree(const std::string& folder, bool recursive, const FileSystemHelpers::FolderCallback& onFolder,
              const FileSystemHelpers::FileCallback& onFile, const FileSystemHelpers::FolderFilter& enter)
{
    std::vector<FolderIdentity> openFolders;
    struct stat status;
    if (::stat(nativePath(folder).c_str(), &status) == 0)
        openFolders.push_back({status.st_dev, status.st_ino});
    listFolder(folder, recursive, onFolder, onFile, openFolders, enter);
}
}

// The format must stay in step with `temporaryFileProcess`, which parses it. Process 12 saving
// "a.txt" as number 3 gives ".a.txt.tmp-12-3".
std::string FileSystemHelpers::temporaryFileName(const std::string& fileName, unsigned number)
{
    return "." + fileName + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(number);
}

namespace
{
// The process id in a temporary name of `fileName` ("." optional, then the name, ".tmp-", digits, "-", digits);
// 0 when `entry` is no such name.
pid_t temporaryFileProcess(const std::string& entry, const std::string& fileName)
{
    const std::string marker = fileName + ".tmp-";
    // `at` becomes the index of the first digit. For ".a.txt.tmp-12-3" and "a.txt" the marker has
    // 10 characters, so `at` is 11, the dash is found at 13 and the result is 12. The second form
    // lacks the leading dot. A match is never at 0, which therefore stands for none.
    std::size_t at = entry.compare(0, 1, ".") == 0 && entry.compare(1, marker.size(), marker) == 0 ? 1 + marker.size()
                     : entry.compare(0, marker.size(), marker) == 0                                ? marker.size()
                                                                                                   : 0;
    if (at == 0)
        return 0;
    const std::size_t dash = entry.find('-', at);
    // Between one and nine digits, so the number is at most 999999999 and fits a 32-bit `pid_t`,
    // and `stol` cannot throw.
    auto digits = [&entry](std::size_t from, std::size_t to)
    {
        return to > from && to - from <= 9 &&
               std::all_of(entry.begin() + long(from), entry.begin() + long(to),
                           [](char c) { return c >= '0' && c <= '9'; });
    };
    if (dash == std::string::npos || !digits(at, dash) || !digits(dash + 1, entry.size()))
        return 0;
    return static_cast<pid_t>(std::stol(entry.substr(at, dash - at)));
}
}

// Derives the name from the entry itself and lets `temporaryFileProcess` check the rest. The last
// ".tmp-" is used, so a file whose own name contains that text is still handled.
bool FileSystemHelpers::isTemporaryFile(const std::string& fileName)
{
    const std::size_t marker = fileName.rfind(".tmp-");
    if (marker == std::string::npos || marker == 0)
        return false;
    const std::size_t start = fileName[0] == '.' ? 1 : 0;
    // `marker > start` requires at least one character of file name between the optional dot and
    // the marker.
    return marker > start && temporaryFileProcess(fileName, fileName.substr(start, marker - start)) > 0;
}

void FileSystemHelpers::removeStaleTemporaryFiles(const std::string& path)
{
    // Splits the path into folder and name; a path ending in "/" names no file and has nothing to
    // clean up.
    const std::string native = nativePath(path);
    const size_t slash = native.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : native.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
    if (name.empty())
        return;
    DIR* directory = ::opendir(folder.empty() ? "." : folder.c_str());
    if (directory == nullptr)
        return;
    // Names are gathered first and removed after the folder is closed, so it does not change while
    // it is being read.
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(directory))
    {
        // This process's own files are kept, since another thread may be saving. A process owned
        // by another user makes `kill` fail with EPERM, not ESRCH, so its file is kept too.
        const pid_t process = temporaryFileProcess(entry->d_name, name);
        // A process that still runs may be writing it; signal 0 only asks whether it exists.
        if (process > 0 && process != ::getpid() && ::kill(process, 0) != 0 && errno == ESRCH)
            stale.push_back(folder + entry->d_name);
    }
    ::closedir(directory);
    for (const std::string& file : stale)
        ::unlink(file.c_str());
}

bool FileSystemHelpers::syncFolder(const std::string& folder)
{
    // O_DIRECTORY makes the open fail for anything that is not a folder.
    const int descriptor = ::open(nativePath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    // Some file systems cannot sync a folder; their renames are as durable as they get.
    const bool synced = ::fsync(descriptor) == 0 || errno == EINVAL;
    ::close(descriptor);
    return synced;
}

// The answer comes from looking at the path afterwards, not from the creating call, so a folder
// that already existed gives true. A file in the way gives false when not recursive.
bool FileSystemHelpers::createDirectory(const std::string& path, bool recursive)
{
    const std::string native = nativePath(path);
    if (native.empty())
        return false;
    if (recursive)
        fs::create_directories(native);
    else
        ::mkdir(native.c_str(), 0777);
    std::error_code error;
    return fs::is_directory(native, error);
}

// Works on the destination directly, without the temporary file that `copyFile` uses.
void FileSystemHelpers::copy(const std::string& from, const std::string& to, bool isFolder)
{
    const fs::copy_options options = isFolder ? fs::copy_options::recursive | fs::copy_options::overwrite_existing
                                              : fs::copy_options::overwrite_existing;
    fs::copy(nativePath(from), nativePath(to), options);
}

// The source stays open while the copy is built in another file, so copying a file onto itself
// still reads the old bytes to the end.
bool FileSystemHelpers::copyFile(const std::string& from, const std::string& to)
{
    const int source = ::open(nativePath(from).c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return false;
    struct stat sourceStatus;
    // Checks the opened descriptor instead of the path, so the type and permissions belong to the
    // very file that is read. A folder can be opened for reading, hence the explicit test.
    if (::fstat(source, &sourceStatus) != 0 || S_ISDIR(sourceStatus.st_mode))
    {
        ::close(source);
        return false;
    }

    bool ok = true;
    {
        // A new destination gets the source's permissions (an executable stays executable); an existing one
        // keeps its own.
        ReplacingFile destination(nativePath(to), sourceStatus.st_mode & 0777);
        ok = destination.isOpen();
        char buffer[65536];
        while (ok)
        {
            const ssize_t count = ::read(source, buffer, sizeof(buffer));
            if (count < 0 && errno == EINTR)
                continue;
            // 0 is the end of the file, a negative count an error. An empty source ends here at
            // once with `ok` true and is committed as an empty file.
            if (count <= 0)
            {
                ok = count == 0;
                break;
            }
            ok = destination.write(buffer, static_cast<size_t>(count));
        }
        // Skipped after any failure; the destructor then discards the temporary file as the block
        // ends.
        if (ok)
            ok = destination.commit();
    }
    ::close(source);
    return ok;
}

bool FileSystemHelpers::deleteFile(const std::string& path)
{
    const std::string native = nativePath(path);
    struct stat status;
    // `lstat` does not follow links, so a link to a folder counts as a link and is itself removed.
    if (::lstat(native.c_str(), &status) != 0 || S_ISDIR(status.st_mode))
        return false;
    return ::unlink(native.c_str()) == 0;
}

void FileSystemHelpers::deleteDirectory(const std::string& path)
{
    const std::string native = nativePath(path);
    std::error_code error;
    // The link's own status is asked, so a dangling link counts as existing and is removed as
    // well.
    if (native.empty() || !fs::exists(fs::symlink_status(native, error)))
        return;
    fs::remove_all(native, error);
}

// Tries a plain rename first; only EXDEV, a move between file systems, leads to the copy. Any
// other outcome is returned at once, 0 for success.
int FileSystemHelpers::renameFile(const std::string& from, const std::string& to)
{
    const std::string source = nativePath(from);
    const std::string destination = nativePath(to);
    std::error_code error;
    fs::rename(source, destination, error);
    if (error.value() != EXDEV)
        return error.value();

    // Another file system: copy, then delete the source.
    const bool isFolder = fs::is_directory(fs::symlink_status(source, error));
    // Links are copied as links, not as the files they point to. `isFolder` was likewise asked of
    // the link itself.
    const fs::copy_options options = fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks |
                                     (isFolder ? fs::copy_options::recursive : fs::copy_options::none);
    error.clear();
    fs::copy(source, destination, options, error);
    // The source is deleted only after the whole copy succeeded.
    if (error)
        return error.value();
    fs::remove_all(source, error);
    return error.value();
}

// Follows links, so a dangling link does not exist; nor does a path that cannot be examined for
// any other reason.
bool FileSystemHelpers::pathExists(const std::string& path)
{
    struct stat status;
    return ::stat(nativePath(path).c_str(), &status) == 0;
}

bool FileSystemHelpers::fileExists(const std::string& path)
{
    struct stat status;
    return ::stat(nativePath(path).c_str(), &status) == 0;
}

bool FileSystemHelpers::isDirectory(const std::string& path)
{
    // `fs::status` reports a missing path as a kind of status and not as an error, which is why
    // only other failures throw.
    return fs::is_directory(fs::status(nativePath(path)));
}

void FileSystemHelpers::listFiles(const std::string& folder, bool recursive, const FolderCallback& onFolder,
                                  const FileCallback& onFile)
{
    // The empty filter lets `listFolder` enter each subfolder.
    listTree(folder, recursive, onFolder, onFile, {});
}

void FileSystemHelpers::listFilesEntering(const std::string& folder, const FolderFilter& enter,
                                          const FileCallback& onFile)
{
    listTree(folder, true, {}, onFile, enter);
}

std::string FileSystemHelpers::readTextFile(const std::string& path)
{
    // Read with plain calls: the caches' stamp files are read on every model instantiation, and a stream's set-up
    // costs more than such a file's bytes.
    const int file = ::open(nativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return {};
    std::string bytes;
    char chunk[4096];
    for (;;)
    {
        const ssize_t got = ::read(file, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.append(chunk, static_cast<size_t>(got));
    }
    ::close(file);

    // Drops a "\r" only when "\n" follows, and the next turn of the loop adds that "\n". "a\r\nb"
    // becomes "a\nb\n", while a lone "\r" stays. The extra byte reserved is for the final "\n".
    std::string text;
    text.reserve(bytes.size() + 1);
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        text.push_back(bytes[i]);
    }
    // Empty text gets no "\n", so an empty file gives an empty string.
    if (!text.empty() && text.back() != '\n')
        text.push_back('\n');
    return text;
}

// A failed write skips the commit, and the destructor removes the temporary file. 0666 is narrowed
// by the umask and applies only to a new file.
bool FileSystemHelpers::writeTextFile(const std::string& path, const std::string& text)
{
    ReplacingFile file(nativePath(path), 0666);
    return file.write(text.data(), text.size()) && file.commit();
}

std::string FileSystemHelpers::getExtension(const std::string& path)
{
    // The last dot counts only inside the file name: "a.b/file" has its dot at 1 and the name
    // starts at 4, so the result is empty. ".profile" gives "profile".
    const size_t separator = path.find_last_of("/\\");
    const size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < nameStart)
        return {};
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(), asciiLower);
    return extension;
}

// Backslashes count only when there is no "/" at all: "a/b\\c" gives "b\\c". A path ending in the
// separator gives an empty name.
std::string FileSystemHelpers::getFileName(const std::string& path)
{
    size_t separator = path.rfind('/');
    if (separator == std::string::npos)
        separator = path.rfind('\\');
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

// Cuts at the last dot only: "a.tar.gz" gives "a.tar", and ".profile" gives an empty string.
std::string FileSystemHelpers::getFileNameWithoutExtension(const std::string& path)
{
    const std::string name = getFileName(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// For "C:/a/b.txt" `rootEnd` is 3 and the last element starts at 5; stepping back over the
// separator at 4 leaves "C:/a", and the result is "C:/a/".
std::string FileSystemHelpers::getFilePath(const std::string& path)
{
    const bool drive = hasDriveLetter(path);
    // The root: a drive letter with its colon, then the root folder's separators; never removed.
    size_t rootEnd = drive ? 2 : 0;
    while (rootEnd < path.size() && isSeparator(path[rootEnd]))
        ++rootEnd;

    // The last element starts after the last separator, or after a drive colon, or at the start.
    const size_t separator = path.find_last_of("/\\");
    size_t lastStart = separator != std::string::npos ? separator + 1 : (drive ? 2 : 0);
    lastStart = std::max(lastStart, rootEnd);

    size_t end = lastStart;
    // Drops the whole run of separators before the last element, so "a//b" gives "a/". It stops at
    // the root.
    while (end > rootEnd && isSeparator(path[end - 1]))
        --end;
    if (end == 0)
        return {};
    return path.substr(0, end) + "/";
}

// The trailing separator has to go first, because `getFilePath` would return "a/b/" unchanged.
// With it removed, "a/b/" and "a/b" both give "a/".
std::string FileSystemHelpers::getParentDirectory(const std::string& path)
{
    if (path.empty())
        return {};
    std::string folder = path;
    if (folder.back() == '/')
        folder.pop_back();
    if (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    if (folder.empty())
        return {};
    return getFilePath(folder);
}

std::string FileSystemHelpers::removeSubstring(const std::string& text, const std::string& part)
{
    // An empty part would be found again at the same position, and the loop below would never end.
    if (part.empty())
        return text;
    std::string result;
    result.reserve(text.size());
    size_t position = 0;
    // The result is not searched again: removing "ab" from "aabb" leaves "ab", which was only
    // formed by the removal.
    for (size_t found = text.find(part); found != std::string::npos; found = text.find(part, position))
    {
        result.append(text, position, found - position);
        position = found + part.size();
    }
    result.append(text, position, std::string::npos);
    return result;
}

std::string FileSystemHelpers::backslashesToSlashes(const std::string& path)
{
    std::string result = path;
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

// Each "/" becomes two backslash characters; backslashes already in the path are copied singly.
std::string FileSystemHelpers::slashesToDoubleBackslashes(const std::string& path)
{
    std::string result;
    result.reserve(path.size());
    for (char c : path)
    {
        if (c == '/')
            result += "\\\\";
        else
            result.push_back(c);
    }
    return result;
}

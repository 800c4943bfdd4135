/*
 * Packs asset files into a zip archive together with a serialized map of their paths and GUIDs,
 * and unpacks such an archive into the assets folder. Export filters the files first, builds the
 * archive under a temporary name and renames it over the target as its last step. Listing and
 * import go through the same scan, which sorts the entries into importable and refused ones and
 * remembers the archive index of each importable path. Import looks up the requested paths there,
 * extracts them one by one, and passes on GUIDs only for what it wrote. The helpers that can
 * refuse an entry return the reason as text, with an empty string for success, and the import
 * turns it into a console line and goes on.
 */
#include "Editor/Project/AssetPackage.h"

#include "Editor/Project/ProjectSelector.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Core/ZipArchive.h"
#include "Engine/Scene/RecordArchive.h"

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

namespace
{
const zip_uint32_t DEFLATE_LEVEL = 6; // zlib's and zip's default

void logLine(const std::string& text, ConsoleWindow::LogMessageType type)
{
    if (consoleWindow)
        consoleWindow->log(text, type);
}

void report(const AssetPackage::Progress& progress, const std::string& status, float fraction)
{
    // Calling an empty std::function throws, so a caller without a progress dialog is served by
    // this test.
    if (progress)
        progress(status, fraction);
}

std::string zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    // The text belongs to the error object, so it has to be copied into the string before this
    // call releases it.
    zip_error_fini(&error);
    return text;
}

// Empty pieces are kept: "a//b" gives "a", "", "b", and "a/" gives "a", "". nameProblem depends on
// that to find empty components.
std::vector<std::string> splitNames(const std::string& path)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t end = path.find('/', start);
        names.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return names;
        start = end + 1;
    }
}

uint32_t read32(const unsigned char* at)
{
    // Zip stores its numbers with the lowest byte first. Putting them together byte by byte works
    // at unaligned addresses and on any host byte order, and the casts keep the shift by 24 out of
    // signed arithmetic.
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

uint64_t read64(const unsigned char* at)
{
    return uint64_t(read32(at)) | uint64_t(read32(at + 4)) << 32;
}

// The entry names as the central directory stores them, in index order. libzip turns a NUL inside a name into a
// blank, which would hide it; empty when the directory cannot be walked here (the names then go unchecked for NUL).
std::vector<std::string> rawEntryNames(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    // 22 bytes is the end-of-central-directory record without a comment, the least a zip archive
    // can hold.
    if (!file || size < 22)
        return {};
    // The end record is followed by a comment of at most 65535 bytes and may be preceded by the
    // 20-byte zip64 locator, so this much of the tail holds all three.
    const std::streamoff tailSize = std::min<std::streamoff>(size, 22 + 65535 + 20);
    std::vector<unsigned char> tail(static_cast<std::size_t>(tailSize));
    file.seekg(size - tailSize);
    file.read(reinterpret_cast<char*>(tail.data()), tailSize);
    std::streamoff end = -1;
    // The search runs backwards from the last place where a whole 22-byte record fits, so reading
    // the record's fields below stays inside the buffer.
    for (std::streamoff at = tailSize - 22; at >= 0; --at)
        if (read32(&tail[std::size_t(at)]) == 0x06054b50)
        {
            end = at;
            break;
        }
    if (end < 0)
        return {};
    const unsigned char* record = &tail[std::size_t(end)];
    uint64_t count = record[10] | record[11] << 8;
    uint64_t offset = read32(record + 16);
    // A field filled with ones says that the real value is in the zip64 record. The locator to it
    // sits directly before the end record, and `end >= 20` makes sure that those bytes are in the
    // buffer.
    if ((count == 0xffff || offset == 0xffffffff) && end >= 20 && read32(record - 20) == 0x07064b50)
    {
        unsigned char zip64[56];
        // Bytes 8 to 15 of the locator are the file offset of the zip64 end record, which holds
        // the 64-bit entry count at 32 and the directory offset at 48.
        file.seekg(std::streamoff(read64(record - 20 + 8)));
        if (!file.read(reinterpret_cast<char*>(zip64), sizeof zip64) || read32(zip64) != 0x06064b50)
            return {};
        count = read64(zip64 + 32);
        offset = read64(zip64 + 48);
    }
    std::vector<std::string> names;
    file.seekg(std::streamoff(offset));
    for (uint64_t index = 0; index < count; ++index)
    {
        unsigned char header[46];
        // A short read or a wrong signature discards the names gathered so far: a partial list
        // could not be matched to libzip's indices.
        if (!file.read(reinterpret_cast<char*>(header), sizeof header) || read32(header) != 0x02014b50)
            return {};
        const unsigned nameSize = header[28] | header[29] << 8;
        const unsigned extraSize = header[30] | header[31] << 8;
        const unsigned commentSize = header[32] | header[33] << 8;
        // The string is sized from the header and filled as raw bytes, so a NUL inside the name
        // survives.
        std::string name(nameSize, '\0');
        if (!file.read(name.data(), nameSize))
            return {};
        names.push_back(std::move(name));
        // The extra field and the comment follow the name; skipping both lands on the next header.
        file.seekg(extraSize + commentSize, std::ios::cur);
    }
    return names;
}

bool isSymbolicLinkEntry(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return false;
    // For entries made on Unix the upper 16 bits of the attributes are the file mode. For example
    // 0xA1FF0000 shifts to 0xA1FF, whose type bits 0xA000 are S_IFLNK. Other systems give these
    // bits another meaning, so their entries never count as links.
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// What one pass over an open archive finds. The indices are valid for that archive handle, and
// `mapIndex` means something only while `hasMap` is true.
struct Scan
{
    AssetPackage::Listing listing;
    std::map<std::string, zip_uint64_t> indexByPath;
    bool hasMap = false;
    zip_uint64_t mapIndex = 0;
};

Scan scan(zip_t* archive, const std::string& packagePath)
{
    Scan result;
    result.listing.opened = true;
    const std::vector<std::string> raw = rawEntryNames(packagePath);
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t index = 0; index < count; ++index)
    {
        const char* found = zip_get_name(archive, zip_uint64_t(index), 0);
        if (!found)
            continue;
        std::string name = found;
        // The map is taken aside before the checks, so it shows up neither as importable nor as
        // refused. With several entries of that name the first index is kept.
        if (name == AssetPackage::MAP_ENTRY)
        {
            if (!result.hasMap)
                result.mapIndex = zip_uint64_t(index);
            result.hasMap = true;
            continue;
        }
        // The size test leaves a lone "/" unstripped, so it is refused as an absolute path.
        // "Docs/" is checked as "Docs", while "Docs//" becomes "Docs/" and fails for its empty
        // component.
        const bool folder = name.size() > 1 && name.back() == '/';
        const std::string path = folder ? name.substr(0, name.size() - 1) : name;
        std::string problem = AssetPackage::nameProblem(path);
        // The file system refuses such a path as it refuses a long name; below the assets folder it may get there.
        if (problem.empty() && assetsPath.size() + path.size() >= PATH_MAX)
            problem = "its path in the assets folder is longer than " + std::to_string(PATH_MAX - 1) + " bytes";
        // Raw names are paired with libzip's entries by index, which makes sense only when both
        // lists have the same length; otherwise this check is skipped.
        if (problem.empty() && raw.size() == std::size_t(count) && raw[std::size_t(index)].find('\0') != std::string::npos)
            problem = "its name holds a NUL character";
        if (problem.empty() && isSymbolicLinkEntry(archive, zip_uint64_t(index)))
            problem = "it is a symbolic link";
        // Only accepted files are in `indexByPath`, so a refused entry does not block a later
        // sound one of the same path.
        if (problem.empty() && result.indexByPath.count(path))
            problem = "the package names this file twice; the first entry is imported";
        if (!problem.empty())
        {
            result.listing.refused.push_back("\"" + name + "\": " + problem);
            continue;
        }
        // A folder entry brings nothing to write: its files make their folders.
        if (folder)
            continue;
        result.indexByPath[path] = zip_uint64_t(index);
        result.listing.entries.push_back({path});
    }
    return result;
}

// Nothing is there, not even a dangling link (a file where a folder of the path should be counts as nothing, and
// so does a path too long to name a file).
bool nothingAt(const std::string& path)
{
    struct stat status;
    // Any other failure, such as a denied permission, counts as something being there, so the
    // import leaves that path alone.
    return lstat(path.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG);
}

// Makes the folders of `path` below `assetsFolder` without following any link; empty, or why it cannot.
std::string makeFolders(const std::string& assetsFolder, const std::string& path)
{
    const std::vector<std::string> names = splitNames(path);
    std::string walked;
    // The last name is the file itself and is left out: for "a/b/c.png" the loop visits "a" and
    // then "a/b".
    for (std::size_t index = 0; index + 1 < names.size(); ++index)
    {
        walked += (walked.empty() ? "" : "/") + names[index];
        // The two are joined without a separator, so `assetsFolder` must end with one.
        const std::string full = assetsFolder + walked;
        struct stat status;
        if (lstat(full.c_str(), &status) != 0)
        {
            // EEXIST is accepted because the folder may have appeared since the lstat; the second
            // lstat then tells what it really is.
            if (errno != ENOENT || (mkdir(full.c_str(), 0777) != 0 && errno != EEXIST))
                return "cannot create the folder \"" + walked + "\": " + std::strerror(errno);
            if (lstat(full.c_str(), &status) != 0)
                return "cannot create the folder \"" + walked + "\": " + std::strerror(errno);
        }
        // lstat reports the link itself, so a link to a folder is caught here instead of being
        // followed to wherever it leads.
        if (S_ISLNK(status.st_mode))
            return "it goes through the symbolic link \"" + walked + "\"";
        if (!S_ISDIR(status.st_mode))
            return "\"" + walked + "\" is a file, not a folder";
    }
    return std::string();
}

std::string mebibytes(zip_uint64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", double(bytes) / double(1 << 20));
    return text;
}

// Why an entry of that stated size is not inflated: far more than its packed bytes and large, or more than the
// disk holds; empty when it may be.
std::string sizeProblem(const zip_stat_t& stat, const std::string& assetsFolder)
{
    // An unknown packed size counts as 0, and the comparison below raises it to 1, which gives the
    // strictest limit.
    const zip_uint64_t packed = (stat.valid & ZIP_STAT_COMP_SIZE) ? stat.comp_size : 0;
    // Both limits must be exceeded. 300 MiB divided by 100 is 3 MiB, so it is refused from 2 MiB
    // packed and accepted from 4 MiB. Dividing the stated size avoids the overflow that
    // multiplying the packed size could bring.
    if (stat.size > AssetPackage::MAX_INFLATED_SIZE &&
        stat.size / AssetPackage::MAX_INFLATION_RATIO > std::max<zip_uint64_t>(packed, 1))
        return "it would inflate to " + mebibytes(stat.size) + " from " + mebibytes(packed) + ", more than " +
               std::to_string(AssetPackage::MAX_INFLATION_RATIO) + " times its packed size and over " +
               mebibytes(AssetPackage::MAX_INFLATED_SIZE);
    struct statvfs disk;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize; the cast makes the
    // product 64 bits wide. When the disk cannot be asked, this limit is not applied.
    if (statvfs(assetsFolder.c_str(), &disk) == 0 && stat.size > zip_uint64_t(disk.f_bavail) * disk.f_frsize)
        return "it would inflate to " + mebibytes(stat.size) + ", more than the " +
               mebibytes(zip_uint64_t(disk.f_bavail) * disk.f_frsize) + " free on the assets folder's disk";
    return std::string();
}

// Writes the entry beside its place under a temporary name and moves it in only when it is whole, never over
// anything that is there; empty, or why not.
std::string extract(zip_t* archive, zip_uint64_t index, const std::string& assetsFolder, const std::string& path)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    // Without a stated size neither the limits nor the completeness check at the end could work,
    // so such an entry is not extracted.
    if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return zip_strerror(archive);
    // The size is judged before any folder is made, so an entry refused for its size leaves
    // nothing behind. Up to the open below, returning early is fine; after it every path must
    // reach the close and the unlink.
    std::string problem = sizeProblem(stat, assetsFolder);
    if (problem.empty())
        problem = makeFolders(assetsFolder, path);
    if (!problem.empty())
        return problem;
    const std::string destination = assetsFolder + path;
    // Counts up over all calls, so each extraction passes a fresh number for its temporary name.
    static unsigned counter = 0;
    const std::string temporary = FileSystemHelpers::getFilePath(destination) +
                                  FileSystemHelpers::temporaryFileName(FileSystemHelpers::getFileName(path), ++counter);
    // O_EXCL makes the open fail if the name is taken, even by a dangling link, so no existing
    // file is ever written through it.
    const int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out < 0)
        return std::string("cannot create the file: ") + std::strerror(errno);
    zip_file_t* in = zip_fopen_index(archive, index, 0);
    // From here on errors are kept in `problem` instead of returned: the loop is then skipped, and
    // the cleanup below still closes and removes the temporary file.
    if (!in)
        problem = zip_strerror(archive);
    std::vector<char> buffer(256 * 1024);
    zip_uint64_t total = 0;
    while (problem.empty())
    {
        const zip_int64_t read = zip_fread(in, buffer.data(), buffer.size());
        if (read < 0)
            problem = zip_file_strerror(in);
        if (read <= 0)
            break;
        total += zip_uint64_t(read);
        // Tested before the block is written, so no more than the stated size reaches the disk.
        // sizeProblem judged only that stated size, and this holds the data to it.
        if (total > stat.size)
            problem = "the entry holds more than its stated size";
        // write may take fewer bytes than it was given, so the loop continues from where the last
        // step ended.
        for (zip_int64_t written = 0; problem.empty() && written < read;)
        {
            const ssize_t step = write(out, buffer.data() + written, std::size_t(read - written));
            if (step < 0)
                problem = std::string("cannot write the file: ") + std::strerror(errno);
            else
                written += step;
        }
    }
    if (problem.empty() && total != stat.size)
        problem = "the entry ends before its stated size";
    if (in)
        zip_fclose(in);
    // A delayed write error may surface only at close, so the file counts as whole only after it.
    // An earlier problem keeps its own text.
    if (close(out) != 0 && problem.empty())
        problem = std::string("cannot write the file: ") + std::strerror(errno);
    // RENAME_NOREPLACE makes the kernel refuse when something has appeared at the destination
    // since the caller looked; a plain rename would silently replace it.
    if (problem.empty() && renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) != 0)
        problem = std::string("cannot create the file: ") + std::strerror(errno);
    if (!problem.empty())
        unlink(temporary.c_str());
    return problem;
}

// A file of 0 bytes is no zip archive, whatever libzip makes of it.
zip_t* openPackage(const std::string& path, std::string& error)
{
    std::error_code sizeError;
    // If the path cannot be examined, the test is false and zip_open below supplies the error.
    if (std::filesystem::is_regular_file(path, sizeError) && std::filesystem::file_size(path, sizeError) == 0)
    {
        error = zipErrorText(ZIP_ER_NOZIP);
        return nullptr;
    }
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!archive)
        error = zipErrorText(code);
    return archive;
}

// The project's folder as the disk names it, for telling where a link of the assets leads.
bool insideProject(const std::string& path)
{
    std::error_code error;
    // Resolves the links in the part of the path that exists, so the comparison sees where the
    // file really lies.
    const std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
    const std::filesystem::path project = std::filesystem::weakly_canonical(projectPath, error);
    if (error)
        return false;
    // The closing slash makes the prefix end at a whole folder name: "/work/Game2/a/" does not
    // start with "/work/Game/", which it would without the slashes.
    const std::string targetText = target.string() + "/";
    const std::string projectText = project.string() + "/";
    return targetText.compare(0, projectText.size(), projectText) == 0;
}
}

// Works on the text alone and does not touch the disk. The checks run in order and the first that
// fails gives the reason. Folder names must come without their closing slash, which would count as
// an empty component.
std::string AssetPackage::nameProblem(const std::string& name)
{
    if (name.empty())
        return "its name is empty";
    if (name.find('\0') != std::string::npos)
        return "its name holds a NUL character";
    if (name.find('\\') != std::string::npos)
        return "its name holds a backslash";
    if (name[0] == '/')
        return "its name is an absolute path";
    // Refuses "C:/x" and "c:x" alike, while "ab:c" passes because its colon is not the second
    // character.
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
        return "its name starts with a drive letter";
    for (const std::string& part : splitNames(name))
    {
        if (part.empty())
            return "its name has an empty component";
        if (part == "..")
            return "its name has a \"..\" component";
        if (part.size() > NAME_MAX)
            return "its name has a component longer than " + std::to_string(NAME_MAX) + " bytes";
    }
    // PATH_MAX includes the terminating NUL, so the longest usable path is one byte shorter.
    if (name.size() >= PATH_MAX)
        return "its name is longer than " + std::to_string(PATH_MAX - 1) + " bytes";
    return std::string();
}

bool AssetPackage::readMap(const std::string& bytes, ResourceMapTemp& map, std::string& error)
{
    // Read into a local object, so `map` keeps its content when the bytes turn out to be unsound
    // halfway through.
    ResourceMapTemp read;
    try
    {
        RecordArchive::readBuffer(bytes.data(), bytes.size(), read);
    }
    catch (const boost::archive::archive_exception& failure)
    {
        error = failure.what();
        return false;
    }
    // An empty GUID marks a file that had none at export. Such entries carry nothing to merge and
    // are dropped.
    read.entries.erase(std::remove_if(read.entries.begin(), read.entries.end(),
                                      [](const ResourceID& entry) { return entry.guid.empty(); }),
                       read.entries.end());
    map = std::move(read);
    return true;
}

std::string AssetPackage::progressLine(const std::string& what, int done, int count, float& fraction)
{
    // These values stand when `count` is 0 and spare the division. Otherwise step 1 of 3 gives a
    // fraction of about 0.33 and a percentage cut down to 33.
    int percent = 100;
    fraction = 1.0f;
    if (count > 0)
    {
        percent = int((100.0f / float(count)) * float(done));
        fraction = (1.0f / float(count)) * float(done);
    }
    return what + std::to_string(percent) + "%% (" + std::to_string(done) + "/" + std::to_string(count) + ")";
}

bool AssetPackage::exportFiles(const std::string& packagePath, const std::vector<std::string>& files,
                               const Progress& progress)
{
    const std::string extension = FileSystemHelpers::getExtension(packagePath);
    if (extension != "package")
    {
        logLine("Error exporting package. Can not write to file of unsupported package format (." + extension + ")",
                ConsoleWindow::Error);
        return false;
    }
    if (files.empty())
    {
        logLine("Error exporting package. No files specified", ConsoleWindow::Error);
        return false;
    }
    report(progress, "Packing assets...", 0.0f);

    // Links are sorted out before the map is built, so the map and the archive cover the same
    // files.
    std::vector<std::string> packed;
    for (const std::string& file : files)
    {
        // The file itself or a folder on its way may be a link.
        if (!insideProject(assetsPath + file))
        {
            logLine("Exporting package: \"" + file + "\" leads out of the project through a symbolic link; it is "
                    "left out", ConsoleWindow::Warning);
            continue;
        }
        packed.push_back(file);
    }
    ResourceMapTemp map;
    for (const std::string& file : packed)
        map.entries.push_back({file, ResourceMap::getGuidByPath(file)});
    const std::string mapBytes = RecordArchive::capture(map);

    const std::string temporary = packagePath + "_tmp";
    // Common way out for failures once the temporary name is in use; it returns false so that
    // callers can return its result. The text in `why` is built before the call, hence before
    // zip_discard frees the archive that zip_strerror reads from.
    const auto fail = [&](const std::string& why, zip_t* archive) {
        if (archive)
            zip_discard(archive);
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        logLine("Error exporting package. " + why, ConsoleWindow::Error);
        return false;
    };
    // What an earlier export left would otherwise end up in this package, or stay for ever beside it.
    removeZipLeftovers(temporary);
    std::error_code removeError;
    // A missing file is no error here; only one that cannot be removed stops the export.
    std::filesystem::remove(temporary, removeError);
    if (removeError)
        return fail("Can not remove \"" + temporary + "\": " + removeError.message(), nullptr);
    int openError = 0;
    zip_t* archive = zip_open(temporary.c_str(), ZIP_CREATE | ZIP_EXCL, &openError);
    if (!archive)
        return fail("Can not create \"" + temporary + "\": " + zipErrorText(openError), nullptr);

    // libzip neither copies nor frees this buffer (the last argument is 0), so `mapBytes` must
    // stay alive until zip_close has read it.
    zip_source_t* mapSource = zip_source_buffer(archive, mapBytes.data(), mapBytes.size(), 0);
    if (!mapSource || zip_file_add(archive, MAP_ENTRY, mapSource, ZIP_FL_ENC_UTF_8) < 0)
    {
        // zip_file_add takes over the source only when it succeeds; after a failure it is still
        // ours to free. The same holds for the file sources below.
        if (mapSource)
            zip_source_free(mapSource);
        return fail(std::string("Can not add ") + MAP_ENTRY + ": " + zip_strerror(archive), archive);
    }
    const int count = int(packed.size());
    for (int index = 0; index < count; ++index)
    {
        float fraction = 0;
        const std::string status = progressLine("Compressing files... ", index, count, fraction);
        report(progress, status, fraction);
        const std::string& file = packed[std::size_t(index)];
        // The start and length of 0 mean the whole file.
        zip_source_t* source = zip_source_file(archive, (assetsPath + file).c_str(), 0, 0);
        const zip_int64_t added = source ? zip_file_add(archive, file.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (added < 0)
        {
            if (source)
                zip_source_free(source);
            return fail("Can not add \"" + file + "\": " + zip_strerror(archive), archive);
        }
        // libzip deflates at its best level by default, at more than twice the time of the usual level 6 for a
        // few percent of size.
        if (zip_set_file_compression(archive, zip_uint64_t(added), ZIP_CM_DEFLATE, DEFLATE_LEVEL) != 0)
            return fail("Can not set the compression of \"" + file + "\": " + zip_strerror(archive), archive);
    }
    // Only now are the files read and compressed.
    if (zip_close(archive) != 0)
        return fail("Can not write \"" + temporary + "\": " + zip_strerror(archive), archive);
    // The rename replaces an older package in one step, so a failure up to here leaves that
    // package as it was.
    if (std::rename(temporary.c_str(), packagePath.c_str()) != 0)
        return fail("Can not replace \"" + packagePath + "\": " + std::strerror(errno), nullptr);
    logLine("Assets successfully exported!", ConsoleWindow::Success);
    return true;
}

void AssetPackage::removeZipLeftovers(const std::string& archivePath)
{
    const std::filesystem::path archive(archivePath);
    const std::string prefix = archive.filename().string() + ".";
    std::error_code error;
    for (std::filesystem::directory_iterator entry(archive.parent_path(), error), end; !error && entry != end;
         entry.increment(error))
    {
        const std::string name = entry->path().filename().string();
        // For "a.package_tmp" the prefix is "a.package_tmp." and a match is exactly 6 characters
        // longer, as in "a.package_tmp.Xy12Zq". The length is compared first, which keeps the
        // iterator range after the prefix valid.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0 ||
            !std::all_of(name.begin() + long(prefix.size()), name.end(),
                         [](char character) { return std::isalnum(static_cast<unsigned char>(character)) != 0; }))
            continue;
        std::error_code ignored;
        // is_regular_file follows links, so links have to be excluded separately. A file that
        // cannot be removed is passed over.
        if (entry->is_regular_file(ignored) && !entry->is_symlink(ignored))
            std::filesystem::remove(entry->path(), ignored);
    }
}

AssetPackage::Listing AssetPackage::list(const std::string& packagePath)
{
    Listing failed;
    zip_t* archive = openPackage(packagePath, failed.error);
    if (!archive)
        return failed;
    Listing listing = scan(archive, packagePath).listing;
    // Discarding closes the archive without writing anything, which is all that a read-only use
    // needs.
    zip_discard(archive);
    return listing;
}

std::set<std::string> AssetPackage::importFiles(const std::string& packagePath, const std::vector<std::string>& files,
                                                const Progress& progress, int* failures)
{
    std::set<std::string> written;
    int failed = 0;
    report(progress, "Extracting assets...", 0.0f);
    std::string openError;
    zip_t* archive = openPackage(packagePath, openError);
    if (!archive)
    {
        logLine("Filed to open package: " + openError, ConsoleWindow::Error);
        if (failures)
            *failures = -1;
        return written;
    }
    // Scanned anew, since the indices must belong to this open archive and the file may have
    // changed since it was listed.
    const Scan found = scan(archive, packagePath);
    for (const std::string& refused : found.listing.refused)
    {
        logLine("Error extracting package: the entry " + refused, ConsoleWindow::Error);
        // Counts refused entries of the whole package, whether or not they are among the requested
        // files.
        ++failed;
    }

    ResourceMapTemp map;
    bool mapRead = false;
    if (!found.hasMap)
        logLine(std::string("The package has no ") + MAP_ENTRY + "; the imported files get new GUIDs",
                ConsoleWindow::Warning);
    else
    {
        zip_stat_t stat;
        zip_stat_init(&stat);
        std::string why;
        // The stated size is tested before readEntry is called, so an oversized map is not read
        // into memory. The limit of 64 MiB also fits the 32-bit size used below.
        if (zip_stat_index(archive, found.mapIndex, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            why = zip_strerror(archive);
        else if (stat.size > MAX_MAP_SIZE)
            why = "it is larger than " + std::to_string(MAX_MAP_SIZE >> 20) + " MB";
        else
        {
            int32_t size = 0;
            std::unique_ptr<char[]> bytes = ZipArchive::readEntry(archive, MAP_ENTRY, size);
            if (!bytes)
                why = "it cannot be read from the package";
            else
                mapRead = readMap(std::string(bytes.get(), std::size_t(size)), map, why);
        }
        if (!mapRead)
            logLine(std::string("The package's ") + MAP_ENTRY + " cannot be read (" + why +
                        "); the imported files get new GUIDs",
                    ConsoleWindow::Warning);
    }

    // Counts only the files that are not there yet, so the progress runs over real work: of 10
    // requested files with 4 present, it counts to 6.
    int count = 0;
    for (const std::string& file : files)
        if (nothingAt(assetsPath + file))
            ++count;
    int done = 0;
    for (const std::string& file : files)
    {
        float fraction = 0;
        const std::string status = progressLine("Decompressing files... ", done, count, fraction);
        report(progress, status, fraction);
        // Files that exist are never overwritten.
        if (!nothingAt(assetsPath + file))
            continue;
        // Raised before the extraction, so a file that fails still moves the progress on.
        ++done;
        const auto entry = found.indexByPath.find(file);
        std::string problem;
        // This lookup is what keeps refused names out: extract does not check names itself, and
        // only paths that passed the scan are in the index.
        if (entry == found.indexByPath.end())
            problem = "the package has no such entry";
        else
            problem = extract(archive, entry->second, assetsPath, file);
        if (!problem.empty())
        {
            logLine("Error extracting package: " + problem + " (" + file + ")", ConsoleWindow::Error);
            ++failed;
            continue;
        }
        written.insert(file);
    }
    zip_discard(archive);

    // A package claims GUIDs only for the files it brought.
    std::vector<ResourceID> merged;
    // Without a readable map `map.entries` is empty, so nothing is merged and the written files
    // are still returned.
    for (const ResourceID& entry : map.entries)
        if (written.count(entry.path))
            merged.push_back(entry);
    ResourceMap::addResources(merged);
    if (failures)
        *failures = failed;
    return written;
}

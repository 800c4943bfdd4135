#pragma once

#include <functional>
#include <string>

// Stateless helpers for paths, folders and text files. Paths are UTF-8 narrow strings; "/" and "\\" are both
// accepted as separators on input ("\\" is read as "/" when the disk is touched) and "/" is what is written.
// Failures of `createDirectory` (recursive), `isDirectory` and `copy` are thrown as
// std::filesystem::filesystem_error; the others report them through their result.
class FileSystemHelpers
{
public:
    // Receives the full path of a subfolder, without trailing separator.
    using FolderCallback = std::function<void(const std::string& path)>;
    // Receives the folder path as passed to that level of the listing, and the entry's name.
    using FileCallback = std::function<void(const std::string& folder, const std::string& name)>;
    // Receives the full path of a subfolder, without trailing separator; false skips it with all it holds.
    using FolderFilter = std::function<bool(const std::string& path)>;

    // Recursive: creates every missing folder (throws for a file in the way or refused access). Not
    // recursive: creates the last folder only. True when the path is a folder afterwards.
    static bool createDirectory(const std::string& path, bool recursive);
    // Copies a file (overwriting) or, with isFolder, a whole tree (creating the destination, overwriting files).
    static void copy(const std::string& from, const std::string& to, bool isFolder);
    // Copies the bytes of one file through a temporary file beside the destination, so a failed copy (a
    // missing source, a full disk) leaves the destination as it was. False on failure.
    static bool copyFile(const std::string& from, const std::string& to);
    // Deletes one file (never a folder). False when nothing was deleted.
    static bool deleteFile(const std::string& path);
    // Deletes a file or a folder with everything below it; every file-system error is swallowed.
    static void deleteDirectory(const std::string& path);
    // Moves a file or folder, replacing an existing destination file, across file systems too.
    // 0 on success, else the errno value.
    static int renameFile(const std::string& from, const std::string& to);
    static bool pathExists(const std::string& path);
    // True for a file or a folder; the existence test used almost everywhere.
    static bool fileExists(const std::string& path);
    // False for a file and for a missing path; throws for other failures (refused access).
    static bool isDirectory(const std::string& path);
    // Lists one folder (which should end in "/"), entries sorted case-insensitively then bytewise, hidden
    // entries included. With `recursive`, a subfolder goes to `onFolder` and its entries follow at once;
    // without it every entry goes to `onFile`. Empty callbacks are not called.
    static void listFiles(const std::string& folder, bool recursive, const FolderCallback& onFolder,
                          const FileCallback& onFile);
    // The recursive listing, entering only the subfolders that `enter` accepts.
    static void listFilesEntering(const std::string& folder, const FolderFilter& enter, const FileCallback& onFile);
    // The file's text with CR LF read as LF, every line ended by "\n"; empty when it cannot be read.
    static std::string readTextFile(const std::string& path);
    // Writes the bytes as given (no line-end translation) through a temporary file renamed over the old
    // one, so a failed write keeps the previous file. False on failure.
    static bool writeTextFile(const std::string& path, const std::string& text);

    // Files are saved through a temporary file beside the destination, named "." + file name + ".tmp-" + process
    // id + "-" + a counter (older versions left file name + ".tmp-..." without the dot). A save that is killed
    // leaves it behind: the Assets window and the game packer skip such names, and the next save of the same file
    // removes the ones whose process has ended.
    static std::string temporaryFileName(const std::string& fileName, unsigned number);
    static bool isTemporaryFile(const std::string& fileName);
    // Removes the temporary files of `path` left by saves whose process has ended.
    static void removeStaleTemporaryFiles(const std::string& path);
    // Writes the folder's entries to the disk, so that a rename into it survives a power cut. False on failure.
    static bool syncFolder(const std::string& folder);

    // The text after the last "." of the file name, lower-cased (A to Z only); empty without such a dot.
    static std::string getExtension(const std::string& path);
    // The text after the last "/"; without "/", after the last "\\"; without either, the whole path.
    static std::string getFileName(const std::string& path);
    static std::string getFileNameWithoutExtension(const std::string& path);
    // The folder part of the path followed by "/"; empty when there is none.
    static std::string getFilePath(const std::string& path);
    // The parent of a folder path given with or without one trailing separator, followed by "/".
    static std::string getParentDirectory(const std::string& path);
    // Every occurrence of `part` removed in one left-to-right scan without overlaps.
    static std::string removeSubstring(const std::string& text, const std::string& part);
    static std::string backslashesToSlashes(const std::string& path);
    static std::string slashesToDoubleBackslashes(const std::string& path);
};

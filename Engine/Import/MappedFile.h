#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

// A file's bytes mapped read-only into memory: a cache file read in place, without a copy. The mapping stays
// valid while the object lives, even when the file is replaced meanwhile (a new file takes the name; the mapped
// one stays whole), but not when the file itself is cut shorter: writers replace cache files, never truncate them.
class MappedFile
{
public:
    // Null when the file cannot be opened or mapped; an empty file maps to no bytes.
    static std::shared_ptr<const MappedFile> open(const std::string& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::string_view bytes() const { return {data, size}; }

private:
    MappedFile(const char* data, size_t size) : data(data), size(size) {}
    const char* data = nullptr;
    size_t size = 0;
};

// Writes a cache file through `write` beside `path` and renames it over `path`, so that mappings of the old file
// stay whole. Not synced: a cache lost in a power cut is made again. False, with no temporary file left, when the
// writing or the rename fails; `path` is then as it was.
bool replaceCacheFile(const std::string& path, const std::function<void(std::ostream&)>& write);

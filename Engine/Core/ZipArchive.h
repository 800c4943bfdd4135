#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct zip zip_t;

// Reads entries of a libzip archive opened elsewhere. Entry names are UTF-8 inside the archive and in the
// ANSI code page (here UTF-8 too) inside the program.
class ZipArchive
{
public:
    // The largest entry that `readEntry` accepts, in bytes (1 GiB, well inside the 32-bit size).
    static constexpr uint64_t maxEntrySize = uint64_t(1) << 30;

    // Names of all entries in index order; empty for a null archive or one without entries.
    static std::vector<std::string> listEntries(zip_t* archive);
    static bool hasEntry(zip_t* archive, const std::string& name);
    // The entry's whole uncompressed content (no terminating zero) and its size in bytes. Null with size 0
    // when the entry is missing, declares more than `maxEntrySize`, cannot be opened, ends early or fails
    // its checksum. An entry of 0 bytes gives an empty, non-null buffer.
    static std::unique_ptr<char[]> readEntry(zip_t* archive, const std::string& name, int32_t& size);
};

#include "Engine/Core/ZipArchive.h"

#include "Engine/Core/CodePageHelpers.h"

#include <zip.h>

#include <cstdint>
#include <limits>
#include <new>

namespace
{
constexpr zip_uint64_t readChunkSize = 64 * 1024; // bytes per zip_fread call

static_assert(ZipArchive::maxEntrySize <= uint64_t(std::numeric_limits<int32_t>::max()),
              "the entry size is handed back as a 32-bit integer");

// Closes an opened entry on every path out of `readEntry`.
struct EntryCloser
{
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
}

std::vector<std::string> ZipArchive::listEntries(zip_t* archive)
{
    std::vector<std::string> names;
    if (archive == nullptr)
        return names;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t index = 0; index < count; ++index)
    {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0 || stat.name == nullptr)
            continue;
        names.push_back(CodePageHelpers::utf8ToAcp(stat.name));
    }
    return names;
}

bool ZipArchive::hasEntry(zip_t* archive, const std::string& name)
{
    if (archive == nullptr)
        return false;
    zip_stat_t stat;
    zip_stat_init(&stat);
    return zip_stat(archive, CodePageHelpers::acpToUtf8(name).c_str(), 0, &stat) == 0;
}

std::unique_ptr<char[]> ZipArchive::readEntry(zip_t* archive, const std::string& name, int32_t& size)
{
    size = 0;
    if (archive == nullptr)
        return nullptr;
    const std::string utf8Name = CodePageHelpers::acpToUtf8(name);

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(archive, utf8Name.c_str(), ZIP_FL_ENC_UTF_8, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0)
        return nullptr;
    if (stat.size > maxEntrySize)
        return nullptr;
    const auto entrySize = static_cast<zip_uint64_t>(stat.size);

    std::unique_ptr<zip_file_t, EntryCloser> file(zip_fopen(archive, utf8Name.c_str(), ZIP_FL_ENC_UTF_8));
    if (!file)
        return nullptr;

    // An absurd size from a corrupt directory is a failure, not a bad_alloc.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[entrySize]);
    if (!buffer)
        return nullptr;
    zip_uint64_t done = 0;
    while (done < entrySize)
    {
        const zip_uint64_t chunk = entrySize - done < readChunkSize ? entrySize - done : readChunkSize;
        const zip_int64_t count = zip_fread(file.get(), buffer.get() + done, chunk);
        // An error, or the end of the data before the declared size, is a failure (never a retry).
        if (count <= 0)
            return nullptr;
        done += static_cast<zip_uint64_t>(count);
    }
    // Reading on to the end lets libzip check the CRC; data beyond the declared size is corruption too.
    char extra;
    if (entrySize > 0 && zip_fread(file.get(), &extra, 1) != 0)
        return nullptr;

    size = static_cast<int32_t>(entrySize);
    return buffer;
}

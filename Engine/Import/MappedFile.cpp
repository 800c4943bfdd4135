/*
 * Reads whole files through private read-only mappings and replaces files by writing a temporary
 * one and renaming it. A replaced file's mapping lives on because the rename changes only what the
 * name refers to.
 */
#include "Engine/Import/MappedFile.h"

#include "Engine/Core/FileSystemHelpers.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>

std::shared_ptr<const MappedFile> MappedFile::open(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    struct stat status;
    // Directories, pipes and devices are refused, as their reported size does not describe
    // mappable contents.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
    {
        ::close(descriptor);
        return nullptr;
    }
    const size_t size = static_cast<size_t>(status.st_size);
    void* data = nullptr;
    // mmap rejects a length of zero, so an empty file keeps null data and still yields an object.
    if (size > 0)
    {
        // Populated at once: the pages are read in one go instead of one fault at a time.
        data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, descriptor, 0);
        if (data == MAP_FAILED)
        {
            ::close(descriptor);
            return nullptr;
        }
    }
    ::close(descriptor);
    // The mapping outlasts the closed descriptor.
    return std::shared_ptr<const MappedFile>(new MappedFile(static_cast<const char*>(data), size));
}

MappedFile::~MappedFile()
{
    if (data)
        ::munmap(const_cast<char*>(data), size);
}

bool replaceCacheFile(const std::string& path, const std::function<void(std::ostream&)>& write)
{
    FileSystemHelpers::removeStaleTemporaryFiles(path);
    // Keeps concurrent writers in this process from sharing a temporary name.
    static std::atomic<unsigned> counter{0};
    const std::string temporary =
        FileSystemHelpers::getFilePath(path) +
        FileSystemHelpers::temporaryFileName(FileSystemHelpers::getFileName(path), counter.fetch_add(1));
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        write(out);
        // Closing flushes, so a late write error shows in the stream state before the rename.
        out.close();
        if (out && std::rename(temporary.c_str(), path.c_str()) == 0)
            return true;
    }
    FileSystemHelpers::deleteFile(temporary);
    return false;
}

/*
 * Reads, seeks and opens for Assimp over a model already in memory; streams borrow the bytes,
 * which must outlive them.
 */
#include "Engine/Import/BufferedModelStream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

size_t BufferedModelStream::Read(void* buffer, size_t itemSize, size_t count)
{
    if (itemSize == 0 || count == 0 || position >= size)
        return 0;
    // Only whole items are read: with 10 bytes left and 4-byte items, two are copied and the
    // position moves by 8.
    const size_t items = std::min(count, (size - position) / itemSize);
    std::memcpy(buffer, bytes + position, items * itemSize);
    position += items * itemSize;
    return items;
}

aiReturn BufferedModelStream::Seek(size_t offset, aiOrigin origin)
{
    int64_t target = 0;
    switch (origin)
    {
    case aiOrigin_SET:
        target = static_cast<int64_t>(offset);
        break;
    case aiOrigin_CUR:
        target = static_cast<int64_t>(position) + static_cast<int64_t>(offset);
        break;
    case aiOrigin_END:
        // The cast makes size_t(-4) negative, so in 100 bytes the target is 96.
        target = static_cast<int64_t>(size) + static_cast<int64_t>(offset);
        break;
    default:
        return aiReturn_FAILURE;
    }
    if (target < 0 || static_cast<uint64_t>(target) > size)
        return aiReturn_FAILURE;
    position = static_cast<size_t>(target);
    return aiReturn_SUCCESS;
}

Assimp::IOStream* BufferedModelSystem::Open(const char* file, const char* mode)
{
    // Refuses write and append modes; the caller releases the stream through Close.
    if (!Exists(file) || !mode || std::strchr(mode, 'w') || std::strchr(mode, 'a'))
        return nullptr;
    return new BufferedModelStream(bytes, size);
}

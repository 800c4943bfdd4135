/*
 * Presents a block of memory as a seekable input stream by making the whole block the get area, so
 * reads end after its last byte without any refill.
 */
#include "Engine/Components/AudioClipDecoder.h"

MemoryClipBuffer::MemoryClipBuffer(const char* data, size_t size)
{
    char* begin = const_cast<char*>(data); // never written: the buffer has no put area
    setg(begin, begin, begin + size);
}

MemoryClipBuffer::pos_type MemoryClipBuffer::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                     std::ios_base::openmode mode)
{
    if (!(mode & std::ios_base::in))
        return pos_type(off_type(-1));
    off_type base = 0;
    if (direction == std::ios_base::cur)
        base = gptr() - eback();
    else if (direction == std::ios_base::end)
        base = egptr() - eback();
    const off_type target = base + offset;
    // The end itself is allowed: in a 100-byte clip, -10 from the end gives 90 and position 100 is
    // accepted, but 101 fails and leaves the position alone.
    if (target < 0 || target > egptr() - eback())
        return pos_type(off_type(-1));
    setg(eback(), eback() + target, egptr());
    return pos_type(target);
}

MemoryClipBuffer::pos_type MemoryClipBuffer::seekpos(pos_type position, std::ios_base::openmode mode)
{
    return seekoff(off_type(position), std::ios_base::beg, mode);
}

#include "Engine/Components/NavigationPlugins.h"

#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>
#include <lz4.h>

#include <algorithm>
#include <chrono>

namespace
{
std::int64_t nowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::uint32_t fnv1a(const unsigned char* data, int size)
{
    std::uint32_t hash = 2166136261u;
    for (int index = 0; index < size; ++index)
    {
        hash ^= data[index];
        hash *= 16777619u;
    }
    return hash;
}

void writeU32(unsigned char* out, std::uint32_t value)
{
    for (int byte = 0; byte < 4; ++byte)
        out[byte] = static_cast<unsigned char>(value >> (8 * byte));
}

std::uint32_t readU32(const unsigned char* in)
{
    std::uint32_t value = 0;
    for (int byte = 0; byte < 4; ++byte)
        value |= static_cast<std::uint32_t>(in[byte]) << (8 * byte);
    return value;
}
}

BuildContext::BuildContext() : rcContext(true)
{
    for (int label = 0; label < RC_MAX_TIMERS; ++label)
    {
        startTime[label] = 0;
        accumulated[label] = -1;
    }
    resetTimers();
}

void BuildContext::doResetTimers()
{
    for (int label = 0; label < RC_MAX_TIMERS; ++label)
        accumulated[label] = -1;
}

void BuildContext::doStartTimer(const rcTimerLabel label)
{
    startTime[label] = nowNanoseconds();
}

void BuildContext::doStopTimer(const rcTimerLabel label)
{
    const std::int64_t elapsed = nowNanoseconds() - startTime[label];
    std::int64_t previous = accumulated[label].load();
    while (!accumulated[label].compare_exchange_weak(previous, (previous < 0 ? 0 : previous) + elapsed))
    {
    }
}

int BuildContext::doGetAccumulatedTime(const rcTimerLabel label) const
{
    const std::int64_t value = accumulated[label].load();
    return value < 0 ? -1 : static_cast<int>(value / 1000);
}

LinearAllocator::LinearAllocator(std::size_t capacity)
    : buffer(static_cast<unsigned char*>(dtAlloc(static_cast<int>(capacity), DT_ALLOC_PERM))),
      capacity(buffer ? capacity : 0)
{
}

LinearAllocator::~LinearAllocator()
{
    dtFree(buffer);
}

void LinearAllocator::reset()
{
    high = std::max(high, top);
    top = 0;
}

void* LinearAllocator::alloc(const std::size_t size)
{
    if (!buffer || size > capacity - top)
        return nullptr;
    unsigned char* memory = buffer + top;
    top += size;
    return memory;
}

int LZ4Compressor::maxCompressedSize(const int bufferSize)
{
    if (bufferSize < 0)
        return 0;
    // FastLZ's bound was 5 % over the input; LZ4's worst case is larger for small inputs.
    const int fastLzBound = static_cast<int>(static_cast<float>(bufferSize) * 1.05f);
    return std::max(fastLzBound, LZ4_compressBound(bufferSize)) + BLOCK_HEADER_SIZE;
}

dtStatus LZ4Compressor::compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                                 const int maxCompressedSize, int* compressedSize)
{
    if (compressedSize)
        *compressedSize = 0;
    if (!compressed || !compressedSize || bufferSize < 0 || (bufferSize > 0 && !buffer) ||
        maxCompressedSize < BLOCK_HEADER_SIZE)
        return DT_FAILURE | DT_INVALID_PARAM;
    const int written = LZ4_compress_default(reinterpret_cast<const char*>(buffer),
                                             reinterpret_cast<char*>(compressed + BLOCK_HEADER_SIZE), bufferSize,
                                             maxCompressedSize - BLOCK_HEADER_SIZE);
    if (written <= 0)
        return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    writeU32(compressed, static_cast<std::uint32_t>(bufferSize));
    writeU32(compressed + 4, fnv1a(compressed + BLOCK_HEADER_SIZE, written));
    *compressedSize = written + BLOCK_HEADER_SIZE;
    return DT_SUCCESS;
}

dtStatus LZ4Compressor::decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                                   const int maxBufferSize, int* bufferSize)
{
    if (bufferSize)
        *bufferSize = 0;
    if (!compressed || !bufferSize || compressedSize < BLOCK_HEADER_SIZE || maxBufferSize < 0 ||
        (maxBufferSize > 0 && !buffer))
        return DT_FAILURE | DT_INVALID_PARAM;
    const std::uint32_t expectedSize = readU32(compressed);
    const int payloadSize = compressedSize - BLOCK_HEADER_SIZE;
    if (readU32(compressed + 4) != fnv1a(compressed + BLOCK_HEADER_SIZE, payloadSize))
        return DT_FAILURE;
    if (expectedSize > static_cast<std::uint32_t>(maxBufferSize))
        return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    const int produced = LZ4_decompress_safe(reinterpret_cast<const char*>(compressed + BLOCK_HEADER_SIZE),
                                             reinterpret_cast<char*>(buffer), payloadSize, maxBufferSize);
    if (produced < 0 || static_cast<std::uint32_t>(produced) != expectedSize)
        return DT_FAILURE;
    *bufferSize = produced;
    return DT_SUCCESS;
}

void MeshProcess::process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags)
{
    if (!params || !polyAreas || !polyFlags)
        return;
    for (int polygon = 0; polygon < params->polyCount; ++polygon)
    {
        if (polyAreas[polygon] == DT_TILECACHE_WALKABLE_AREA)
            polyAreas[polygon] = 0;
        switch (polyAreas[polygon])
        {
        case 0:
        case 2:
        case 4:
            polyFlags[polygon] = 1;
            break;
        case 1:
            polyFlags[polygon] = 2;
            break;
        case 3:
            polyFlags[polygon] = 5;
            break;
        default:
            break;
        }
    }
}

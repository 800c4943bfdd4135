#pragma once

// The program's own objects that plug into Recast and DetourTileCache. Separate from
// NavigationManager.h so that only code that talks to Recast needs its headers.

#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>
#include <Recast.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

class NavigationGeometry;

// Recast's build context: logging dropped, timers kept. The build's workers share it, so the timer
// values are atomics.
class BuildContext : public rcContext
{
public:
    BuildContext();

protected:
    void doResetLog() override {}
    void doLog(const rcLogCategory, const char*, const int) override {}
    void doResetTimers() override;
    void doStartTimer(const rcTimerLabel label) override;
    void doStopTimer(const rcTimerLabel label) override;
    int doGetAccumulatedTime(const rcTimerLabel label) const override; // microseconds, -1 when never started

private:
    std::atomic<std::int64_t> startTime[RC_MAX_TIMERS];   // steady-clock nanoseconds
    std::atomic<std::int64_t> accumulated[RC_MAX_TIMERS]; // nanoseconds, -1 when never started
};

// The tile cache's bump allocator: one fixed buffer, reset rather than freed.
class LinearAllocator : public dtTileCacheAlloc
{
public:
    explicit LinearAllocator(std::size_t capacity); // bytes
    ~LinearAllocator() override;
    LinearAllocator(const LinearAllocator&) = delete;
    LinearAllocator& operator=(const LinearAllocator&) = delete;

    void reset() override;
    // An aligned block; null when the buffer cannot take `size` more bytes.
    void* alloc(const std::size_t size) override;
    void free(void*) override {} // memory comes back at the next reset
    // A buffer twice as large (nothing allocated from the old one may be in use); false at the limit.
    bool grow();

    static constexpr std::size_t MAX_CAPACITY = std::size_t(64) << 20; // bytes
    static constexpr std::size_t ALIGNMENT = alignof(std::max_align_t);

    unsigned char* buffer = nullptr;
    std::size_t capacity = 0;
    std::size_t top = 0;
    std::size_t high = 0;   // the highest `top` seen at a reset
    bool exhausted = false; // an allocation failed since the last reset
};

// The tile cache's layer compressor: FastLZ blocks of level 1, the format tile layers are stored in. A block that
// is damaged, or decompresses to more than the caller has room for, is DT_FAILURE, never success.
class FastLZCompressor : public dtTileCacheCompressor
{
public:
    int maxCompressedSize(const int bufferSize) override;
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                      const int maxCompressedSize, int* compressedSize) override;
    dtStatus decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                        const int maxBufferSize, int* bufferSize) override;
};

// Gives the polygons of a built tile their flags by area.
class MeshProcess : public dtTileCacheMeshProcess
{
public:
    void process(struct dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) override;

    // Extra input geometry with off-mesh connections; never set, so none are passed.
    const NavigationGeometry* geometry = nullptr;
};

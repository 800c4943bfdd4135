#pragma once

// The program's own objects that plug into Recast and DetourTileCache. Separate from
// NavigationManager.h so that only code that talks to Recast needs its headers.

#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>
#include <Recast.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class NavigationGeometry;

// The tile cache's header of one layer that Recast built for tile (tx, ty), the layer's `index`-th.
dtTileCacheLayerHeader tileCacheLayerHeader(const rcHeightfieldLayer& layer, int tx, int ty, int index);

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

// What one build worker keeps from tile to tile and from build to build: its heightfield with the span pools it
// has grown, the tile cache's scratch memory and the tile's triangle lists, so that a tile allocates little.
struct TileWorkspace
{
    explicit TileWorkspace(std::size_t scratchCapacity);
    ~TileWorkspace();
    TileWorkspace(const TileWorkspace&) = delete;
    TileWorkspace& operator=(const TileWorkspace&) = delete;

    // The heightfield over `bmin`–`bmax`, emptied: its column array is kept while the size stays, its spans go
    // back to its free list. False when Recast cannot allocate it.
    bool resetHeightfield(rcContext* context, int width, int height, const float* bmin, const float* bmax, float cs,
                          float ch);

    rcHeightfield* solid = nullptr;
    LinearAllocator scratch;
    FastLZCompressor compressor;
    std::vector<int> triangles;       // three corners per triangle of the tile
    std::vector<unsigned char> areas; // per triangle of the tile
};

// The navigation build's threads, made when a build first needs them and kept until the manager goes, so a bake
// starts no threads after the first. A batch is a number of tasks that the threads take one at a time; it is done
// when its tasks are, so a thread the loaded system wakes late finds nothing left and holds no one up.
class NavigationWorkers
{
public:
    NavigationWorkers() = default;
    // Waits for a running batch, then ends the threads.
    ~NavigationWorkers();
    NavigationWorkers(const NavigationWorkers&) = delete;
    NavigationWorkers& operator=(const NavigationWorkers&) = delete;

    // Starts task(index, worker) for index 0 … count - 1 on up to `workers` threads and returns at once; `worker`
    // is the thread's number, below `workers`, the same thread each time. When the system refuses every thread
    // the caller runs them all before returning. The task must not throw. One batch at a time: finish() comes
    // first.
    void begin(int workers, int count, std::function<void(int index, int worker)> task);
    // Returns once every task of the batch has run; tasks not yet taken are left out after cancel().
    void finish();
    // The tasks of the batch that no thread has taken yet are not run.
    void cancel();
    // Runs task(0 … count - 1) on up to `workers` threads, the caller's among them, and returns when all are done.
    void forEach(int workers, int count, const std::function<void(int)>& task);
    // Threads made so far.
    int threadCount() const { return static_cast<int>(threads.size()); }
    // The workspace of a worker (made with `scratchCapacity` bytes of scratch on first use).
    TileWorkspace& workspace(int worker, std::size_t scratchCapacity);

private:
    void run(int worker);
    // Runs the batch's tasks while there are any; returns with the lock held.
    void take(std::unique_lock<std::mutex>& lock, int worker);

    std::vector<std::thread> threads;
    std::vector<std::unique_ptr<TileWorkspace>> workspaces;
    std::mutex mutex;
    std::condition_variable wake, finished;
    std::function<void(int, int)> task;
    int active = 0;  // threads that may take part in the batch
    int count = 0;   // tasks of the batch
    int next = 0;    // the next task to take
    int running = 0; // tasks taken and not yet done
    unsigned batch = 0;
    bool stopping = false;
};

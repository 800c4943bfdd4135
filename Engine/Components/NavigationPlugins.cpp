/*
 * Supplies what Recast and Detour call during a navigation build (timing, scratch memory, layer
 * compression, polygon flags), along with reusable per-worker buffers and the thread pool that
 * hands out tasks. Scratch memory and heightfields are reset between uses instead of being freed.
 * The pool guards its batch state with one mutex, released while a task runs. begin() opens a
 * batch and finish() waits for it, which must happen before the next begin(); forEach() wraps
 * both, with the caller working along.
 */
#include "Engine/Components/NavigationPlugins.h"

#include "Libraries/FastLZ/FastLZ.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMeshBuilder.h>
#include <RecastAlloc.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>

dtTileCacheLayerHeader tileCacheLayerHeader(const rcHeightfieldLayer& layer, int tx, int ty, int index)
{
    dtTileCacheLayerHeader header;
    // The struct ends in padding that no assignment reaches. Zeroing it keeps stray memory out, so
    // equal layers give equal bytes when the header is copied whole.
    std::memset(&header, 0, sizeof header);
    header.magic = DT_TILECACHE_MAGIC;
    header.version = DT_TILECACHE_VERSION;
    header.tx = tx;
    header.ty = ty;
    header.tlayer = index;
    dtVcopy(header.bmin, layer.bmin);
    dtVcopy(header.bmax, layer.bmax);
    header.width = static_cast<unsigned char>(layer.width);
    header.height = static_cast<unsigned char>(layer.height);
    header.minx = static_cast<unsigned char>(layer.minx);
    header.maxx = static_cast<unsigned char>(layer.maxx);
    header.miny = static_cast<unsigned char>(layer.miny);
    header.maxy = static_cast<unsigned char>(layer.maxy);
    header.hmin = static_cast<unsigned short>(layer.hmin);
    header.hmax = static_cast<unsigned short>(layer.hmax);
    return header;
}

namespace
{
std::int64_t nowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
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
    // Compare-and-swap keeps an addition from being lost when two threads add to one label; a
    // failed exchange reloads `previous`. The -1 of an unused timer counts as 0: stops after 2000
    // and 3000 ns store 2000, then 5000.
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

// Gives the whole buffer back at once, so pointers from earlier alloc() calls must no longer be
// used. `high` keeps the largest fill seen at a reset, which `top` loses.
void LinearAllocator::reset()
{
    high = std::max(high, top);
    top = 0;
    exhausted = false;
}

void* LinearAllocator::alloc(const std::size_t size)
{
    // Detour keeps structures with pointers in these blocks: each starts on the platform's largest alignment.
    const std::size_t start = (top + ALIGNMENT - 1) / ALIGNMENT * ALIGNMENT;
    // `start` is checked first because the unsigned subtraction would wrap. With a capacity of
    // 32000 and a start of 31936, 64 bytes are left: a request for 100 fails and leaves `top`
    // where it was.
    if (!buffer || start > capacity || size > capacity - start)
    {
        exhausted = true;
        return nullptr;
    }
    top = start + size;
    return buffer + start;
}

bool LinearAllocator::grow()
{
    const std::size_t larger = std::max<std::size_t>(capacity * 2, 1024);
    if (larger > MAX_CAPACITY)
        return false;
    auto* replacement = static_cast<unsigned char*>(dtAlloc(static_cast<int>(larger), DT_ALLOC_PERM));
    if (!replacement)
        return false;
    // The contents are dropped, not copied, so growing belongs between tile builds, and a tile
    // that ran out must be built again from its start. The failures above leave the old buffer in
    // use.
    dtFree(buffer);
    buffer = replacement;
    capacity = larger;
    reset();
    return true;
}

int FastLZCompressor::maxCompressedSize(const int bufferSize)
{
    if (bufferSize < 0)
        return 0;
    // 5 % over the input, as files written elsewhere assume; tiny inputs need a byte per run of literals more.
    const int bound = static_cast<int>(static_cast<float>(bufferSize) * 1.05f);
    return std::max(bound, static_cast<int>(FastLZ::maxCompressedSize(static_cast<std::size_t>(bufferSize))));
}

dtStatus FastLZCompressor::compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                                    const int maxCompressedSize, int* compressedSize)
{
    if (compressedSize)
        *compressedSize = 0;
    if (!compressedSize || bufferSize < 0 || (bufferSize > 0 && (!buffer || !compressed)) || maxCompressedSize < 0)
        return DT_FAILURE | DT_INVALID_PARAM;
    const std::size_t written = FastLZ::compress(buffer, static_cast<std::size_t>(bufferSize), compressed,
                                                 static_cast<std::size_t>(maxCompressedSize));
    // Nothing written for non-empty input is taken as output that did not fit; for empty input it
    // is a success.
    if (written == 0 && bufferSize > 0)
        return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    *compressedSize = static_cast<int>(written);
    return DT_SUCCESS;
}

dtStatus FastLZCompressor::decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                                      const int maxBufferSize, int* bufferSize)
{
    if (bufferSize)
        *bufferSize = 0;
    if (!bufferSize || compressedSize < 0 || (compressedSize > 0 && !compressed) || maxBufferSize < 0 ||
        (maxBufferSize > 0 && !buffer))
        return DT_FAILURE | DT_INVALID_PARAM;
    const long produced = FastLZ::decompress(compressed, static_cast<std::size_t>(compressedSize), buffer,
                                             static_cast<std::size_t>(maxBufferSize));
    if (produced < 0)
        return DT_FAILURE;
    *bufferSize = static_cast<int>(produced);
    return DT_SUCCESS;
}

void MeshProcess::process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags)
{
    if (!params || !polyAreas || !polyFlags)
        return;
    for (int polygon = 0; polygon < params->polyCount; ++polygon)
    {
        // The tile cache's general walkable area becomes 0 before the switch, so these polygons
        // get flag 1 instead of falling through to the default.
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
            // 5 is bits 1 and 4 together, so a query filter that includes bit 1 accepts area 3 as
            // it does area 0.
            polyFlags[polygon] = 5;
            break;
        default:
            break;
        }
    }
}

TileWorkspace::TileWorkspace(std::size_t scratchCapacity) : scratch(scratchCapacity) {}

TileWorkspace::~TileWorkspace()
{
    rcFreeHeightField(solid);
}

bool TileWorkspace::resetHeightfield(rcContext* context, int width, int height, const float* bmin,
                                     const float* bmax, float cs, float ch)
{
    if (!solid)
    {
        solid = rcAllocHeightfield();
        if (!solid)
            return false;
    }
    if (!solid->spans || solid->width != width || solid->height != height)
    {
        // rcCreateHeightfield overwrites the pointer without freeing the old array. The null makes
        // the next call try again if creation fails.
        rcFree(solid->spans);
        solid->spans = nullptr;
        if (!rcCreateHeightfield(context, *solid, width, height, bmin, bmax, cs, ch))
            return false;
    }
    else
    {
        rcVcopy(solid->bmin, bmin);
        rcVcopy(solid->bmax, bmax);
        solid->cs = cs;
        solid->ch = ch;
        std::memset(solid->spans, 0, sizeof(rcSpan*) * static_cast<std::size_t>(width) * height);
    }
    // Every span of every pool is free again, also after a new grid size (Recast keeps the pools then); it takes
    // new pools only once these are used up.
    rcSpan* free = nullptr;
    for (rcSpanPool* pool = solid->pools; pool; pool = pool->next)
    {
        // Going backwards links a pool's items in ascending order, so neighbours in the free list
        // are neighbours in memory.
        for (int item = RC_SPANS_PER_POOL - 1; item >= 0; --item)
        {
            pool->items[item].next = free;
            free = &pool->items[item];
        }
    }
    solid->freelist = free;
    return true;
}

NavigationWorkers::~NavigationWorkers()
{
    finish();
    {
        // Set under the mutex: a worker that has tested its condition but is not yet asleep could
        // otherwise miss the wake-up, and join() would not return.
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    for (std::thread& thread : threads)
        thread.join();
}

void NavigationWorkers::begin(int workers, int tasks, std::function<void(int, int)> work)
{
    workers = std::max(workers, 1);
    while (static_cast<int>(threads.size()) < workers)
    {
        try
        {
            const int index = static_cast<int>(threads.size());
            threads.emplace_back([this, index] { run(index); });
        }
        catch (const std::system_error&)
        {
            break;
        }
    }
    std::unique_lock<std::mutex> lock(mutex);
    task = std::move(work);
    count = std::max(tasks, 0);
    next = 0;
    running = 0;
    // Threads with this index or above sleep through the batch: with eight threads and three
    // workers, 0, 1 and 2 run.
    active = std::min(workers, static_cast<int>(threads.size()));
    ++batch;
    if (threads.empty())
    {
        // No thread to be had: the caller runs the tasks as worker 0.
        take(lock, 0);
        return;
    }
    lock.unlock();
    wake.notify_all();
}

// Entered and left with the lock held, but each task runs without it, so tasks overlap and may
// call workspace(). finish() clears `task` only once `running` is 0, so the reference to it stays
// valid.
void NavigationWorkers::take(std::unique_lock<std::mutex>& lock, int worker)
{
    while (task && next < count)
    {
        const int index = next++;
        ++running;
        const std::function<void(int, int)>& work = task;
        lock.unlock();
        work(index, worker);
        lock.lock();
        if (--running == 0 && next >= count)
            finished.notify_all();
    }
}

void NavigationWorkers::finish()
{
    std::unique_lock<std::mutex> lock(mutex);
    finished.wait(lock, [this] { return next >= count && running == 0; });
    task = nullptr;
    count = next = 0;
}

void NavigationWorkers::cancel()
{
    std::lock_guard<std::mutex> lock(mutex);
    // Tasks already handed out run on and the rest are dropped: with 4 of 10 handed out, `count`
    // becomes 4.
    count = std::min(count, next);
}

void NavigationWorkers::forEach(int workers, int tasks, const std::function<void(int)>& each)
{
    if (tasks <= 0)
        return;
    if (workers <= 1 || tasks == 1)
    {
        for (int index = 0; index < tasks; ++index)
            each(index);
        return;
    }
    // `workers` includes the caller: 4 workers and 10 tasks use 3 pool threads, 8 workers and 2
    // tasks use one. Capturing `each` by reference works because finish() waits for the tasks
    // before this method returns.
    begin(std::min(workers, tasks) - 1, tasks, [&each](int index, int) { each(index); });
    {
        // The caller takes tasks too, as the worker after the pool's.
        std::unique_lock<std::mutex> lock(mutex);
        take(lock, static_cast<int>(threads.size()));
    }
    finish();
}

// The lock covers the resize, which moves the pointers but not the workspaces, so a reference
// another worker holds stays valid. `scratchCapacity` counts only when a worker's space is first
// made; later calls return it as it is.
TileWorkspace& NavigationWorkers::workspace(int worker, std::size_t scratchCapacity)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (static_cast<int>(workspaces.size()) <= worker)
        workspaces.resize(static_cast<std::size_t>(worker) + 1);
    std::unique_ptr<TileWorkspace>& space = workspaces[static_cast<std::size_t>(worker)];
    if (!space)
        space = std::make_unique<TileWorkspace>(scratchCapacity);
    return *space;
}

void NavigationWorkers::run(int worker)
{
    unsigned seen = 0;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;)
    {
        // The batch number keeps a worker from re-entering a batch it has left. As the condition
        // is tested before sleeping, a worker that was busy during the notification still joins
        // the new batch.
        wake.wait(lock, [&] { return stopping || (batch != seen && worker < active); });
        if (stopping)
            return;
        seen = batch;
        take(lock, worker);
    }
}

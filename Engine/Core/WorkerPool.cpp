/*
 * Runs a batch of numbered tasks on waiting threads and the caller. `forEach` publishes the batch
 * under `mutex` and wakes the workers; every participant then draws indices from `next` in
 * `runTasks` until none remain. The caller returns once all indices are taken and `running` is
 * back to zero.
 */
#include "Engine/Core/WorkerPool.h"

#include <algorithm>
#include <system_error>

namespace
{
// Marks a thread that is inside `runTasks`, so a nested `forEach` runs inline instead of waiting
// for `batchMutex`, which its own batch holds.
thread_local bool insideTask = false;
}

WorkerPool& WorkerPool::shared()
{
    static WorkerPool pool(std::max(1u, std::thread::hardware_concurrency()));
    return pool;
}

WorkerPool::WorkerPool(unsigned threads)
{
    for (unsigned i = 1; i < threads; ++i)
    {
        try
        {
            workers.emplace_back(&WorkerPool::work, this);
        }
        catch (const std::system_error&)
        {
            break; // out of threads: the ones made, and the caller, do the work
        }
    }
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    started.notify_all();
    for (std::thread& worker : workers)
        worker.join();
}

void WorkerPool::forEach(size_t taskCount, const std::function<void(size_t)>& each)
{
    if (taskCount == 0)
        return;
    if (insideTask || workers.empty() || taskCount == 1)
    {
        for (size_t i = 0; i < taskCount; ++i)
            each(i);
        return;
    }
    std::lock_guard<std::mutex> batch(batchMutex);
    {
        std::lock_guard<std::mutex> lock(mutex);
        task = &each;
        count = taskCount;
        next = 0;
        running = 0;
        // Lets a worker tell a new batch from one it has already seen, even if it missed the
        // notification.
        ++generation;
    }
    started.notify_all();
    runTasks();
    std::unique_lock<std::mutex> lock(mutex);
    finished.wait(lock, [this] { return next == count && running == 0; });
    task = nullptr;
}

void WorkerPool::runTasks()
{
    insideTask = true;
    std::unique_lock<std::mutex> lock(mutex);
    while (task && next < count)
    {
        const size_t index = next++;
        ++running;
        const std::function<void(size_t)>& each = *task;
        // The task runs unlocked so others can proceed; its callable stays valid because `forEach`
        // waits for `running` to reach zero.
        lock.unlock();
        each(index);
        lock.lock();
        --running;
    }
    const bool done = next == count && running == 0;
    lock.unlock();
    insideTask = false;
    if (done)
        finished.notify_all();
}

void WorkerPool::work()
{
    unsigned seen = 0;
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(mutex);
            // A worker that wakes after the batch has ended finds no task left in `runTasks` and
            // comes back here to wait.
            started.wait(lock, [&] { return stopping || generation != seen; });
            if (stopping)
                return;
            seen = generation;
        }
        runTasks();
    }
}

/*
 * Runs batches of numbered tasks on pools of one and four threads and counts how often each index
 * ran, with two threads calling the same pool at once and with a task that starts a batch of its
 * own.
 */
#include "Engine/Core/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

TEST(WorkerPool, EveryTaskRunsOnceInEveryBatchEvenFromTwoCallersAndFromInsideATask)
{
    for (unsigned threads : {1u, 4u})
    {
        SCOPED_TRACE(threads);
        WorkerPool pool(threads);
        EXPECT_EQ(pool.size(), threads);
        pool.forEach(0, [](size_t) { ADD_FAILURE() << "no task"; });

        auto batches = [&pool]
        {
            for (int batch = 0; batch < 200; ++batch)
            {
                std::vector<std::atomic<int>> runs(37);
                // The counters are read and destroyed right after this call, so it may return only
                // once the whole batch has finished.
                pool.forEach(runs.size(), [&](size_t i) { runs[i]++; });
                for (const auto& count : runs)
                    ASSERT_EQ(count.load(), 1);
            }
        };
        std::thread other(batches);
        batches();
        other.join();

        std::atomic<int> inner{0};
        // A task waits here for an inner batch on the same pool, even with one thread; 8 outer
        // times 5 inner tasks give 40.
        pool.forEach(8, [&](size_t) { pool.forEach(5, [&](size_t) { inner++; }); });
        EXPECT_EQ(inner.load(), 40);
    }
}

TEST(WorkerPool, TheSharedPoolIsMadeOnceWithAThreadPerProcessor)
{
    EXPECT_EQ(&WorkerPool::shared(), &WorkerPool::shared());
    // hardware_concurrency may report 0 when the count is unknown, and the pool then has one
    // thread.
    EXPECT_EQ(WorkerPool::shared().size(), std::max(1u, std::thread::hardware_concurrency()));
}

#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Threads started once and reused by every import step that splits a large job: `forEach` runs numbered tasks on
// them and on the calling thread, and returns when all are done. One batch runs at a time; a task that calls
// `forEach` itself runs that batch alone on its own thread.
class WorkerPool
{
public:
    // The pool of the process, one thread per logical processor (the caller counts as one), made on first use.
    static WorkerPool& shared();

    explicit WorkerPool(unsigned threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Threads that work on a batch, the caller included.
    unsigned size() const { return static_cast<unsigned>(workers.size()) + 1; }
    void forEach(size_t count, const std::function<void(size_t)>& task);

private:
    void work();
    void runTasks();

    std::vector<std::thread> workers;
    std::mutex batchMutex; // one batch at a time
    std::mutex mutex;
    std::condition_variable started, finished;
    const std::function<void(size_t)>* task = nullptr;
    size_t count = 0;
    size_t next = 0;
    size_t running = 0; // tasks taken and not yet done
    unsigned generation = 0;
    bool stopping = false;
};

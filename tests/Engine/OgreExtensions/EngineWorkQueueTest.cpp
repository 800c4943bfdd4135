#include "Engine/OgreExtensions/EngineWorkQueue.h"

#include <OgreLogManager.h>
#include <OgreRoot.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

namespace
{
// Runs `work` on a thread of its own and waits at most `limit` for it; a hang cannot be undone in the process, so
// the test reports it and ends the process instead of waiting for the test's time-out.
template <typename Work> void finishesWithin(std::chrono::seconds limit, Work work, const char* what)
{
    std::packaged_task<void()> task(work);
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    if (done.wait_for(limit) != std::future_status::ready)
    {
        std::fprintf(stderr, "waited %lld s for %s; it hangs\n", static_cast<long long>(limit.count()), what);
        std::fflush(stderr);
        std::_Exit(1);
    }
    runner.join();
    done.get();
}
}

TEST(EngineWorkQueue, aQueueShutDownRightAfterItStartsNeverHangs)
{
    Ogre::LogManager logs;
    logs.createLog("EngineWorkQueueTest.log", true, false, true);
    // Shutting down while the workers are still on their way to their first wait is where a lost wake-up hides;
    // many rounds with several workers meet that moment many times.
    finishesWithin(std::chrono::seconds(60),
                   []
                   {
                       for (int round = 0; round < 2000; ++round)
                       {
                           EngineWorkQueue queue("Test");
                           queue.setWorkerThreadCount(4);
                           queue.startup();
                           queue.shutdown();
                       }
                   },
                   "2,000 work queues to start and shut down");
}

TEST(EngineWorkQueue, requestsAreStillHandledByTheWorkers)
{
    Ogre::LogManager logs;
    logs.createLog("EngineWorkQueueTest.log", true, false, true);
    struct Doubler : Ogre::WorkQueue::RequestHandler, Ogre::WorkQueue::ResponseHandler
    {
        std::atomic<int> handledOnWorker{0};
        int answers = 0;
        std::thread::id mainThread = std::this_thread::get_id();
        Ogre::WorkQueue::Response* handleRequest(const Ogre::WorkQueue::Request* request,
                                                 const Ogre::WorkQueue*) override
        {
            if (std::this_thread::get_id() != mainThread)
                ++handledOnWorker;
            return OGRE_NEW Ogre::WorkQueue::Response(request, true, Ogre::Any(Ogre::any_cast<int>(request->getData()) * 2));
        }
        void handleResponse(const Ogre::WorkQueue::Response* response, const Ogre::WorkQueue*) override
        {
            answers += Ogre::any_cast<int>(response->getData());
        }
    } doubler;
    Ogre::Root root("", "", ""); // the queue times its response processing by the root's timer
    EngineWorkQueue queue("Test");
    queue.setWorkerThreadCount(2);
    queue.startup();
    const Ogre::uint16 channel = queue.getChannel("Doubling");
    queue.addRequestHandler(channel, &doubler);
    queue.addResponseHandler(channel, &doubler);
    for (int value = 1; value <= 10; ++value)
        queue.addRequest(channel, 0, Ogre::Any(value));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (doubler.answers < 110 && std::chrono::steady_clock::now() < deadline)
    {
        queue.processResponses();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(110, doubler.answers) << "the responses of 10 requests did not all arrive within 30 s";
    EXPECT_EQ(10, doubler.handledOnWorker.load());
    queue.removeRequestHandler(channel, &doubler);
    queue.removeResponseHandler(channel, &doubler);
    queue.shutdown();
}

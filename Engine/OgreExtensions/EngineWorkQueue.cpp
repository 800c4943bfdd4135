/*
 * Closes the gap between a worker's check and its sleep: the flag is set and tested under one
 * lock. The installer moves an existing queue's settings to the new one.
 */
#include "Engine/OgreExtensions/EngineWorkQueue.h"

#include <OgreRoot.h>

EngineWorkQueue::EngineWorkQueue(const Ogre::String& name) : Ogre::DefaultWorkQueue(name) {}

void EngineWorkQueue::shutdown()
{
    if (mIsRunning)
    {
        // Under the lock that a worker holds from its check of the flag until it waits.
        OGRE_WQ_LOCK_MUTEX(mRequestMutex);
        mShuttingDown = true;
        OGRE_THREAD_NOTIFY_ALL(mRequestCondition);
    }
    Ogre::DefaultWorkQueue::shutdown();
}

void EngineWorkQueue::waitForNextRequest()
{
    OGRE_WQ_LOCK_MUTEX_NAMED(mRequestMutex, queueLock);
    // Tested again after waking, since another worker may have taken the request.
    while (mRequestQueue.empty() && !mShuttingDown)
        OGRE_THREAD_WAIT(mRequestCondition, mRequestMutex, queueLock);
}

void installEngineWorkQueue(Ogre::Root& root)
{
    const auto* current = dynamic_cast<const Ogre::DefaultWorkQueueBase*>(root.getWorkQueue());
    auto* queue = new EngineWorkQueue(current ? current->getName() : Ogre::String("Root"));
    // A queue of another type yields no settings, so the defaults stay.
    if (current)
    {
        queue->setWorkerThreadCount(current->getWorkerThreadCount());
        queue->setResponseProcessingTimeLimit(current->getResponseProcessingTimeLimit());
    }
    root.setWorkQueue(queue);
}

#pragma once

#include <OgreDefaultWorkQueue.h>

namespace Ogre
{
class Root;
}

// OGRE's default work queue with a shutdown that cannot be missed. The stock queue sets its shutdown flag and wakes
// the workers without holding the request lock, and a worker waits without looking at that flag again: a worker
// between its loop's check and its wait (just started, or just done with a request) sleeps through the wake-up and
// the join at shutdown never returns. A root created and destroyed quickly on a busy machine hangs so.
class EngineWorkQueue : public Ogre::DefaultWorkQueue
{
public:
    explicit EngineWorkQueue(const Ogre::String& name);

    void shutdown() override;

protected:
    void waitForNextRequest() override;
};

// Replaces the root's work queue, before `Ogre::Root::initialise` starts it, with an `EngineWorkQueue` of the same
// name, worker count and response time limit.
void installEngineWorkQueue(Ogre::Root& root);

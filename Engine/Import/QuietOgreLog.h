#pragma once

#include <OgreLog.h>
#include <OgreLogManager.h>

// Keeps OGRE's routine lines out of its log for a scope (warnings and errors still pass). OGRE's serialisers write
// a few lines per mesh, each stamped with the time and flushed to the file, which cost more than the mesh itself
// for a model of many small ones.
class QuietOgreLog
{
public:
    QuietOgreLog()
        : log(Ogre::LogManager::getSingletonPtr() ? Ogre::LogManager::getSingleton().getDefaultLog() : nullptr)
    {
        if (!log)
            return;
        detail = log->getLogDetail();
        log->setLogDetail(Ogre::LL_LOW);
    }
    ~QuietOgreLog()
    {
        if (log)
            log->setLogDetail(detail);
    }
    QuietOgreLog(const QuietOgreLog&) = delete;
    QuietOgreLog& operator=(const QuietOgreLog&) = delete;

private:
    Ogre::Log* log;
    Ogre::LoggingLevel detail = Ogre::LL_NORMAL;
};

/*
 * Listens to OGRE's default log and sorts critical messages and warnings into two lists for tests
 * to check.
 */
#pragma once

#include <OgreLog.h>
#include <OgreLogManager.h>

#include <string>
#include <vector>

// Collects the engine log's messages while it lives.
class LogCapture : public Ogre::LogListener
{
public:
    // The default log must exist before this object is created and still exist when it is
    // destroyed.
    LogCapture() { Ogre::LogManager::getSingleton().getDefaultLog()->addListener(this); }
    ~LogCapture() override { Ogre::LogManager::getSingleton().getDefaultLog()->removeListener(this); }

    void messageLogged(const Ogre::String& message, Ogre::LogMessageLevel level, bool, const Ogre::String&,
                       bool&) override
    {
        // Messages of other levels are dropped.
        if (level == Ogre::LML_CRITICAL)
            errors.push_back(message);
        else if (level == Ogre::LML_WARNING)
            warnings.push_back(message);
    }

    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

/*
 * Listens to OGRE's default log from construction to destruction and keeps copies of the messages
 * for tests to search.
 */
#pragma once

#include <OgreLog.h>
#include <OgreLogManager.h>

#include <string>
#include <vector>

// Collects the lines of the engine's default log while it lives: every line, and the errors and warnings apart.
class LogCapture : public Ogre::LogListener
{
public:
    // The log manager and its default log must exist here and still exist at destruction, so this
    // object has to die before them.
    LogCapture() { Ogre::LogManager::getSingleton().getDefaultLog()->addListener(this); }
    ~LogCapture() override { Ogre::LogManager::getSingleton().getDefaultLog()->removeListener(this); }

    void messageLogged(const Ogre::String& message, Ogre::LogMessageLevel level, bool, const Ogre::String&,
                       bool&) override
    {
        lines.push_back(message);
        // Messages of other levels go into `lines` alone.
        if (level == Ogre::LML_CRITICAL)
            errors.push_back(message);
        else if (level == Ogre::LML_WARNING)
            warnings.push_back(message);
    }

    bool contains(const std::string& part) const
    {
        for (const std::string& line : lines)
        {
            // Matches within a single message, case-sensitively; text split over two messages is
            // not found.
            if (line.find(part) != std::string::npos)
                return true;
        }
        return false;
    }

    std::vector<std::string> lines;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

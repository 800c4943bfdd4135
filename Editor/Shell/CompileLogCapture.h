#pragma once

#include <OgreLogManager.h>

#include <string>

// What OGRE logs while a program compiles: the GL render system reports GLSL compile logs only there.
class CompileLogCapture : public Ogre::LogListener
{
public:
    CompileLogCapture()
    {
        if (Ogre::LogManager* logs = Ogre::LogManager::getSingletonPtr())
            if ((log = logs->getDefaultLog()))
                log->addListener(this);
    }
    ~CompileLogCapture() override
    {
        if (log)
            log->removeListener(this);
    }
    CompileLogCapture(const CompileLogCapture&) = delete;
    CompileLogCapture& operator=(const CompileLogCapture&) = delete;

    void messageLogged(const Ogre::String& message, Ogre::LogMessageLevel, bool, const Ogre::String&, bool&) override
    {
        text += message + "\n";
    }

    std::string text;

private:
    Ogre::Log* log = nullptr;
};

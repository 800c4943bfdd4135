#pragma once

#include <string>

namespace Ogre
{
class HardwareBufferManager;
class LogManager;
class Root;
class SceneManager;
}

// OGRE without plug-ins or window, for tests that need its managers but draw nothing: a root with no plug-ins
// file, OGRE's software buffer manager in place of a render system's (cameras and entities need one), the
// default material and a generic scene manager. One per test program; make it in SetUpTestSuite.
class HeadlessOgre
{
public:
    explicit HeadlessOgre(const std::string& logName);
    ~HeadlessOgre();
    HeadlessOgre(const HeadlessOgre&) = delete;
    HeadlessOgre& operator=(const HeadlessOgre&) = delete;

    Ogre::LogManager* logManager = nullptr;
    Ogre::Root* root = nullptr;
    Ogre::HardwareBufferManager* bufferManager = nullptr;
    Ogre::SceneManager* sceneManager = nullptr;
};

/*
 * Sets up OGRE's managers by hand in dependency order and tears them down in reverse.
 */
#include "Support/Engine/HeadlessOgre.h"

#include <OgreDefaultHardwareBufferManager.h>
#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>

HeadlessOgre::HeadlessOgre(const std::string& logName)
{
    // Made before the root, which would otherwise create its own log manager; the log is the
    // default one and writes no file.
    logManager = new Ogre::LogManager();
    logManager->createLog(logName, true, false, true);
    root = new Ogre::Root("", "", "");
    bufferManager = new Ogre::DefaultHardwareBufferManager();
    Ogre::MaterialManager::getSingleton().initialise();
    sceneManager = root->createSceneManager("DefaultSceneManager");
}

HeadlessOgre::~HeadlessOgre()
{
    root->destroySceneManager(sceneManager);
    delete root;
    delete bufferManager;
    delete logManager;
}

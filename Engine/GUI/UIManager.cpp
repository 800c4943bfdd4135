#include "Engine/GUI/UIManager.h"

#include "Engine/Services/Engine.h"

#include <OgreLogManager.h>
#include <OgreRenderQueue.h>
#include <OgreRenderWindow.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreViewport.h>

namespace
{
const Ogre::uint8 runtimeUserInterfaceQueue = 80;
}

UIManager::UIManager()
{
    mSceneManager = engine.sceneManager;
    if (!mSceneManager)
    {
        if (Ogre::LogManager* log = Ogre::LogManager::getSingletonPtr())
            log->logMessage("UIManager: the engine has no scene manager; the user interface is not drawn");
        return;
    }
    mSceneManagerName = mSceneManager->getName();
    mSceneManager->addRenderQueueListener(this);
    // OGRE announces only queue groups that exist; queue 80 must be announced even when nothing is queued there.
    mSceneManager->getRenderQueue()->getQueueGroup(runtimeUserInterfaceQueue);
}

UIManager::~UIManager()
{
    clear();
    // The scene manager may have been destroyed before the manager; only a live one is touched.
    Ogre::Root* root = Ogre::Root::getSingletonPtr();
    if (mSceneManager && root && root->hasSceneManager(mSceneManagerName) &&
        root->getSceneManager(mSceneManagerName) == mSceneManager)
        mSceneManager->removeRenderQueueListener(this);
}

void UIManager::clear()
{
    items.clear();
}

Ogre::Vector2 UIManager::getScreenSize(Ogre::Viewport* viewport)
{
    if (viewport)
        return Ogre::Vector2(Ogre::Real(viewport->getActualWidth()), Ogre::Real(viewport->getActualHeight()));
    if (engine.renderWindow)
        return Ogre::Vector2(Ogre::Real(engine.renderWindow->getWidth()), Ogre::Real(engine.renderWindow->getHeight()));
    return Ogre::Vector2(1.0f, 1.0f);
}

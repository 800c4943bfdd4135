#include "Engine/Import/FBXSceneManager.h"

#include <OgreResourceGroupManager.h>

#include <cassert>
#include <stdexcept>

template <>
FBXSceneManager* Ogre::Singleton<FBXSceneManager>::msSingleton = nullptr;

FBXSceneManager::FBXSceneManager(Ogre::SceneManager* sceneManager) : targetSceneManager(sceneManager)
{
    mResourceType = "FBXScene";
    mLoadOrder = 91.0f;
    Ogre::ResourceGroupManager::getSingleton()._registerResourceManager(mResourceType, this);
}

FBXSceneManager::~FBXSceneManager()
{
    // Remove the models while their manager is still whole, before OGRE's base destruction runs.
    removeAll();
    Ogre::ResourceGroupManager::getSingleton()._unregisterResourceManager(mResourceType);
}

FBXSceneManager* FBXSceneManager::getSingletonPtr()
{
    return msSingleton;
}

FBXSceneManager& FBXSceneManager::getSingleton()
{
    assert(msSingleton);
    return *msSingleton;
}

FBXScenePtr FBXSceneManager::create(const Ogre::String& name, const Ogre::String& group, bool isManual,
                                    Ogre::ManualResourceLoader* loader, const Ogre::NameValuePairList* createParams)
{
    return std::static_pointer_cast<FBXScene>(createResource(name, group, isManual, loader, createParams));
}

FBXScenePtr FBXSceneManager::getByName(const Ogre::String& name, const Ogre::String& group)
{
    return std::static_pointer_cast<FBXScene>(getResourceByName(name, group));
}

FBXScenePtr FBXSceneManager::load(const Ogre::String& name, const Ogre::String& group)
{
    FBXScenePtr model =
        std::static_pointer_cast<FBXScene>(getResourceByName(name, Ogre::RGN_AUTODETECT));
    if (!model)
        model = create(name, group);
    model->load();
    return model;
}

Ogre::Resource* FBXSceneManager::createImpl(const Ogre::String& name, Ogre::ResourceHandle handle,
                                            const Ogre::String& group, bool isManual,
                                            Ogre::ManualResourceLoader* loader,
                                            const Ogre::NameValuePairList* createParams)
{
    if (createParams && createParams->find("Path") == createParams->end())
        throw std::out_of_range("invalid map<K, T> key");
    FBXScene* model = new FBXScene(this, name, handle, group, isManual, loader);
    // OGRE sets the parameters (among them "Path") after createImpl; set the path now so the origin is right
    // from the start.
    if (createParams)
        model->setPath(createParams->at("Path"));
    return model;
}

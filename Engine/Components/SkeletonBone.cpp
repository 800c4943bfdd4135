#include "Engine/Components/SkeletonBone.h"

#include "Engine/Assets/ResourceMap.h"
#include "Engine/Import/FBXSceneManager.h"

#include <OgreException.h>

const std::string SkeletonBone::COMPONENT_TYPE = "SkeletonBone";

SkeletonBone::SkeletonBone(Ogre::SceneNode* parent) : Ogre::Component(parent, nullptr) {}

void SkeletonBone::setModelFileName(const std::string& fileName)
{
    modelFileName = fileName;
    modelGuid.clear();
    FBXSceneManager* models = FBXSceneManager::getSingletonPtr();
    if (!models)
        return;
    try
    {
        FBXScenePtr model = models->getByName(fileName, "Assets");
        if (!model)
            return;
        auto entry = resourceGuids.find(model.get());
        if (entry != resourceGuids.end())
            modelGuid = entry->second;
    }
    catch (const Ogre::Exception&)
    {
        // An unknown resource group: the model is not loaded.
    }
}

/*
 * Makes the imported models available to OGRE as a resource type of their own, and tells whether a
 * path lies inside the model folders. `load` looks a model up by name and creates it when there is
 * none; creation runs through OGRE's `createResource`, which calls back into `createImpl` for the
 * object itself. The constructor registers the type and the destructor removes it, so OGRE's
 * resource group manager must outlive this one.
 */
#include "Engine/Import/FBXSceneManager.h"

#include "Engine/Services/Engine.h"

#include <OgreResourceGroupManager.h>

#include <cassert>
#include <filesystem>
#include <stdexcept>

// OGRE's singleton base sets this pointer when the manager is constructed and clears it on
// destruction.
template <> FBXSceneManager* Ogre::Singleton<FBXSceneManager>::msSingleton = nullptr;

FBXSceneManager::FBXSceneManager(Ogre::SceneManager* sceneManager) : targetSceneManager(sceneManager)
{
    mResourceType = "FBXScene";
    mLoadOrder = 91.0f;
    Ogre::ResourceGroupManager::getSingleton()._registerResourceManager(mResourceType, this);
    // An empty path is left out. If both are empty the list stays empty, and `isInModelFolders`
    // then accepts any path.
    for (const std::string& folder : {engine.getAssetsPath(), engine.getBuiltinResourcesPath()})
        if (!folder.empty())
            modelFolders.push_back(folder);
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

namespace
{
// Works on the text of the path without resolving symbolic links: "/a/b/../c" becomes "/a/c". If
// no absolute path can be made, the path is tidied as given.
std::filesystem::path normalised(const std::string& path)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return (error ? std::filesystem::path(path) : absolute).lexically_normal();
}
}

// True only for paths strictly inside a folder. For "/assets", the file "/assets/cars/a.fbx" gives
// "cars/a.fbx" and passes; "/other/a.fbx" gives "../other/a.fbx" and fails, as does the folder
// itself, which gives ".".
bool FBXSceneManager::isInModelFolders(const std::string& path) const
{
    if (modelFolders.empty())
        return true;
    const std::filesystem::path file = normalised(path);
    for (const std::string& folder : modelFolders)
    {
        // Lexical, so that ".." cannot climb out.
        std::filesystem::path base = normalised(folder);
        // "/assets/" ends in an empty element; taking the parent leaves "/assets", which compares
        // element by element with the file.
        if (!base.has_filename())
            base = base.parent_path(); // the folders end in "/"
        const std::filesystem::path relative = file.lexically_relative(base);
        if (!relative.empty() && *relative.begin() != ".." && relative != ".")
            return true;
    }
    return false;
}

FBXScenePtr FBXSceneManager::create(const Ogre::String& name, const Ogre::String& group, bool isManual,
                                    Ogre::ManualResourceLoader* loader, const Ogre::NameValuePairList* createParams)
{
    // The cast holds because `createImpl` makes nothing but `FBXScene` objects.
    return std::static_pointer_cast<FBXScene>(createResource(name, group, isManual, loader, createParams));
}

FBXScenePtr FBXSceneManager::getByName(const Ogre::String& name, const Ogre::String& group)
{
    return std::static_pointer_cast<FBXScene>(getResourceByName(name, group));
}

FBXScenePtr FBXSceneManager::load(const Ogre::String& name, const Ogre::String& group)
{
    // The search covers all groups, so a model already created in another group is reused; `group`
    // matters only when a new one is made.
    FBXScenePtr model = std::static_pointer_cast<FBXScene>(getResourceByName(name, Ogre::RGN_AUTODETECT));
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
    // Checked before the object is allocated, so the throw leaks nothing. Having no parameters at
    // all is allowed and leaves the path unset here.
    if (createParams && createParams->find("Path") == createParams->end())
        throw std::out_of_range("invalid map<K, T> key");
    FBXScene* model = new FBXScene(this, name, handle, group, isManual, loader);
    // OGRE sets the parameters (among them "Path") after createImpl; set the path now so the origin is right
    // from the start.
    if (createParams)
        model->setPath(createParams->at("Path"));
    return model;
}

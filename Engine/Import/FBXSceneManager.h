#pragma once

#include "Engine/Import/FBXScene.h"

#include <OgreResourceManager.h>
#include <OgreSingleton.h>

#include <string>
#include <vector>

// The resource manager of imported models, resource type "FBXScene". While it exists, OGRE's
// resource-group manager accepts declarations of that type; the engine creates the one instance during resource
// set-up and deletes it through the virtual destructor.
class FBXSceneManager : public Ogre::ResourceManager, public Ogre::Singleton<FBXSceneManager>
{
public:
    // Registers the type with OGRE's resource-group manager. A second instance raises OGRE's
    // "There can be only one singleton".
    explicit FBXSceneManager(Ogre::SceneManager* sceneManager);
    ~FBXSceneManager() override;

    static FBXSceneManager* getSingletonPtr();
    static FBXSceneManager& getSingleton();

    FBXScenePtr create(const Ogre::String& name, const Ogre::String& group, bool isManual = false,
                       Ogre::ManualResourceLoader* loader = nullptr,
                       const Ogre::NameValuePairList* createParams = nullptr);
    // Empty when the group has no model of that name.
    FBXScenePtr getByName(const Ogre::String& name, const Ogre::String& group);
    // Finds the model in any group, creates it in `group` (no parameters) when absent, then loads it.
    virtual FBXScenePtr load(const Ogre::String& name, const Ogre::String& group);

    // True when `path`, made absolute and normalised, lies inside one of `modelFolders`, or when there are none.
    bool isInModelFolders(const std::string& path) const;

    Ogre::SceneManager* targetSceneManager = nullptr; // the engine's
    // Folders a model file may come from; at construction the engine's assets and built-in resources folders
    // (those that are set). Empty means no restriction, for tools that run without a project.
    std::vector<std::string> modelFolders;

protected:
    // Creation parameters, when given, must hold "Path" (else std::out_of_range "invalid map<K, T> key").
    Ogre::Resource* createImpl(const Ogre::String& name, Ogre::ResourceHandle handle, const Ogre::String& group,
                               bool isManual, Ogre::ManualResourceLoader* loader,
                               const Ogre::NameValuePairList* createParams) override;
};

#pragma once

#include "Engine/OgreExtensions/Cubemap.h"

#include <OgreResourceManager.h>
#include <OgreSingleton.h>

// Holds the project's cubemaps (resource type "Cubemap"). It loads after textures (75) and before materials
// (100) and reads no scripts itself: ".cubemap" files reach it through OGRE's script compiler.
class CubemapManager : public Ogre::ResourceManager, public Ogre::Singleton<CubemapManager>
{
public:
    CubemapManager();
    ~CubemapManager() override;

    static CubemapManager& getSingleton();
    // Null before `install` and after OGRE's root is gone.
    static CubemapManager* getSingletonPtr();

    // Refuses (OGRE's duplicate-resource exception) a name the manager already holds.
    CubemapPtr create(const Ogre::String& name, const Ogre::String& group, bool isManual = false,
                      Ogre::ManualResourceLoader* loader = nullptr,
                      const Ogre::NameValuePairList* createParams = nullptr);
    CubemapPtr getByName(const Ogre::String& name, const Ogre::String& group = Ogre::RGN_AUTODETECT);
    // Looks the cubemap up, creating it when there is none, and loads it in the foreground.
    CubemapPtr load(const Ogre::String& name, const Ogre::String& group);
    // Compiles a ".cubemap" script exactly as resource-group initialisation does, for files found later.
    void parseScript(Ogre::DataStreamPtr& stream, const Ogre::String& groupName) override;

    // Creates the one manager, owned by OGRE's root from then on (it goes as the root shuts down), and gives
    // the material scripts their ".cubemap" translator and "cubemap_ref" resolver. Call after the root exists
    // and before resource groups are initialised; calling it again does nothing more.
    static void install();

protected:
    // With creation parameters, their "Path" followed by the name and ".cubemap" becomes the origin.
    Ogre::Resource* createImpl(const Ogre::String& name, Ogre::ResourceHandle handle, const Ogre::String& group,
                               bool isManual, Ogre::ManualResourceLoader* loader,
                               const Ogre::NameValuePairList* createParams) override;
};

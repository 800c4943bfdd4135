/*
 * Keeps one cubemap manager alive for as long as OGRE's root runs its plug-ins.
 * `CubemapManager::install` hands a static plug-in to the root, whose `install` creates the
 * manager and hooks up the script translator and the reference resolver; `release` undoes this in
 * reverse. Creation and lookup go through OGRE's resource manager base, which calls back into
 * `createImpl` for the object itself. The root must exist before `install`.
 */
#include "Engine/OgreExtensions/CubemapManager.h"

#include "Engine/OgreExtensions/CubemapReferences.h"
#include "Engine/OgreExtensions/CubemapTranslator.h"
#include "Engine/OgreExtensions/MaterialScriptTranslators.h"

#include <OgrePlugin.h>
#include <OgreResourceGroupManager.h>
#include <OgreRoot.h>
#include <OgreScriptCompiler.h>

// The `Ogre::Singleton` base sets this when the manager is constructed and clears it on
// destruction, so it also tells whether a manager exists.
template <> CubemapManager* Ogre::Singleton<CubemapManager>::msSingleton = nullptr;

namespace
{
const char* const RESOURCE_TYPE = "Cubemap";
const Ogre::Real LOADING_ORDER = 90.0f; // after textures (75), before materials (100)

Ogre::CubemapTranslator cubemapTranslator;

// OGRE's root cannot be changed to own the manager, so a plug-in installed on it does: the root shuts its
// plug-ins down before its resource groups and render system, while cube textures can still be released.
class CubemapPlugin : public Ogre::Plugin
{
public:
    const Ogre::String& getName() const override { return name; }
    void install() override
    {
        // A repeated install keeps the existing manager, as the singleton base allows one instance
        // at a time.
        if (!manager)
            manager = new CubemapManager();
        setCubemapScriptTranslator(&cubemapTranslator);
        CubemapReferences::install();
    }
    void initialise() override {}
    void shutdown() override { release(); }
    void uninstall() override { release(); }

private:
    // Can run twice, from `shutdown` and then `uninstall`. The second run finds a null manager and
    // the references already uninstalled. The resolver, listener and translator go before the
    // manager, so none of them is called while it is being destroyed.
    void release()
    {
        CubemapReferences::uninstall();
        setCubemapScriptTranslator(nullptr);
        delete manager;
        manager = nullptr;
    }

    const Ogre::String name = "Cubemaps";
    CubemapManager* manager = nullptr;
};

// The root stores only a pointer to the plug-in, so the object needs static lifetime.
CubemapPlugin plugin;
}

CubemapManager::CubemapManager()
{
    mResourceType = RESOURCE_TYPE;
    mLoadOrder = LOADING_ORDER;
    Ogre::ResourceGroupManager::getSingleton()._registerResourceManager(mResourceType, this);
}

CubemapManager::~CubemapManager()
{
    // Drops the manager's shared pointers while its type is still registered; a cubemap held
    // elsewhere lives on.
    removeAll();
    Ogre::ResourceGroupManager::getSingleton()._unregisterResourceManager(mResourceType);
}

CubemapManager& CubemapManager::getSingleton()
{
    assert(msSingleton);
    return *msSingleton;
}

CubemapManager* CubemapManager::getSingletonPtr()
{
    return msSingleton;
}

// The downcast relies on `createImpl` making nothing but `Cubemap` objects.
CubemapPtr CubemapManager::create(const Ogre::String& name, const Ogre::String& group, bool isManual,
                                  Ogre::ManualResourceLoader* loader, const Ogre::NameValuePairList* createParams)
{
    return Ogre::static_pointer_cast<Cubemap>(createResource(name, group, isManual, loader, createParams));
}

CubemapPtr CubemapManager::getByName(const Ogre::String& name, const Ogre::String& group)
{
    return Ogre::static_pointer_cast<Cubemap>(getResourceByName(name, group));
}

CubemapPtr CubemapManager::load(const Ogre::String& name, const Ogre::String& group)
{
    CubemapPtr cubemap = getByName(name, group);
    if (!cubemap)
        cubemap = create(name, group);
    cubemap->load(false);
    return cubemap;
}

void CubemapManager::parseScript(Ogre::DataStreamPtr& stream, const Ogre::String& groupName)
{
    Ogre::ScriptCompilerManager::getSingleton().parseScript(stream, groupName);
}

void CubemapManager::install()
{
    // Installing the plug-in again would list it twice with the root.
    if (msSingleton)
        return;
    Ogre::Root::getSingleton().installPlugin(&plugin);
}

Ogre::Resource* CubemapManager::createImpl(const Ogre::String& name, Ogre::ResourceHandle handle,
                                           const Ogre::String& group, bool isManual,
                                           Ogre::ManualResourceLoader* loader,
                                           const Ogre::NameValuePairList* createParams)
{
    Cubemap* cubemap = new Cubemap(this, name, handle, group, isManual, loader);
    if (createParams)
    {
        try
        {
            // No separator is added: a "Path" of "sky/" and the name "dusk" give
            // "sky/dusk.cubemap". `at` throws when the list has no "Path"; no shared pointer owns
            // the cubemap yet, so the handler must delete it before rethrowing.
            cubemap->_notifyOrigin(createParams->at("Path") + name + ".cubemap");
        }
        catch (...)
        {
            delete cubemap;
            throw;
        }
    }
    return cubemap;
}

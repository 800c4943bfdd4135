#include "Engine/OgreExtensions/EngineSceneManager.h"

#include "Engine/OgreExtensions/EngineCamera.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/OgreExtensions/SceneShapeLog.h"

#include <OgreRoot.h>

EngineSceneManager::EngineSceneManager(const Ogre::String& name) : Ogre::OctreeSceneManager(name) {}

Ogre::SceneNode* EngineSceneManager::createSceneNodeImpl()
{
    if (nameOfNextNode)
        return OGRE_NEW GameObject(this, *nameOfNextNode);
    return OGRE_NEW GameObject(this);
}

Ogre::SceneNode* EngineSceneManager::createSceneNodeIfNameFree(const Ogre::String& name)
{
    if (name.empty())
        return nullptr;
    const auto slot = mNamedNodes.lower_bound(name);
    if (slot != mNamedNodes.end() && slot->first == name)
        return nullptr;
    // OGRE's unnamed creation keeps its node list and each node's place in it; only the name list is ours to fill.
    struct NameOfNextNode
    {
        const Ogre::String*& slot;
        ~NameOfNextNode() { slot = nullptr; }
    } pending{nameOfNextNode};
    nameOfNextNode = &name;
    Ogre::SceneNode* node = createSceneNode();
    mNamedNodes.emplace_hint(slot, name, node);
    return node;
}

Ogre::MovableObject* EngineSceneManager::createMovableObjectOnce(const Ogre::String& name,
                                                                 const Ogre::String& typeName,
                                                                 const Ogre::NameValuePairList* params)
{
    Ogre::MovableObjectFactory* factory = Ogre::Root::getSingleton().getMovableObjectFactory(typeName);
    MovableObjectCollection* collection = getMovableObjectCollection(typeName);
    OGRE_LOCK_MUTEX(collection->mutex);
    const auto slot = collection->map.lower_bound(name);
    if (typeName == "Camera" || (slot != collection->map.end() && slot->first == name))
        return Ogre::SceneManager::createMovableObject(name, typeName, params);
    Ogre::MovableObject* object = factory->createInstance(name, this, params);
    collection->map.emplace_hint(slot, name, object);
    return object;
}

Ogre::SceneNode* EngineSceneManager::createSceneNodeImpl(const Ogre::String& name)
{
    return OGRE_NEW GameObject(this, name);
}

Ogre::Camera* EngineSceneManager::createCamera(const Ogre::String& name)
{
    if (mCameras.find(name) != mCameras.end())
    {
        OGRE_EXCEPT(Ogre::Exception::ERR_DUPLICATE_ITEM, "A camera with the name " + name + " already exists",
                    "EngineSceneManager::createCamera");
    }
    Ogre::Camera* camera = OGRE_NEW EngineCamera(name, this);
    mCameras.emplace(name, camera);
    mCamVisibleObjectsMap[camera] = Ogre::VisibleObjectsBoundsInfo();
    return camera;
}

Ogre::SceneNode* EngineSceneManager::getSceneNodeByAlias(const std::string& alias) const
{
    if (alias.empty())
    {
        OGRE_EXCEPT(Ogre::Exception::ERR_RT_ASSERTION_FAILED, "alias must not be empty",
                    "Ogre::SceneManager::getSceneNodeByAlias");
    }
    for (Ogre::SceneNode* node : mSceneNodes)
    {
        const GameObject* object = asGameObject(node);
        if (object && object->alias == alias)
            return node;
    }
    return nullptr;
}

const Ogre::String EngineSceneManagerFactory::FACTORY_TYPE_NAME = "OctreeSceneManager";

void EngineSceneManagerFactory::initMetaData() const
{
    mMetaData.typeName = FACTORY_TYPE_NAME;
    mMetaData.worldGeometrySupported = false;
}

Ogre::SceneManager* EngineSceneManagerFactory::createInstance(const Ogre::String& instanceName)
{
    return OGRE_NEW EngineSceneManager(instanceName);
}

void EngineSceneManagerFactory::destroyInstance(Ogre::SceneManager* instance)
{
    OGRE_DELETE instance;
}

const Ogre::String& EngineScenePlugin::getName() const
{
    static const Ogre::String name = "Octree Scene Manager";
    return name;
}

void EngineScenePlugin::install()
{
    factory = OGRE_NEW EngineSceneManagerFactory();
    Ogre::Root::getSingleton().addSceneManagerFactory(factory);
}

void EngineScenePlugin::uninstall()
{
    if (!factory)
        return;
    Ogre::Root::getSingleton().removeSceneManagerFactory(factory);
    OGRE_DELETE factory;
    factory = nullptr;
}

EngineSceneManager* asEngineSceneManager(Ogre::SceneManager* sceneManager)
{
    return dynamic_cast<EngineSceneManager*>(sceneManager);
}

bool EngineSceneManager::renameSceneNode(Ogre::SceneNode* node, const Ogre::String& name)
{
    GameObject* object = asGameObject(node);
    if (!object || node->getCreator() != this || name.empty() || mNamedNodes.count(name))
        return false;
    SceneShapeLog::renaming(object);
    mNamedNodes.erase(node->getName());
    object->rename(name);
    mNamedNodes[name] = node;
    SceneShapeLog::renamed(object);
    return true;
}

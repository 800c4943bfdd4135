#pragma once

#include <OgreOctreeSceneManager.h>
#include <OgrePlugin.h>

// The program's scene manager: OGRE's octree scene manager whose nodes are game objects and whose
// cameras are the engine's cameras. It is registered under OGRE's own type name "OctreeSceneManager".
class EngineSceneManager : public Ogre::OctreeSceneManager
{
public:
    explicit EngineSceneManager(const Ogre::String& name);

    Ogre::Camera* createCamera(const Ogre::String& name) override;
    // The first node in the scene manager's order whose alias equals the argument; null when none.
    // An empty alias is a programming error (OGRE's assertion exception).
    Ogre::SceneNode* getSceneNodeByAlias(const std::string& alias) const;
    // Every scene node of the manager, the root and the editor's own included; constant time.
    size_t getSceneNodeCount() const { return mSceneNodes.size(); }
    // Gives a node of this manager another name, which no other node may have; false, with nothing changed,
    // when one has it. Name lookups find the node under the new name at once.
    bool renameSceneNode(Ogre::SceneNode* node, const Ogre::String& name);
    // A new node named `name` (not empty), as `createSceneNode(name)` makes it; null, with nothing created, when a
    // node has that name. One search of the names where a check before `createSceneNode(name)` makes three.
    Ogre::SceneNode* createSceneNodeIfNameFree(const Ogre::String& name);
    // `createMovableObject(name, typeName, params)` with one search of the type's names instead of two; a name in
    // use goes to OGRE's own call, which refuses it.
    Ogre::MovableObject* createMovableObjectOnce(const Ogre::String& name, const Ogre::String& typeName,
                                                 const Ogre::NameValuePairList* params = nullptr);

    // Set by the deferred light pass to the mode of the light whose shadow maps it draws.
    int shadowLightMode = 0;

protected:
    Ogre::SceneNode* createSceneNodeImpl() override;
    // While `createSceneNodeIfNameFree` makes a node through OGRE's unnamed creation: the name it gets.
    const Ogre::String* nameOfNextNode = nullptr;
    Ogre::SceneNode* createSceneNodeImpl(const Ogre::String& name) override;
};

class EngineSceneManagerFactory : public Ogre::SceneManagerFactory
{
public:
    static const Ogre::String FACTORY_TYPE_NAME;

    Ogre::SceneManager* createInstance(const Ogre::String& instanceName) override;
    void destroyInstance(Ogre::SceneManager* instance) override;

protected:
    void initMetaData() const override;
};

// Takes the place of OGRE's octree plug-in: installs the engine's scene manager factory instead of the
// plug-in's own.
class EngineScenePlugin : public Ogre::Plugin
{
public:
    const Ogre::String& getName() const override;
    void install() override;
    void initialise() override {}
    void shutdown() override {}
    void uninstall() override;

private:
    EngineSceneManagerFactory* factory = nullptr;
};

// The engine's view of a scene manager that OGRE hands out.
EngineSceneManager* asEngineSceneManager(Ogre::SceneManager* sceneManager);

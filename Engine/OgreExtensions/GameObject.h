#pragma once

#include <OgreOctreeNode.h>

#include <cstdint>
#include <string>
#include <vector>

class ScriptInstance;
typedef struct _MonoObject MonoObject;

namespace Ogre
{
class Component;
}

// The game object: the engine's scene node. The engine's scene manager creates every node as one, so
// every `Ogre::SceneNode` of the scene converts with `asGameObject`. It carries one movable object, a list
// of components and scripts, an enabled state that cascades down the tree, a display name and the links
// to the model and prefab it came from.
class GameObject : public Ogre::OctreeNode
{
public:
    GameObject(Ogre::SceneManager* creator);
    GameObject(Ogre::SceneManager* creator, const Ogre::String& name);
    ~GameObject() override;

    // An empty alias falls back to the node's name.
    void setAlias(const std::string& value);
    const std::string& getAlias() const { return alias; }
    // Only for `EngineSceneManager::renameSceneNode`, which keeps the manager's name index with it.
    void rename(const std::string& name)
    {
        mName = name;
        editorNameKnown = false;
    }
    // Whether the name is one of the editor's helpers' (`Engine::isEditorObject`), found once per name: a scene's
    // build asks it several times for each node.
    bool hasEditorName() const;

    // Takes ownership.
    void addComponent(Ogre::Component* component);
    // The first component whose type name matches; null when none.
    Ogre::Component* getComponent(const std::string& typeName) const;
    // Deletes the component, also when it was not in the list.
    void removeComponent(Ogre::Component* component);
    void notifyComponents();

    // Enables or disables the node; `inherited` is true only for the cascade into children, and `notify`
    // false changes the state without telling the components.
    void setEnabled(bool enable, bool recursive, bool inherited, bool notify);
    void setCameraActive(Ogre::Camera* camera, bool makeActive);

    // OGRE's, also telling `SceneShapeLog` of the change.
    void attachObject(Ogre::MovableObject* object) override;
    Ogre::MovableObject* detachObject(unsigned short index) override;
    void detachObject(Ogre::MovableObject* object) override;
    Ogre::MovableObject* detachObject(const Ogre::String& name) override;
    void detachAllObjects() override;
    // Told before OGRE takes the child out, which moves the last child into its place.
    Ogre::Node* removeChild(unsigned short index) override;
    Ogre::Node* removeChild(Ogre::Node* child) override;
    Ogre::Node* removeChild(const Ogre::String& name) override;

    // Display name, shown in the hierarchy and to scripts; several nodes may share one.
    std::string alias;
    // Given in creation order from 1 and never to another node: unlike the node's address, which a node made after
    // this one is destroyed may get, it tells a destroyed node from a new one.
    const uint64_t serialNumber;
    // Position in a depth-first walk of the scene (`Engine::updateNodeIndices`); saved with the scene.
    int childOrderIndex = 0;

    // Made by the engine for its own work (the vegetation's paging roots, the static batches' regions): never a
    // user's object, so `Engine::isEditorObject` holds for it and it is neither listed, selected, deleted nor saved.
    bool engineOwned = false;
    mutable bool editorNameKnown = false;
    mutable bool editorName = false;
    bool active = true;
    bool enabledSelf = true;
    std::vector<ScriptInstance*> scriptInstances;
    std::vector<Ogre::Component*> components;
    bool lightmapStatic = false;
    bool navigationStatic = false;
    bool batchingStatic = false;
    int tag = 0;   // index into the project's tag list
    int layer = 0; // index into the project's layer list
    MonoObject* gameObjectTwin = nullptr;
    uint32_t gameObjectHandle = 0;
    MonoObject* transformTwin = nullptr;
    uint32_t transformHandle = 0;
    int skinnedMeshIndex = -1;
    std::string skinnedMeshModelPath;
    std::string skinnedMeshModelGuid;
    int nodeAnimationIndex = -1;
    std::string nodeAnimationModelPath;
    std::string nodeAnimationModelGuid;
    std::string sourceModelPath;
    std::string sourceModelGuid;
    std::string prefabPath;
    std::string prefabGuid;
    bool skinnedModelRoot = false;
    bool skinnedMeshBuilt = false;
    int boneSyncState = -1;
    // For `SceneShapeLog`: the round of logged changes that lists this node, and where; a mark on the node costs a
    // change less than a lookup in a set of them.
    uint64_t shapeLogRound = 0;
    size_t shapeLogSlot = 0;
    // A user-interface widget was attached to it at some time (told through `SceneShapeLog::attached`): the
    // numbering looks at the objects of such nodes only, as it gives widgets their draw order.
    bool widgetAttached = false;

protected:
    void setParent(Ogre::Node* parent) override;

private:
    void createTwins();
};

// The engine's view of a node that OGRE hands out. Every scene node of the engine's scene manager is a
// game object; null in, null out.
GameObject* asGameObject(Ogre::Node* node);
const GameObject* asGameObject(const Ogre::Node* node);

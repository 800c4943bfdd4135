#pragma once

#include <OgreOctreeSceneManager.h>
#include <OgrePlugin.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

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

    // While a batch is open, the names that the two calls above give wait in lists and go into OGRE's name maps
    // sorted, in one pass, when the batch ends: searching and growing those trees from the root for each of a large
    // scene's nodes and objects was a tenth of its load. The two calls see the waiting names, and so do
    // `createSceneNode(name)`, destroying a node and clearing the scene, which file them first. OGRE's other calls
    // by name (`getSceneNode`, `hasSceneNode`, `getMovableObject`, `destroyMovableObject` ...) are not virtual and
    // see a name only once it is filed: code that uses them in a batch files the names first (`fileWaitingNames`,
    // as `Engine::clearScene` does). Batches do not nest.
    void beginNameBatch();
    void endNameBatch();
    void fileWaitingNames();
    bool nameBatchOpen() const { return batchOpen; }
    // Opens a batch for its scope.
    class NameBatch
    {
    public:
        explicit NameBatch(EngineSceneManager* manager);
        ~NameBatch();
        NameBatch(const NameBatch&) = delete;
        NameBatch& operator=(const NameBatch&) = delete;

    private:
        EngineSceneManager* manager;
    };

    using Ogre::SceneManager::createSceneNode;
    Ogre::SceneNode* createSceneNode(const Ogre::String& name) override;
    void destroySceneNode(Ogre::SceneNode* node) override;
    void destroySceneNode(const Ogre::String& name) override;
    void clearScene() override;

    // Set by the deferred light pass to the mode of the light whose shadow maps it draws.
    int shadowLightMode = 0;

protected:
    // Names made in a batch, by their text: the items in the order made and an open-addressed index of them. The
    // names are the nodes' and objects' own strings. Each item holds the name's first 16 bytes, so that sorting and
    // filing a large scene's names reads the names themselves only for longer ones.
    class WaitingNames
    {
    public:
        struct Item
        {
            std::uint64_t high; // bytes 0 to 7, zero-padded, in an order that compares as the bytes do
            std::uint64_t low;  // bytes 8 to 15
            const Ogre::String* name;
            void* made; // the node or object
            std::size_t size;
            // The name's text: from the item itself while it is short enough.
            Ogre::String text() const;
        };
        // Where a name would go: its hash and slot, valid until the list next changes.
        struct Place
        {
            std::size_t hash;
            std::size_t slot;
            std::size_t change;
            bool found;
        };
        // Looks a name up with room made for one more, so that `add` can take the place without a second search.
        Place place(std::string_view name);
        void add(const Ogre::String& name, void* made);
        // `name` has the text that `place` was given.
        void add(const Ogre::String& name, void* made, const Place& place);
        // The items sorted by name; empties the list.
        std::vector<Item> takeSorted();
        bool empty() const { return items.empty(); }

    private:
        std::size_t slotOf(std::string_view name, std::size_t hash) const;
        void grow();
        void makeRoom();
        std::vector<Item> items;
        // The hash's upper half and 1 + the item's index, 0 for a free slot; a power of two long, at most half used.
        // The hash in the slot spares a large batch's search a visit to an item whose name differs.
        std::vector<std::uint64_t> slots;
        std::vector<std::size_t> hashes;
        std::size_t changes = 0;
    };
    // One movable object type met in the batch.
    struct BatchType
    {
        Ogre::String typeName;
        Ogre::MovableObjectFactory* factory;
        MovableObjectCollection* collection;
        WaitingNames waiting;
    };
    BatchType& batchType(const Ogre::String& typeName);

    bool batchOpen = false;
    WaitingNames waitingNodes;
    std::vector<BatchType> batchTypes;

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

/*
 * Creates game objects and engine cameras where OGRE would make its own, and cuts the cost of
 * naming many nodes and objects. Outside a batch a new name goes straight into OGRE's map, at the
 * position its duplicate check found. Inside a batch it waits in a hash-indexed list, one for
 * nodes and one per object type, until `fileWaitingNames` sorts the list and merges it into the
 * map. The overrides that create or destroy nodes by OGRE's own means file first, so that OGRE's
 * maps are complete when it reads them. The factory and plug-in at the end register this manager
 * with OGRE.
 */
#include "Engine/OgreExtensions/EngineSceneManager.h"

#include "Engine/OgreExtensions/EngineCamera.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/OgreExtensions/SceneShapeLog.h"

#include <OgreRoot.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

EngineSceneManager::EngineSceneManager(const Ogre::String& name) : Ogre::OctreeSceneManager(name) {}

Ogre::SceneNode* EngineSceneManager::createSceneNodeImpl()
{
    // Set only during `createSceneNodeIfNameFree`; other unnamed creations get a name from the
    // node's own constructor.
    if (nameOfNextNode)
        return OGRE_NEW GameObject(this, *nameOfNextNode);
    return OGRE_NEW GameObject(this);
}

Ogre::SceneNode* EngineSceneManager::createSceneNodeIfNameFree(const Ogre::String& name)
{
    if (name.empty())
        return nullptr;
    // The search result serves twice: it shows whether the name is taken, and it is the insertion
    // hint below. Creating the unnamed node leaves this map alone, so the hint stays exact.
    const auto slot = mNamedNodes.lower_bound(name);
    if (slot != mNamedNodes.end() && slot->first == name)
        return nullptr;
    // In a batch a name can be taken in either of two places, the map or the waiting list, so both
    // are asked.
    WaitingNames::Place place{};
    if (batchOpen)
    {
        place = waitingNodes.place(name);
        if (place.found)
            return nullptr;
    }
    // OGRE's unnamed creation keeps its node list and each node's place in it; only the name list is ours to fill.
    struct NameOfNextNode
    {
        // Refers to the member itself, so the name is cleared even when creation throws; otherwise
        // the next unnamed node would receive it.
        const Ogre::String*& slot;
        ~NameOfNextNode() { slot = nullptr; }
    } pending{nameOfNextNode};
    nameOfNextNode = &name;
    Ogre::SceneNode* node = createSceneNode();
    // The list keeps the address of the string it is given, so it gets the node's own name: the
    // caller's argument may be gone before the batch ends.
    if (batchOpen)
        waitingNodes.add(node->getName(), node, place);
    else
        mNamedNodes.emplace_hint(slot, name, node);
    return node;
}

Ogre::MovableObject* EngineSceneManager::createMovableObjectOnce(const Ogre::String& name,
                                                                 const Ogre::String& typeName,
                                                                 const Ogre::NameValuePairList* params)
{
    // Cameras stay out of the batch because OGRE routes that type to `createCamera`, which has its
    // own map.
    if (batchOpen && typeName != "Camera")
    {
        BatchType& type = batchType(typeName);
        OGRE_LOCK_MUTEX(type.collection->mutex);
        const WaitingNames::Place place = type.waiting.place(name);
        if (name.empty() || place.found || type.collection->map.count(name))
        {
            // OGRE's own call refuses it with its own words, once it can see every name.
            fileWaitingNames();
            return Ogre::SceneManager::createMovableObject(name, typeName, params);
        }
        Ogre::MovableObject* object = type.factory->createInstance(name, this, params);
        // Added only after the factory succeeds, so a throw leaves no entry behind. If creation
        // changed the list meanwhile, `add` notices that the place is stale and looks again.
        type.waiting.add(object->getName(), object, place);
        return object;
    }
    Ogre::MovableObjectFactory* factory = Ogre::Root::getSingleton().getMovableObjectFactory(typeName);
    MovableObjectCollection* collection = getMovableObjectCollection(typeName);
    OGRE_LOCK_MUTEX(collection->mutex);
    const auto slot = collection->map.lower_bound(name);
    // OGRE's call makes the camera, or throws for the duplicate name.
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

namespace
{
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the name keys swap a little-endian word");

// Eight bytes of a name from `offset`, zero-padded, as a number that orders as the bytes do.
std::uint64_t bigEndian(const Ogre::String& name, std::size_t offset)
{
    // "ab" becomes 0x6162000000000000 and "b" becomes 0x6200000000000000, so comparing the numbers
    // puts "ab" first, as comparing the text does. An offset at or past the end gives 0.
    unsigned char bytes[8] = {};
    if (offset < name.size())
        std::memcpy(bytes, name.data() + offset, std::min<std::size_t>(8, name.size() - offset));
    std::uint64_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return __builtin_bswap64(value);
}

void putBigEndian(std::uint64_t value, char* bytes)
{
    // Undoes `bigEndian`: the lowest byte of the value goes last.
    for (int index = 7; index >= 0; --index)
    {
        bytes[index] = static_cast<char>(value & 0xffu);
        value >>= 8;
    }
}
}

Ogre::String EngineSceneManager::WaitingNames::Item::text() const
{
    // Up to 16 bytes the two words hold the whole name, and `size` cuts off the zero padding. A
    // longer name must be read from its owner, which therefore has to be alive still.
    if (size > 16)
        return *name;
    char bytes[16];
    putBigEndian(high, bytes);
    putBigEndian(low, bytes + 8);
    return Ogre::String(bytes, size);
}

namespace
{
constexpr std::uint64_t SLOT_INDEX_MASK = 0xffffffffu;

std::uint64_t slotTag(std::size_t hash)
{
    return static_cast<std::uint64_t>(hash) & ~SLOT_INDEX_MASK;
}
}

// Returns the slot holding `name`, or the free slot where it would go; callers tell them apart by
// whether the slot is 0. The slot count must be a power of two for the mask to work, and the walk
// ends because free slots always remain.
std::size_t EngineSceneManager::WaitingNames::slotOf(std::string_view name, std::size_t hash) const
{
    const std::size_t mask = slots.size() - 1;
    const std::uint64_t tag = slotTag(hash);
    std::size_t index = hash & mask;
    for (std::uint64_t slot = slots[index]; slot != 0; slot = slots[index])
    {
        // The cheapest test comes first: the tag is in the slot itself, the full hash in a compact
        // array, and the text is read only when both agree.
        if ((slot & ~SLOT_INDEX_MASK) == tag)
        {
            const std::size_t item = (slot & SLOT_INDEX_MASK) - 1;
            if (hashes[item] == hash && *items[item].name == name)
                break;
        }
        // Steps to the next slot and wraps at the end: with 64 slots, 63 is followed by 0.
        index = (index + 1) & mask;
    }
    return index;
}

void EngineSceneManager::WaitingNames::grow()
{
    // Slot numbers found before now mean nothing in the new table, so places handed out earlier
    // are made stale.
    ++changes;
    // Starts at 64 slots and doubles, which keeps the count a power of two.
    std::vector<std::uint64_t>(std::max<std::size_t>(64, 2 * slots.size())).swap(slots);
    // Reinserting in the order made lets a later item of the same name overwrite the earlier one's
    // slot, so the later is still the one found.
    for (std::size_t index = 0; index < items.size(); ++index)
        slots[slotOf(*items[index].name, hashes[index])] = slotTag(hashes[index]) | (index + 1);
}

void EngineSceneManager::WaitingNames::makeRoom()
{
    // Counts the name about to come: with 64 slots the 32nd fits (2 * 32 = 64), and the 33rd (66)
    // makes the table grow to 128.
    if (2 * (items.size() + 1) > slots.size())
        grow();
}

EngineSceneManager::WaitingNames::Place EngineSceneManager::WaitingNames::place(std::string_view name)
{
    // Must precede the search: an empty table has no slot to look at, and growing afterwards would
    // move the slot just found.
    makeRoom();
    const std::size_t hash = std::hash<std::string_view>()(name);
    const std::size_t slot = slotOf(name, hash);
    return Place{hash, slot, changes, slots[slot] != 0};
}

void EngineSceneManager::WaitingNames::add(const Ogre::String& name, void* made)
{
    add(name, made, place(name));
}

void EngineSceneManager::WaitingNames::add(const Ogre::String& name, void* made, const Place& place)
{
    // A place found before the list changed is looked for again.
    if (place.change != changes)
    {
        add(name, made);
        return;
    }
    // A name given twice: the later is the one found, as in OGRE's maps.
    ++changes;
    // Keeps the address of `name`, so the string must neither move nor change until the list is
    // taken.
    items.push_back(Item{bigEndian(name, 0), bigEndian(name, 8), &name, made, name.size()});
    hashes.push_back(place.hash);
    // After the push the size is the new item's index plus 1, the form that leaves 0 to mean a
    // free slot.
    slots[place.slot] = slotTag(place.hash) | items.size();
}

std::vector<EngineSceneManager::WaitingNames::Item> EngineSceneManager::WaitingNames::takeSorted()
{
    // Most names differ in their first 16 bytes, which the items hold: sorting them reads no name.
    std::vector<Item> sorted;
    sorted.swap(items);
    std::sort(sorted.begin(), sorted.end(),
              [](const Item& a, const Item& b)
              {
                  if (a.high != b.high)
                      return a.high < b.high;
                  if (a.low != b.low)
                      return a.low < b.low;
                  // The padded bytes are equal here. Two short names can then differ only in
                  // trailing zero bytes, so the shorter goes first; if either is longer than 16,
                  // the full texts decide.
                  if (a.size <= 16 && b.size <= 16)
                      return a.size < b.size;
                  return *a.name < *b.name;
              });
    hashes.clear();
    // The table keeps its size, so a later batch need not grow it again.
    std::fill(slots.begin(), slots.end(), 0);
    ++changes;
    return sorted;
}

EngineSceneManager::BatchType& EngineSceneManager::batchType(const Ogre::String& typeName)
{
    for (BatchType& type : batchTypes)
    {
        if (type.typeName == typeName)
            return type;
    }
    // The factory and the name collection are looked up once per type and batch. OGRE throws for
    // an unknown type, before an entry is added. Adding an entry can move the others, so a
    // returned reference holds only until the next new type.
    Ogre::MovableObjectFactory* factory = Ogre::Root::getSingleton().getMovableObjectFactory(typeName);
    batchTypes.push_back(BatchType{typeName, factory, getMovableObjectCollection(typeName), {}});
    return batchTypes.back();
}

void EngineSceneManager::beginNameBatch()
{
    fileWaitingNames();
    batchOpen = true;
}

void EngineSceneManager::endNameBatch()
{
    // Filing comes before the clearing, which would throw away the waiting names of the object
    // types along with their entries.
    fileWaitingNames();
    batchOpen = false;
    batchTypes.clear();
}

// Leaves the batch open, so it may be called in the middle of one; later names simply start new
// lists. With nothing waiting, it changes no map.
void EngineSceneManager::fileWaitingNames()
{
    // Sorted, each goes in next to the one before: a step instead of a search from the root.
    auto file = [](WaitingNames& waiting, auto& map)
    {
        if (waiting.empty())
            return;
        const std::vector<WaitingNames::Item> sorted = waiting.takeSorted();
        // The hint is the name filed before: the map checks the one after it, which is no walk up the tree when
        // that name is the last (as every name is, when the batch's names come after the earlier ones).
        auto hint = map.lower_bound(sorted.front().text());
        for (const WaitingNames::Item& item : sorted)
        {
            using Made = typename std::remove_reference_t<decltype(map)>::mapped_type;
            // Each insertion returns the position that hints the next. The cast from `void*` is
            // valid because `made` was stored from exactly the map's pointer type, a scene node or
            // a movable object; storing a derived pointer would break that.
            hint = map.emplace_hint(hint, item.text(), static_cast<Made>(item.made));
        }
    };
    file(waitingNodes, mNamedNodes);
    for (BatchType& type : batchTypes)
    {
        OGRE_LOCK_MUTEX(type.collection->mutex);
        file(type.waiting, type.collection->map);
    }
}

// A null manager makes the scope do nothing, so the result of `asEngineSceneManager` can be passed
// unchecked.
EngineSceneManager::NameBatch::NameBatch(EngineSceneManager* manager) : manager(manager)
{
    if (manager)
        manager->beginNameBatch();
}

EngineSceneManager::NameBatch::~NameBatch()
{
    // Runs on an exception too, so whatever was created before the throw still gets its name
    // filed.
    if (manager)
        manager->endNameBatch();
}

Ogre::SceneNode* EngineSceneManager::createSceneNode(const Ogre::String& name)
{
    fileWaitingNames();
    return Ogre::OctreeSceneManager::createSceneNode(name);
}

void EngineSceneManager::destroySceneNode(Ogre::SceneNode* node)
{
    // A node destroyed while waiting would leave its list entry with dangling pointers to the node
    // and to its name.
    fileWaitingNames();
    Ogre::SceneManager::destroySceneNode(node);
}

void EngineSceneManager::destroySceneNode(const Ogre::String& name)
{
    fileWaitingNames();
    Ogre::OctreeSceneManager::destroySceneNode(name);
}

void EngineSceneManager::clearScene()
{
    // Filing empties the lists before the nodes and objects they point at are destroyed.
    fileWaitingNames();
    Ogre::OctreeSceneManager::clearScene();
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
    // OGRE's rendering looks up each camera's visible bounds here, so a camera needs an entry
    // before its first render.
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
    // A walk over all nodes, as aliases have no index; nodes that are not game objects are passed
    // over.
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
    // OGRE destroys the factory's remaining scene managers through it on removal, so the factory
    // must still exist then.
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
    // The old key has to go before the rename, while the node still reports it. The checks above
    // come before any change, and the new name must be free, so the final assignment replaces no
    // other node.
    mNamedNodes.erase(node->getName());
    object->rename(name);
    mNamedNodes[name] = node;
    SceneShapeLog::renamed(object);
    return true;
}

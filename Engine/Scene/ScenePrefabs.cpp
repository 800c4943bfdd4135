/*
 * Builds a live node tree from a prefab file and writes a node tree back to one. Loading takes the
 * record from PrefabCache or the file, creates and parents the objects, enables and starts them,
 * and puts the file's path and GUID on the root. Saving rewrites the links in the subtree,
 * captures it into a record and writes that. The links change first and are rolled back if the
 * capture or the write throws; ResourceMap and PrefabCache are touched only after the file is
 * written.
 */
#include "Engine/Scene/SceneSerializer.h"

#include "Engine/Assets/ResourceMap.h"
#include "Engine/Services/Engine.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Core/NodeOrder.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scene/PrefabCache.h"
#include "Engine/Scene/SScene.h"
#include "Engine/Scripting/ScriptRuntime.h"

#include <OgreLogManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <deque>
#include <exception>

namespace
{
const std::string PLACEHOLDER_NAME = "NotSupported";
const std::string PLACEHOLDER_ALIAS = "NotSupported_Object";

// What a prefab instance shows when its file cannot be read, so the user sees that something is missing.
Ogre::SceneNode* createPlaceholder(Ogre::SceneManager* sceneManager)
{
    // Ogre refuses a duplicate name, so each placeholder gets its own, used for both the node and
    // its object; the alias is the same for all.
    const std::string name = MakeUniqueNodeName(PLACEHOLDER_NAME, sceneManager);
    Ogre::SceneNode* node = sceneManager->getRootSceneNode()->createChildSceneNode(name);
    node->attachObject(sceneManager->createMovableObject(name, "Empty"));
    asGameObject(node)->setAlias(PLACEHOLDER_ALIAS);
    return node;
}

bool hasPrefabLink(const GameObject* object)
{
    // Either half counts as a link, since SavePrefab falls back on the path when the GUID resolves
    // to nothing.
    return !object->prefabPath.empty() || !object->prefabGuid.empty();
}

bool isInsidePrefabInstance(const Ogre::Node* node)
{
    // The walk starts at the parent, so the node's own link does not count.
    for (const Ogre::Node* walk = node->getParent(); walk; walk = walk->getParent())
    {
        const GameObject* object = asGameObject(walk);
        if (object && hasPrefabLink(object))
            return true;
    }
    return false;
}

// The prefab links of a subtree as they were before a save, to put back when the file cannot be written.
struct LinkSnapshot
{
    // The pointers are not owned: the objects must outlive the snapshot.
    std::vector<std::pair<GameObject*, std::pair<std::string, std::string>>> links;

    explicit LinkSnapshot(Ogre::SceneNode* node) { take(node); }
    void take(Ogre::Node* node)
    {
        if (GameObject* object = asGameObject(node))
            links.push_back({object, {object->prefabPath, object->prefabGuid}});
        for (Ogre::Node* child : node->getChildren())
            take(child);
    }
    void restore() const
    {
        for (const auto& link : links)
        {
            link.first->prefabPath = link.second.first;
            link.first->prefabGuid = link.second.second;
        }
    }
};
}

// Returns null for an empty or missing path, for a prefab without objects, or when Start destroyed
// the root; an unreadable file gives a placeholder instead. A preview gets no script fields and no
// Start call.
Ogre::SceneNode* SceneSerializer::LoadPrefab(Ogre::SceneManager* sceneManager, std::string path, bool preview)
{
    if (path.empty() || !FileSystemHelpers::fileExists(path))
        return nullptr;
    SScene prefab;
    if (const SScene* cached = PrefabCache::find(path))
    {
        // A copy, so that the work below is not done on the cached record.
        prefab = *cached;
    }
    else
    {
        try
        {
            readSceneFile(path, prefab);
        }
        catch (const std::exception& error)
        {
            if (Ogre::LogManager* log = Ogre::LogManager::getSingletonPtr())
                log->logError("SceneSerializer: cannot read the prefab " + path + ": " + error.what());
            // Nothing has been cached at this point, so a later load tries the file again.
            return createPlaceholder(sceneManager);
        }
        PrefabCache::store(path, prefab);
    }

    std::vector<NodeEntry> nodes;
    NodeNameMap names;
    createObjects(prefab, sceneManager, nodes, names, preview);
    if (nodes.empty())
        return nullptr;
    assembleNodes(sceneManager, nodes, names, false, !preview);
    // The first entry is taken as the root, so the order of the entries matters.
    Ogre::SceneNode* root = nodes.front().node;

    // The root's parent was the prefab's holder, which is not in the file. Any other object whose parent is
    // missing (a damaged file) goes under the root: the caller gets one tree and nothing is left beside it.
    Ogre::SceneNode* sceneRoot = sceneManager->getRootSceneNode();
    // With root A, B under A and C under an absent X, B is skipped and C moves from the scene root
    // to A.
    for (NodeEntry& entry : nodes)
    {
        if (entry.node == root || entry.node->getParent() != sceneRoot)
            continue;
        if (Ogre::LogManager* log = Ogre::LogManager::getSingletonPtr())
            log->logWarning("SceneSerializer: the parent \"" + entry.record->parentName + "\" of \"" +
                            entry.record->name + "\" is not in the prefab " + path +
                            "; the object is placed under the prefab's root");
        // Ogre does not let a node with a parent be added to another, so it is detached first.
        sceneRoot->removeChild(entry.node);
        root->addChild(entry.node);
    }
    for (NodeEntry& entry : nodes)
    {
        // After the loop above, only the prefab's root can still pass this test.
        if (entry.node->getParent() == sceneRoot)
            asGameObject(entry.node)->setEnabled(entry.record->enabled, true, false, true);
    }
    finishSkinnedModels(nodes);
    if (sceneManager == engine.sceneManager)
        engine.updateNodeIndices();
    if (engine.runMode == Engine::EditorMode)
        startObstacles(nodes);

    // Script fields are applied before the components start and before Start runs, so both find
    // them set.
    if (!preview && engine.scriptRuntime && engine.scriptRuntime->isLoaded())
        engine.scriptRuntime->applyNodeScriptFields(root);
    if (engine.runMode == Engine::RuntimeMode)
        startComponents(nodes, root);

    GameObject* top = asGameObject(root);
    // The link holds the path with the assets path removed, the same form SavePrefab compares and
    // registers.
    top->prefabPath = FileSystemHelpers::removeSubstring(path, engine.getAssetsPath());
    top->prefabGuid = ResourceMap::getGuidByPath(top->prefabPath);
    if (!preview && engine.runMode == Engine::RuntimeMode && engine.scriptRuntime)
    {
        std::vector<Ogre::SceneNode*> created;
        for (const NodeEntry& entry : nodes)
            created.push_back(entry.node);
        // A Start may destroy nodes of the prefab, the root too; the caller gets no freed root.
        engine.scriptRuntime->callMethodInNodes(created, "Start", nullptr, "");
        // Only pointers are compared, as root may already be freed here.
        if (created.empty() || created.front() != root)
            return nullptr;
    }
    return root;
}

// Clears the links of all descendants but leaves the one on the node itself. The explicit work
// list replaces recursion, so a deep tree does not use up the call stack.
void SceneSerializer::ClearPrefabLinks(Ogre::SceneNode* node)
{
    std::deque<Ogre::Node*> work(node->getChildren().begin(), node->getChildren().end());
    while (!work.empty())
    {
        Ogre::Node* current = work.front();
        work.pop_front();
        if (GameObject* object = asGameObject(current))
        {
            object->prefabPath.clear();
            object->prefabGuid.clear();
        }
        const Ogre::Node::ChildNodeMap& children = current->getChildren();
        work.insert(work.begin(), children.begin(), children.end());
    }
}

void SceneSerializer::SavePrefab(Ogre::SceneNode* node, std::string path)
{
    SScene prefab;
    engine.updateNodeIndices();
    GameObject* object = asGameObject(node);
    // Taken before any link changes, or a rollback would restore the new values.
    const LinkSnapshot previousLinks(node);
    const bool nested = isInsidePrefabInstance(node);
    const std::string relativePath = FileSystemHelpers::removeSubstring(path, engine.getAssetsPath());

    // A file that exists keeps its GUID, so that every reference to it, and this node's link, still resolve.
    const std::string registeredGuid = ResourceMap::getGuidByPath(relativePath);
    const std::string newGuid = registeredGuid.empty() ? ResourceMap::newGuid() : registeredGuid;
    bool registerFile = true;
    // An object linked to A and saved as B is relinked to B, and B is registered; saved as A
    // again, it keeps its link and registration is skipped. An unlinked node inside another
    // instance gets no link, but its file is still registered.
    if (hasPrefabLink(object))
    {
        std::string currentPath = ResourceMap::getPathByGuid(object->prefabGuid);
        if (currentPath.empty())
            currentPath = object->prefabPath;
        if (currentPath != relativePath)
        {
            object->prefabPath = relativePath;
            object->prefabGuid = newGuid;
        }
        else
        {
            registerFile = false;
        }
    }
    else if (!nested)
    {
        object->prefabPath = relativePath;
        object->prefabGuid = newGuid;
    }
    // Done before the capture, so at most the top node still carries a link when the record is
    // made.
    ClearPrefabLinks(node);

    // The node is captured under a temporary parent whose generated name no node of a later instance carries,
    // then put back at its place among its siblings, also when the capture fails.
    Ogre::Node* parent = node->getParent();
    size_t position = 0;
    if (parent)
    {
        // Must be read before the removal, while the node still has siblings to be counted among.
        position = NodeOrder::positionAmongSiblings(node);
        parent->removeChild(node);
    }
    Ogre::SceneManager* sceneManager = node->getCreator();
    Ogre::SceneNode* holder = sceneManager->createSceneNode();
    holder->addChild(node);
    // The node leaves the holder before the holder is destroyed. A node that had no parent ends up
    // without one again.
    auto putBack = [&]() {
        holder->removeChild(node);
        if (parent)
            NodeOrder::insertChildAt(parent, node, position);
        sceneManager->destroySceneNode(holder);
    };
    try
    {
        captureObjects(holder, prefab);
    }
    catch (...)
    {
        putBack();
        previousLinks.restore();
        throw;
    }
    // The tree is whole again before the write, so a failed write has only the links to undo.
    putBack();

    try
    {
        writeSceneFile(path, prefab);
    }
    catch (...)
    {
        previousLinks.restore();
        throw;
    }
    if (registerFile)
        ResourceMap::addResource(relativePath, newGuid);
    // Without this, LoadPrefab would go on using the record from before the save.
    PrefabCache::remove(path);
}

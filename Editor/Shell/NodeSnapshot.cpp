/*
 * Turns a scene node into a record that can rebuild it later, along with its parent's name and its
 * place among its siblings. capture takes the node out of the scene for a moment and puts it back;
 * restore makes new nodes from the record. The parent is kept by name, not by pointer, so one that
 * was itself rebuilt under that name is found again.
 */
#include "Editor/Shell/NodeSnapshot.h"

#include "Engine/Services/Engine.h"
#include "Engine/Core/NodeOrder.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scene/SScene.h"
#include "Engine/Scene/SceneSerializer.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <vector>

NodeSnapshot NodeSnapshot::capture(Ogre::SceneNode* node)
{
    NodeSnapshot snapshot;
    snapshot.name = node->getName();
    Ogre::Node* parent = node->getParent();
    snapshot.parentName = parent ? parent->getName() : std::string();
    snapshot.position = NodeOrder::positionAmongSiblings(node);

    // The capture walks the children of a root; a holder of its own makes the node the only one, with its
    // local transform as it stands.
    Ogre::SceneManager* sceneManager = node->getCreator();
    auto scene = std::make_shared<SScene>();
    if (parent)
        parent->removeChild(node);
    Ogre::SceneNode* holder = sceneManager->createSceneNode();
    holder->addChild(node);
    // Runs after success and after an exception, so a failed capture does not leave the node on
    // the holder. The position was read before the removal, so the node returns to its old place.
    auto putBack = [&]() {
        holder->removeChild(node);
        if (parent)
            NodeOrder::insertChildAt(parent, node, snapshot.position);
        sceneManager->destroySceneNode(holder);
    };
    try
    {
        SceneSerializer().captureObjects(holder, *scene);
    }
    catch (...)
    {
        putBack();
        throw;
    }
    putBack();
    snapshot.record = scene;
    return snapshot;
}

// Returns null when nothing was captured or the name is taken, so a second restore makes no
// duplicate. If the recorded parent is gone, the node goes under the root.
Ogre::SceneNode* NodeSnapshot::restore(Ogre::SceneManager* sceneManager) const
{
    if (!record || sceneManager->hasSceneNode(name))
        return nullptr;
    SceneSerializer serializer;
    std::vector<NodeEntry> nodes;
    NodeNameMap names;
    serializer.createObjects(*record, sceneManager, nodes, names, false);
    auto top = names.find(name);
    if (top == names.end())
    {
        for (NodeEntry& entry : nodes)
            sceneManager->destroySceneNode(entry.node);
        return nullptr;
    }
    serializer.assembleNodes(sceneManager, nodes, names, false, true);

    Ogre::SceneNode* node = top->second;
    Ogre::SceneNode* parent = !parentName.empty() && sceneManager->hasSceneNode(parentName)
                                  ? sceneManager->getSceneNode(parentName)
                                  : sceneManager->getRootSceneNode();
    // Ogre refuses to add a child that already has a parent, so the node is detached first.
    if (node->getParent())
        node->getParent()->removeChild(node);
    NodeOrder::insertChildAt(parent, node, position);
    bool enabled = true;
    for (const NodeEntry& entry : nodes)
        if (entry.node == node)
            enabled = entry.record->enabled;
    asGameObject(node)->setEnabled(enabled, true, false, true);

    if (sceneManager == engine.sceneManager)
        engine.updateNodeIndices();
    serializer.startObstacles(nodes);
    return node;
}

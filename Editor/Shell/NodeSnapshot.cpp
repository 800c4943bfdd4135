#include "Editor/Shell/NodeSnapshot.h"

#include "Engine/Components/NavMeshObstacle.h"
#include "Engine/Core/Engine.h"
#include "Engine/OgreExtensions/Component.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scene/SScene.h"
#include "Engine/Scene/SceneSerializer.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <vector>

namespace
{
size_t indexAmongSiblings(Ogre::Node* node)
{
    Ogre::Node* parent = node->getParent();
    if (!parent)
        return 0;
    const Ogre::Node::ChildNodeMap& siblings = parent->getChildren();
    return size_t(std::find(siblings.begin(), siblings.end(), node) - siblings.begin());
}

// OGRE only appends children, so the later siblings are taken off and appended again after the node.
void insertChildAt(Ogre::Node* parent, Ogre::Node* node, size_t position)
{
    std::vector<Ogre::Node*> later;
    const Ogre::Node::ChildNodeMap& children = parent->getChildren();
    for (size_t i = position; i < children.size(); ++i)
        later.push_back(children[i]);
    for (Ogre::Node* child : later)
        parent->removeChild(child);
    parent->addChild(node);
    for (Ogre::Node* child : later)
        parent->addChild(child);
}
}

NodeSnapshot NodeSnapshot::capture(Ogre::SceneNode* node)
{
    NodeSnapshot snapshot;
    snapshot.name = node->getName();
    Ogre::Node* parent = node->getParent();
    snapshot.parentName = parent ? parent->getName() : std::string();
    snapshot.position = indexAmongSiblings(node);

    // The capture walks the children of a root; a holder of its own makes the node the only one, with its
    // local transform as it stands.
    Ogre::SceneManager* sceneManager = node->getCreator();
    auto scene = std::make_shared<SScene>();
    if (parent)
        parent->removeChild(node);
    Ogre::SceneNode* holder = sceneManager->createSceneNode();
    holder->addChild(node);
    auto putBack = [&]() {
        holder->removeChild(node);
        if (parent)
            insertChildAt(parent, node, snapshot.position);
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
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const NodeEntry& a, const NodeEntry& b) { return a.record.orderIndex < b.record.orderIndex; });
    for (NodeEntry& entry : nodes)
    {
        GameObject* object = asGameObject(entry.node);
        object->childOrderIndex = entry.record.orderIndex;
        object->enabledSelf = entry.record.enabled;
    }
    serializer.attachNodes(sceneManager, nodes, names, false);
    for (NodeEntry& entry : nodes)
    {
        serializer.LoadNodeScripts(entry.node, entry.record, names);
        serializer.LoadNodeComponents(entry.node, entry.record, names);
    }

    Ogre::SceneNode* node = top->second;
    Ogre::SceneNode* parent = !parentName.empty() && sceneManager->hasSceneNode(parentName)
                                  ? sceneManager->getSceneNode(parentName)
                                  : sceneManager->getRootSceneNode();
    if (node->getParent())
        node->getParent()->removeChild(node);
    insertChildAt(parent, node, std::min(position, parent->getChildren().size()));
    bool enabled = true;
    for (const NodeEntry& entry : nodes)
        if (entry.node == node)
            enabled = entry.record.enabled;
    asGameObject(node)->setEnabled(enabled, true, false, true);

    if (sceneManager == engine.sceneManager)
        engine.updateNodeIndices();
    for (NodeEntry& entry : nodes)
        for (Ogre::Component* component : asGameObject(entry.node)->components)
            if (component->getComponentTypeName() == NavMeshObstacle::COMPONENT_TYPE)
                component->onSceneStart();
    return node;
}

#include "Engine/Services/Engine.h"

#include "Engine/GUI/UIElement.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/OgreExtensions/SceneShapeLog.h"

#include <OgreSceneManager.h>

#include <algorithm>

namespace
{
// User-interface widgets draw in render queue 59, in hierarchy order.
const Ogre::uint8 UI_WIDGET_RENDER_QUEUE = 59;

struct Counter
{
    int value = -1;
    bool metWidget = false;
};

// One number per attached object; the node keeps the last.
void numberObjects(GameObject* node, Counter& counter)
{
    // Without a widget only the count matters: the objects themselves are not looked at, which in a walk of tens
    // of thousands of nodes is most of its cost.
    if (!node->widgetAttached)
    {
        if (const size_t objects = node->numAttachedObjects())
        {
            counter.value += int(objects);
            node->childOrderIndex = counter.value;
        }
        return;
    }
    for (Ogre::MovableObject* object : node->getAttachedObjects())
    {
        const int number = ++counter.value;
        node->childOrderIndex = number;
        if (Engine::isUIWidget(object))
        {
            counter.metWidget = true;
            UIElement* element = static_cast<UIElement*>(object);
            if (element->getMaterial())
                element->setRenderQueueGroupAndPriority(UI_WIDGET_RENDER_QUEUE, static_cast<Ogre::ushort>(number));
        }
    }
}

void numberChildren(Ogre::SceneNode* node, Counter& counter)
{
    // The walk waits on memory: nodes lie apart and each is read in several places. Those a few siblings ahead
    // are fetched while this one is numbered, and the name a sibling or two ahead once its node is near.
    const Ogre::Node::ChildNodeMap& children = node->getChildren();
    for (size_t i = 0; i < children.size(); ++i)
    {
        if (i + 4 < children.size())
        {
            const auto* ahead = static_cast<const Ogre::SceneNode*>(children[i + 4]);
            __builtin_prefetch(ahead);
            __builtin_prefetch(&ahead->getChildren());
            __builtin_prefetch(&ahead->getAttachedObjects());
            __builtin_prefetch(&ahead->getName());
            // A game object's own fields follow OGRE's.
            __builtin_prefetch(reinterpret_cast<const char*>(ahead) + sizeof(Ogre::OctreeNode));
        }
        if (i + 2 < children.size())
            __builtin_prefetch(children[i + 2]->getName().data());
        Ogre::Node* childNode = children[i];
        GameObject* child = asGameObject(childNode);
        if (!child)
            continue;
        if (!Engine::isEditorObject(child))
            numberObjects(child, counter);
        numberChildren(child, counter);
    }
}
}

void Engine::updateNodeIndices()
{
    // Most calls follow the creation of an object at the end of the walk: the nodes before it keep their numbers,
    // and only the new ones are numbered, on from the last.
    const SceneShapeLog::Numbering numbering = SceneShapeLog::pending(sceneManager);
    Counter counter;
    Ogre::SceneNode* root = sceneManager->getRootSceneNode();
    if (numbering.wholeWalk)
        numberChildren(root, counter);
    else if (numbering.from)
    {
        // Other changes: the walk from the first node they may have changed on.
        counter.value = numbering.lastCounter;
        if (!isEditorObject(numbering.from))
            numberObjects(numbering.from, counter);
        numberChildren(numbering.from, counter);
        for (Ogre::Node* node = numbering.from; node != root; node = node->getParent())
        {
            const Ogre::Node::ChildNodeMap& siblings = node->getParent()->getChildren();
            for (auto after = std::find(siblings.begin(), siblings.end(), node) + 1; after != siblings.end(); ++after)
            {
                GameObject* sibling = asGameObject(*after);
                if (!sibling)
                    continue;
                if (!isEditorObject(sibling))
                    numberObjects(sibling, counter);
                numberChildren(sibling, counter);
            }
        }
    }
    else
    {
        counter.value = numbering.lastCounter;
        for (GameObject* node : numbering.tail)
            if (!isEditorObject(node))
                numberObjects(node, counter);
    }
    SceneShapeLog::numbered(sceneManager, counter.value, counter.metWidget);
}

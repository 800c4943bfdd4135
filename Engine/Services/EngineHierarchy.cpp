#include "Engine/Services/Engine.h"

#include "Engine/GUI/UIElement.h"
#include "Engine/OgreExtensions/GameObject.h"

#include <OgreSceneManager.h>

namespace
{
// User-interface widgets draw in render queue 59, in hierarchy order.
const Ogre::uint8 UI_WIDGET_RENDER_QUEUE = 59;

void numberChildren(Ogre::SceneNode* node, int& counter)
{
    for (Ogre::Node* childNode : node->getChildren())
    {
        GameObject* child = asGameObject(childNode);
        if (!child)
            continue;
        if (!Engine::isEditorObject(child))
        {
            for (Ogre::MovableObject* object : child->getAttachedObjects())
            {
                ++counter;
                child->childOrderIndex = counter;
                if (Engine::isUIWidget(object))
                {
                    UIElement* element = static_cast<UIElement*>(object);
                    if (element->getMaterial())
                        element->setRenderQueueGroupAndPriority(UI_WIDGET_RENDER_QUEUE,
                                                                static_cast<Ogre::ushort>(counter));
                }
            }
        }
        numberChildren(child, counter);
    }
}
}

void Engine::updateNodeIndices()
{
    int counter = -1;
    numberChildren(sceneManager->getRootSceneNode(), counter);
}

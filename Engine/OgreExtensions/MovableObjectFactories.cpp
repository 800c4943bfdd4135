#include "Engine/OgreExtensions/MovableObjectFactories.h"

#include "Engine/GUI/Empty.h"
#include "Engine/GUI/UIButton.h"
#include "Engine/GUI/UICanvas.h"
#include "Engine/GUI/UIImage.h"
#include "Engine/GUI/UIText.h"

std::map<Ogre::SceneManager*, UICanvas*> canvasRegistry;
Ogre::SceneManager* canvasSceneManager = nullptr;

const Ogre::String EmptyObjectFactory::FACTORY_TYPE_NAME = "Empty";
const Ogre::String UIButtonFactory::FACTORY_TYPE_NAME = "UIButton";
const Ogre::String UITextFactory::FACTORY_TYPE_NAME = "UIText";
const Ogre::String UIImageFactory::FACTORY_TYPE_NAME = "UIImage";
const Ogre::String UICanvasFactory::FACTORY_TYPE_NAME = "UICanvas";

Ogre::MovableObject* EmptyObjectFactory::createInstanceImpl(const Ogre::String& name, const Ogre::NameValuePairList*)
{
    return new Empty(name);
}

Ogre::MovableObject* UIButtonFactory::createInstanceImpl(const Ogre::String& name, const Ogre::NameValuePairList*)
{
    return new UIButton(name);
}

Ogre::MovableObject* UITextFactory::createInstanceImpl(const Ogre::String& name, const Ogre::NameValuePairList*)
{
    return new UIText(name);
}

Ogre::MovableObject* UIImageFactory::createInstanceImpl(const Ogre::String& name, const Ogre::NameValuePairList*)
{
    return new UIImage(name);
}

Ogre::MovableObject* UICanvasFactory::createInstanceImpl(const Ogre::String& name, const Ogre::NameValuePairList*)
{
    UICanvas*& canvas = canvasRegistry[canvasSceneManager];
    if (!canvas)
    {
        canvas = new UICanvas(name);
        liveCanvases.insert(canvas);
    }
    return canvas;
}

void UICanvasFactory::destroyInstance(Ogre::MovableObject* object)
{
    // OGRE files the one canvas under every name it was asked for and hands each entry back when the
    // scene is emptied, so only the first hand-back deletes it.
    if (liveCanvases.erase(object) == 0)
        return;
    for (auto& entry : canvasRegistry)
    {
        if (entry.second == object)
            entry.second = nullptr;
    }
    delete object;
}

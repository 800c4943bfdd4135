/*
 * Creates and destroys the engine's scene objects for OGRE. The simple kinds get a new object per
 * request, while the canvas kind looks in a shared map first and reuses what it finds under the
 * current key. Destroying a canvas empties its map slot, so the next request builds a new one.
 */
#include "Engine/OgreExtensions/MovableObjectFactories.h"

#include "Engine/GUI/Empty.h"
#include "Engine/GUI/UIButton.h"
#include "Engine/GUI/UICanvas.h"
#include "Engine/GUI/UIImage.h"
#include "Engine/GUI/UIText.h"

#include <OgreSceneManager.h>

std::map<Ogre::SceneManager*, UICanvas*> canvasRegistry;
Ogre::SceneManager* canvasSceneManager = nullptr;

// The simple factories copy these strings when constructed, so they must be constructed after
// these are initialised.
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
    // A reference into the map: an unknown key gains a null entry, and the assignment below fills
    // it.
    UICanvas*& canvas = canvasRegistry[canvasSceneManager];
    if (!canvas)
    {
        canvas = new UICanvas(name);
        return canvas;
    }
    // OGRE files whatever this returns under the requested name. The canvas leaves the entry of its old name
    // and takes the new one, so it is filed once and emptying the scene hands it back once.
    if (Ogre::SceneManager* filedIn = canvas->_getManager())
    {
        auto& filed = const_cast<Ogre::SceneManager::MovableObjectMap&>(filedIn->getMovableObjects(FACTORY_TYPE_NAME));
        // The lookup needs the old name, so it comes before the rename. With "A" renamed to "B",
        // entry "A" goes here.
        auto entry = filed.find(canvas->getName());
        if (entry != filed.end() && entry->second == canvas)
            filed.erase(entry);
    }
    canvas->rename(name);
    return canvas;
}

void UICanvasFactory::destroyInstance(Ogre::MovableObject* object)
{
    // Slots are nulled, not erased, before the delete, so none keeps a dangling pointer.
    for (auto& entry : canvasRegistry)
    {
        if (entry.second == object)
            entry.second = nullptr;
    }
    delete object;
}

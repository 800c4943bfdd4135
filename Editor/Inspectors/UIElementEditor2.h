#pragma once

#include "Editor/Inspector/ObjectEditor2.h"

#include <OgreMovableObject.h>
#include <OgreSceneNode.h>

#include <functional>
#include <string>
#include <vector>

class PropString;

// The drag kinds of the image files that the user-interface panels take on their image rows.
const std::vector<std::string>& uiImageExtensions();

// Applies `apply` to the element (first attached object) of each node that has one of type T. Walks a copy of
// the list, so that a handler may rebuild the panel.
template <class T> void forEachUIObject(std::vector<Ogre::SceneNode*> nodes, const std::function<void(T&)>& apply)
{
    for (Ogre::SceneNode* node : nodes)
        if (node && node->numAttachedObjects() > 0)
            if (T* object = dynamic_cast<T*>(node->getAttachedObject(0)))
                apply(*object);
}

// Loads a texture by a setter of the element; an image that cannot be loaded is reported in the console and
// leaves that element as it was.
void applyUITexture(const std::string& path, const std::function<void()>& load);

// The rows every user-interface widget has, below the object rows: tint, canvas alignment, size and anchor. Edits
// go to the element of every selected node at once and are not undone.
class UIElementEditor2 : public ObjectEditor2
{
public:
    UIElementEditor2();
    void init(std::vector<Ogre::SceneNode*> nodes) override;

protected:
    // A read-only row naming a file, taking drops of the given drag kinds: shows the dropped row's path and
    // hands it to `apply`.
    PropString* addFileRow(const std::string& name, const std::string& value, std::vector<std::string> kinds,
                           std::function<void(const std::string&)> apply);
};

// The panel of a selection whose first attached objects are all canvases, buttons, texts or images; null for any
// other selection.
ObjectEditor2* createUIElementPanel(const std::vector<Ogre::SceneNode*>& nodes);

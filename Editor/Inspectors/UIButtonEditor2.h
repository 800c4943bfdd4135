#pragma once

#include "Editor/Inspectors/UIElementEditor2.h"

#include <string>
#include <vector>

// The button panel: the element rows, then the four states (image and colour each), the interactable flag and
// the pointer-down and pointer-up events, each bound to a scene object and one of its scripts' methods.
class UIButtonEditor2 : public UIElementEditor2
{
public:
    UIButtonEditor2();
    void init(std::vector<Ogre::SceneNode*> nodes) override;

    // "None", then "Class.Method" for each method that the scripts of the node of that name declare.
    static std::vector<std::string> functionList(const std::string& objectName);
};

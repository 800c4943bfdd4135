#pragma once

#include "Editor/Inspectors/UIElementEditor2.h"

// The text panel: the element rows, then the text, its size, its font (font assets dropped on it) and its
// alignments on the line and in the box.
class UITextEditor2 : public UIElementEditor2
{
public:
    UITextEditor2();
    void init(std::vector<Ogre::SceneNode*> nodes) override;
};

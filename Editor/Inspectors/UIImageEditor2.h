#pragma once

#include "Editor/Inspectors/UIElementEditor2.h"

// The image panel: the element rows, then the image file, which takes image assets dropped on it.
class UIImageEditor2 : public UIElementEditor2
{
public:
    UIImageEditor2();
    void init(std::vector<Ogre::SceneNode*> nodes) override;
};

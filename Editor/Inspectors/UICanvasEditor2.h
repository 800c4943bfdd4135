#pragma once

#include "Editor/Inspector/ObjectEditor2.h"

// The canvas panel: the object rows, then the scale mode and the reference screen size.
class UICanvasEditor2 : public ObjectEditor2
{
public:
    UICanvasEditor2();
    void init(std::vector<Ogre::SceneNode*> nodes) override;
};

#pragma once

#include "Editor/Inspector/ObjectEditor2.h"

// The panel of selected cameras: the object rows, then the "Camera" group. Clip planes and the field of view
// redraw the camera wireframes; the clear colour goes to the deferred renderer.
class CameraEditor2 : public ObjectEditor2
{
public:
    CameraEditor2();
    void init(std::vector<Ogre::SceneNode*> nodes) override;
};

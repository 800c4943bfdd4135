#pragma once

#include "Editor/Inspectors/ComponentEditor2.h"

// The rigid body's panel. The wireframes do not show a body's settings, so no edit here rebuilds them.
class RigidbodyEditor2 : public ComponentEditor2
{
public:
    void init(std::vector<Ogre::SceneNode*> nodes) override;
};

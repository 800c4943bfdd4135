#pragma once

#include "Editor/Inspector/ObjectEditor2.h"

#include <string>

// The panel of selected lights: the object rows, then the "Light" group, shown only while every selected light
// has one type, with the rows of that type. Type, mode and shadow changes reach the renderer's shadow state
// through deferred actions after the frame.
class LightEditor2 : public ObjectEditor2
{
public:
    LightEditor2();
    void init(std::vector<Ogre::SceneNode*> nodes) override;

    // A type change on every selected light: their shadow textures go and the light cache is cleared before the
    // rows of the new type are built.
    void changeType(const std::string& item);
};

#pragma once

#include <OgreManualObject.h>
#include <OgreVector.h>

// The rubber band of rectangle selection: a translucent quad with a brighter outline, drawn in device coordinates
// over everything else. Its constructor also makes the editor's translucent GLSL programs "transparent_vs" and
// "transparent_fs", which every helper material uses, so it is made before them.
class SelectionBox : public Ogre::ManualObject
{
public:
    explicit SelectionBox(const Ogre::String& name);
    ~SelectionBox() override;

    // Corners in normalised viewport coordinates (0..1, y down), in any order.
    void setCorners(const Ogre::Vector2& a, const Ogre::Vector2& b);
    void setCorners(float left, float top, float right, float bottom);
};

#pragma once

#include <OgreAxisAlignedBox.h>
#include <OgreMovableObject.h>

// The movable object of an empty game object: a scene node that carries nothing visible.
class Empty : public Ogre::MovableObject
{
public:
    static const Ogre::String MOVABLE_TYPE_NAME; // "Empty"

    explicit Empty(const Ogre::String& name);
    ~Empty() override;

    const Ogre::String& getMovableType() const override;
    const Ogre::AxisAlignedBox& getBoundingBox() const override; // a null box
    Ogre::Real getBoundingRadius() const override { return 1.0f; }
    void _updateRenderQueue(Ogre::RenderQueue*) override {}
    void visitRenderables(Ogre::Renderable::Visitor*, bool = false) override {}
};

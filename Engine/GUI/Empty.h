#pragma once

#include <OgreAxisAlignedBox.h>
#include <OgreMovableObject.h>

// The movable object of an empty game object: a scene node that carries nothing visible.
class Empty : public Ogre::MovableObject
{
public:
    static const Ogre::String MOVABLE_TYPE_NAME; // "Empty"
    // The user-object key under which an empty that stands in for an object that could not be built (an entity
    // whose model is missing) keeps the record it was loaded from, so that a save writes the record back. Copies
    // of the empty keep it too.
    static const Ogre::String PLACEHOLDER_RECORD_KEY; // "placeholderRecord"

    explicit Empty(const Ogre::String& name);
    ~Empty() override;

    const Ogre::String& getMovableType() const override;
    const Ogre::AxisAlignedBox& getBoundingBox() const override; // a null box
    Ogre::Real getBoundingRadius() const override { return 1.0f; }
    void _updateRenderQueue(Ogre::RenderQueue*) override {}
    void visitRenderables(Ogre::Renderable::Visitor*, bool = false) override {}
};

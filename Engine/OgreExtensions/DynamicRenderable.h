#pragma once

#include <OgreSimpleRenderable.h>

// A simple renderable whose hardware buffers grow and shrink with its content. Capacities are powers of two
// and shrink only when the content falls below half of them, so a slowly changing content re-creates no buffers.
class DynamicRenderable : public Ogre::SimpleRenderable
{
public:
    DynamicRenderable();
    ~DynamicRenderable() override;

    // Stores the operation type and index use, creates fresh vertex (and index) data with zero capacities and
    // builds the vertex declaration.
    void initialize(Ogre::RenderOperation::OperationType operationType, bool useIndices);

    // Makes the buffers hold at least the counts and sets the render operation's counts. Re-created buffers
    // have undefined contents: fill every vertex afterwards. More than 65535 indices raise an internal error.
    void prepareHardwareBuffers(size_t vertexCount, size_t indexCount);

    Ogre::Real getBoundingRadius() const override;
    Ogre::Real getSquaredViewDepth(const Ogre::Camera* camera) const override;

    size_t getVertexBufferCapacity() const { return vertexBufferCapacity; } // vertices
    size_t getIndexBufferCapacity() const { return indexBufferCapacity; }   // indices

protected:
    virtual void createVertexDeclaration() = 0;
    virtual void fillHardwareBuffers() = 0;

    size_t vertexBufferCapacity = 0; // vertices
    size_t indexBufferCapacity = 0;  // indices
};

/*
 * Manages vertex and optional index buffers whose size follows the content. `initialize` must run
 * first, since it creates the vertex data and the declaration that gives the vertex size.
 * `prepareHardwareBuffers` then picks capacities through `newCapacity` and replaces a buffer only
 * when its capacity changes. Derived classes supply the layout, the contents and the bounding box
 * that the distance methods read.
 */
#include "Engine/OgreExtensions/DynamicRenderable.h"

#include <OgreCamera.h>
#include <OgreException.h>
#include <OgreMath.h>
#include <OgreHardwareBufferManager.h>

#include <algorithm>

namespace
{
const size_t MAX_16_BIT_INDICES = 65535;

// From capacity 8, a count of 9 gives 16. From 64, a count of 32 keeps 64, while 10 halves it to
// 32 and then 16, where it stops because 10 is not below 8. The result is at least 1, so an empty
// content still gets a buffer.
size_t newCapacity(size_t capacity, size_t count)
{
    if (count > capacity)
    {
        size_t grown = capacity == 0 ? 1 : capacity;
        while (grown < count)
            grown *= 2;
        return grown;
    }
    if (capacity == 0)
        return 1;
    if (count >= capacity / 2)
        return capacity;
    size_t shrunk = capacity / 2;
    while (count < shrunk / 2)
        shrunk /= 2;
    return std::max<size_t>(shrunk, 1);
}
}

DynamicRenderable::DynamicRenderable() = default;

DynamicRenderable::~DynamicRenderable()
{
    delete mRenderOp.vertexData;
    delete mRenderOp.indexData;
}

void DynamicRenderable::initialize(Ogre::RenderOperation::OperationType operationType, bool useIndices)
{
    mRenderOp.operationType = operationType;
    mRenderOp.useIndexes = useIndices;
    // Makes a second call possible; on the first, the pointers are null and deleting them does
    // nothing.
    delete mRenderOp.vertexData;
    delete mRenderOp.indexData;
    mRenderOp.vertexData = new Ogre::VertexData();
    mRenderOp.indexData = useIndices ? new Ogre::IndexData() : nullptr;
    // The new vertex data has no buffer bound, and zero makes the next prepare create one.
    vertexBufferCapacity = 0;
    indexBufferCapacity = 0;
    createVertexDeclaration();
}

void DynamicRenderable::prepareHardwareBuffers(size_t vertexCount, size_t indexCount)
{
    const size_t vertexCapacity = newCapacity(vertexBufferCapacity, vertexCount);
    if (vertexCapacity != vertexBufferCapacity)
    {
        vertexBufferCapacity = vertexCapacity;
        Ogre::HardwareVertexBufferSharedPtr buffer =
            Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
                mRenderOp.vertexData->vertexDeclaration->getVertexSize(0), vertexBufferCapacity,
                Ogre::HardwareBuffer::HBU_DYNAMIC_WRITE_ONLY, false);
        mRenderOp.vertexData->vertexBufferBinding->setBinding(0, buffer);
    }
    mRenderOp.vertexData->vertexStart = 0;
    mRenderOp.vertexData->vertexCount = vertexCount;

    if (!mRenderOp.useIndexes)
        return;
    // Checked after the vertex side is already updated, so a throw leaves the new vertex count in
    // place.
    if (indexCount > MAX_16_BIT_INDICES)
    {
        OGRE_EXCEPT(Ogre::Exception::ERR_INTERNAL_ERROR, "indexCount exceeds 16 bit",
                    "DynamicRenderable::prepareHardwareBuffers");
    }
    const size_t indexCapacity = newCapacity(indexBufferCapacity, indexCount);
    if (indexCapacity != indexBufferCapacity)
    {
        indexBufferCapacity = indexCapacity;
        mRenderOp.indexData->indexBuffer = Ogre::HardwareBufferManager::getSingleton().createIndexBuffer(
            Ogre::HardwareIndexBuffer::IT_16BIT, indexBufferCapacity, Ogre::HardwareBuffer::HBU_DYNAMIC_WRITE_ONLY,
            false);
    }
    mRenderOp.indexData->indexStart = 0;
    mRenderOp.indexData->indexCount = indexCount;
}

Ogre::Real DynamicRenderable::getBoundingRadius() const
{
    // Measured from the local origin, not the box centre: corners (-1,-1,-1) and (2,2,2) have
    // squared lengths 3 and 12, giving about 3.46.
    return Ogre::Math::Sqrt(
        std::max(mBox.getMaximum().squaredLength(), mBox.getMinimum().squaredLength()));
}

Ogre::Real DynamicRenderable::getSquaredViewDepth(const Ogre::Camera* camera) const
{
    const Ogre::Vector3 centre = mBox.getMinimum() + (mBox.getMaximum() - mBox.getMinimum()) * 0.5f;
    // Left squared, which orders distances the same way without a root.
    return (camera->getDerivedPosition() - centre).squaredLength();
}

/*
 * Keeps points in memory and copies them to a vertex buffer on demand. Edits only set a dirty
 * flag; `update` then uploads the whole list and recomputes the bounding box, so many edits cost
 * one upload.
 */
#include "Engine/OgreExtensions/DynamicLines.h"

#include <OgreHardwareBufferManager.h>

DynamicLines::DynamicLines(const Ogre::MaterialPtr& material, Ogre::RenderOperation::OperationType operationType)
{
    // Calls the virtual `createVertexDeclaration`, which reaches this class's version only because
    // the base constructor has already finished.
    initialize(operationType, false);
    setMaterial(material);
    setCastShadows(false);
    dirty = true;
}

DynamicLines::~DynamicLines() = default;

void DynamicLines::addPoint(const Ogre::Vector3& point)
{
    points.push_back(point);
    dirty = true;
}

void DynamicLines::setPoint(size_t index, const Ogre::Vector3& point)
{
    if (index >= points.size())
        return;
    points[index] = point;
    dirty = true;
}

void DynamicLines::clear()
{
    points.clear();
    dirty = true;
}

void DynamicLines::update()
{
    if (dirty)
        fillHardwareBuffers();
}

void DynamicLines::createVertexDeclaration()
{
    // Three packed floats per vertex in buffer 0; the writing loop in `fillHardwareBuffers`
    // depends on this layout.
    mRenderOp.vertexData->vertexDeclaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
}

void DynamicLines::fillHardwareBuffers()
{
    // Must precede `getBuffer`, as it may bind a new buffer.
    prepareHardwareBuffers(points.size(), 0);
    if (points.empty())
    {
        mBox.setExtents(Ogre::Vector3::ZERO, Ogre::Vector3::ZERO);
        dirty = false;
        return;
    }

    Ogre::HardwareVertexBufferSharedPtr buffer = mRenderOp.vertexData->vertexBufferBinding->getBuffer(0);
    // Discards the old contents, so every point is written again.
    float* vertex = static_cast<float*>(buffer->lock(Ogre::HardwareBuffer::HBL_DISCARD));
    Ogre::Vector3 minimum = points.front();
    Ogre::Vector3 maximum = points.front();
    for (const Ogre::Vector3& point : points)
    {
        *vertex++ = point.x;
        *vertex++ = point.y;
        *vertex++ = point.z;
        minimum.makeFloor(point);
        maximum.makeCeil(point);
    }
    buffer->unlock();

    mBox.setExtents(minimum, maximum);
    dirty = false;
}

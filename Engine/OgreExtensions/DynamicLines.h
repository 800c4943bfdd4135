#pragma once

#include "Engine/OgreExtensions/DynamicRenderable.h"

#include <vector>

// A list of points drawn with one material as lines or points (the editor's ground grid). Points are uploaded by
// `update`, not when they are added.
class DynamicLines : public DynamicRenderable
{
public:
    // Casts no shadows; dirty until the first update.
    DynamicLines(const Ogre::MaterialPtr& material,
                 Ogre::RenderOperation::OperationType operationType = Ogre::RenderOperation::OT_LINE_LIST);
    ~DynamicLines() override;

    void addPoint(const Ogre::Vector3& point);
    void addPoint(Ogre::Real x, Ogre::Real y, Ogre::Real z) { addPoint(Ogre::Vector3(x, y, z)); }
    // Changes an existing point; an index out of range is ignored.
    void setPoint(size_t index, const Ogre::Vector3& point);
    const Ogre::Vector3& getPoint(size_t index) const { return points.at(index); }
    size_t getNumPoints() const { return points.size(); }
    void clear();

    // Uploads the points when they changed since the last upload; else does nothing.
    void update();
    bool isDirty() const { return dirty; }

protected:
    void createVertexDeclaration() override;
    void fillHardwareBuffers() override;

private:
    std::vector<Ogre::Vector3> points;
    bool dirty = true;
};

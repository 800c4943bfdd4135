#pragma once

#include "Libraries/Forests/GeometryPage.h"

#include <string>

namespace Ogre
{
class SceneManager;
class StaticGeometry;
}

namespace Forests
{
// A page of detail meshes, merged at build time into one batch per material (OGRE's static geometry with one
// region covering the page), so that thousands of instances cost a few draw calls.
class BatchPage : public GeometryPage
{
public:
    ~BatchPage() override;
    void init(PagedGeometry* geometry, const Ogre::Vector3& centre) override;
    void addEntity(Ogre::Entity* entity, const Ogre::Vector3& position, const Ogre::Quaternion& rotation,
                   const Ogre::Vector3& scale, const Ogre::ColourValue& colour) override;
    void build() override;
    void removeEntities() override;
    void setVisible(bool visible) override;
    std::size_t getInstanceCount() const override { return instanceCount; }
    // The page's batches: one per material of its instances once built.
    Ogre::StaticGeometry* getBatch() const { return batch; }
    // Draw calls of the built page: its geometry buckets.
    std::size_t getBatchCount() const;

private:
    Ogre::SceneManager* sceneManager = nullptr;
    Ogre::StaticGeometry* batch = nullptr;
    std::size_t instanceCount = 0;
    bool built = false;
    bool shown = false;
};
}

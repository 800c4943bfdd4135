#pragma once

#include "Libraries/Forests/GeometryPage.h"

#include <vector>

namespace Ogre
{
class SceneManager;
class SceneNode;
}

namespace Forests
{
// A page of detail meshes. Each instance is an entity of its template's mesh and materials on a node of the
// page; merging a page into one batch per material is left for when draw calls matter.
class BatchPage : public GeometryPage
{
public:
    ~BatchPage() override;
    void init(PagedGeometry* geometry, const Ogre::Vector3& centre) override;
    void addEntity(Ogre::Entity* entity, const Ogre::Vector3& position, const Ogre::Quaternion& rotation,
                   const Ogre::Vector3& scale, const Ogre::ColourValue& colour) override;
    void removeEntities() override;
    void setVisible(bool visible) override;
    std::size_t getInstanceCount() const override { return instances.size(); }

private:
    Ogre::SceneManager* sceneManager = nullptr;
    Ogre::SceneNode* pageNode = nullptr;
    std::vector<Ogre::SceneNode*> instances;
};
}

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
// A page of grass: the grass loader builds one mesh per layer and page and adds its entity here. The page owns
// those entities and their meshes and destroys both when it is unloaded.
class GrassPage : public GeometryPage
{
public:
    ~GrassPage() override;
    void init(PagedGeometry* geometry, const Ogre::Vector3& centre) override;
    void addEntity(Ogre::Entity* entity, const Ogre::Vector3& position, const Ogre::Quaternion& rotation,
                   const Ogre::Vector3& scale, const Ogre::ColourValue& colour) override;
    void removeEntities() override;
    void setVisible(bool visible) override;
    std::size_t getInstanceCount() const override { return nodes.size(); }

    const Ogre::Vector3& getCentre() const { return centre; }
    const std::vector<Ogre::SceneNode*>& getNodes() const { return nodes; }

private:
    Ogre::SceneManager* sceneManager = nullptr;
    Ogre::SceneNode* pageNode = nullptr;
    Ogre::Vector3 centre = Ogre::Vector3::ZERO;
    std::vector<Ogre::SceneNode*> nodes; // one grass entity each
};
}

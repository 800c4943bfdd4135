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

    // How a shown or hidden page switches its grass nodes; without one, OGRE's node visibility. The engine gives
    // its own enabled state of game objects, so grass follows it like every other node.
    using NodeEnabler = void (*)(Ogre::SceneNode* node, bool enabled);
    static void setNodeEnabler(NodeEnabler enabler) { nodeEnabler = enabler; }

private:
    Ogre::SceneManager* sceneManager = nullptr;
    Ogre::SceneNode* pageNode = nullptr;
    Ogre::Vector3 centre = Ogre::Vector3::ZERO;
    std::vector<Ogre::SceneNode*> nodes; // one grass entity each
    static NodeEnabler nodeEnabler;
};
}

#pragma once

#include "Editor/Inspector/ObjectEditor2.h"

class Property;
namespace Ogre
{
class Entity;
}

// The panel of selected mesh entities: the object rows, then the "Entity" group with shadows, the lightmap size
// and, while every selected entity uses the same materials, one row per sub-entity (a material asset dropped on
// it becomes that sub-entity's material on every selected entity) and one nested material panel per run of equal
// neighbouring materials.
class EntityEditor : public ObjectEditor2
{
public:
    EntityEditor();
    void init(std::vector<Ogre::SceneNode*> nodes) override;
    // Gives every sub-entity material of the first entity anew from its source, then rebuilds the rows after the
    // frame.
    void updateEditor() override;

    bool hasSameMaterials() const;
    // Whether every entity has the first one's materials, runs of equal neighbours folded.
    static bool sameMaterials(const std::vector<Ogre::Entity*>& entities);
    // The rows of the first entity's materials.
    void initMaterials(Property* entityRow, const Ogre::Entity& entity);

    // The lightmap size items, texels along an edge.
    static const std::vector<std::string>& lightmapSizeItems();

private:
    void assignMaterial(size_t subEntity, TreeNode* dropped);
    void revealMaterial(size_t subEntity);
};

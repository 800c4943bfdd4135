#pragma once

#include <OgrePrerequisites.h>

// The two members the engine adds to OGRE's sub-entity, kept in its user bindings: the material it had before
// it received its instance material, and its baked lightmap. Both start empty.
class SubEntityData
{
public:
    // Empty when the sub-entity has no instance material (yet).
    static Ogre::MaterialPtr getOriginalMaterial(const Ogre::SubEntity* subEntity);
    // The same question without taking a share of the material.
    static bool hasOriginalMaterial(const Ogre::SubEntity* subEntity);
    // An empty pointer forgets the entry.
    static void setOriginalMaterial(Ogre::SubEntity* subEntity, const Ogre::MaterialPtr& material);

    // The lightmap baker and the scene loader fill it; static batching packs it into the region lightmaps.
    static Ogre::TexturePtr getLightmapTexture(const Ogre::SubEntity* subEntity);
    static void setLightmapTexture(Ogre::SubEntity* subEntity, const Ogre::TexturePtr& texture);

    // Counts every set of either member on any sub-entity, so that a reader that saw the count unchanged knows
    // that no sub-entity's members changed meanwhile without reading each one.
    static unsigned long long writes();
};

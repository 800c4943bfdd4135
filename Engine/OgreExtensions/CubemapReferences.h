#pragma once

#include "Engine/OgreExtensions/Cubemap.h"

namespace Ogre
{
class Material;
class TextureUnitState;
}

// Texture units that take their texture from a cubemap ("cubemap_ref"). A unit's reference is the cubemap's
// name in the material side table, so it follows the material's copies and goes when the material goes; the
// cubemap's link is trusted only while that material still holds the unit under the cubemap's name.
class CubemapReferences
{
public:
    // Makes the unit show the cubemap's cube texture and receive its later rebuilds; null empties the unit's
    // frames. Whatever cubemap the unit referred to before loses its link.
    static void setCubemap(Ogre::TextureUnitState* unit, const CubemapPtr& cubemap);
    // The cubemap the unit refers to, looked up in its material's group; null for none.
    static CubemapPtr getCubemap(const Ogre::TextureUnitState* unit);

    // The one cube frame the unit shows: what a reference or a rebuild gives it.
    static void showCubeTexture(Ogre::TextureUnitState* unit, const Ogre::TexturePtr& texture);
    // Whether `material` still has `unit` among its units, referring to the named cubemap.
    static bool holdsReference(const Ogre::Material* material, const Ogre::TextureUnitState* unit,
                               const Ogre::String& cubemapName);
    // Whether `material` still has `unit` among its units; the unit is compared, never dereferenced.
    static bool holdsUnit(const Ogre::Material* material, const Ogre::TextureUnitState* unit);
    // The material that owns a unit through its pass and technique; null for a loose unit.
    static Ogre::Material* materialOf(const Ogre::TextureUnitState* unit);

    // Resolves "cubemap_ref" in material scripts and unlinks cubemaps from the units of removed materials.
    static void install();
    static void uninstall();
};

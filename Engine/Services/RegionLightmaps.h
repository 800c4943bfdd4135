#pragma once

#include <OgrePrerequisites.h>
#include <OgreVector.h>

#include <cstddef>
#include <string>

class StaticBatcher;

// Where each object's lightmap goes inside the region lightmap of its geometry bucket, and the atlases
// themselves: built from the objects' lightmaps and saved as PNG files, or loaded from those files.
class RegionLightmaps
{
public:
    // The cell grid of one atlas: a square of `columns` by `columns` cells, so every cell lies inside the atlas.
    struct Layout
    {
        int atlasSize = 0;    // texels along one edge of the atlas
        int columns = 0;      // cells along each edge, ceil(sqrt(count))
        float pitch = 0.f;    // texels between the starts of two neighbouring cells; the cells fill the atlas
        float cellSize = 0.f; // texels along one edge of the lightmap inside its cell, 0.8 of the pitch
        float gutter = 0.f;   // texels kept free on each side of the lightmap inside its cell, 0.1 of the pitch
        int pixelSize = 0;    // texels along one edge of a pasted lightmap, cellSize truncated

        // The top-left corner of the lightmap in cell k, in texels; cells run row by row from the atlas's
        // top-left corner.
        Ogre::Vector2 cellOffset(size_t k) const;
    };

    // The layout for `count` objects (at least 1 is assumed) in an atlas of `atlasSize` texels.
    static Layout layout(int atlasSize, size_t count);
    // Maps a lightmap coordinate (0 to 1) of an object into its cell; half a texel in from the cell's corner.
    static Ogre::Vector2 remap(const Ogre::Vector2& uv, const Layout& layout, const Ogre::Vector2& offset);

    // "RegionLightmap_<region>_<material bucket>_<geometry bucket>", with "_Lod<n>" for levels of detail from 1.
    static std::string atlasName(uint32_t regionId, size_t materialIndex, size_t geometryIndex, size_t lod);

    // Builds the atlas of every geometry bucket, saves it as `folder` + name + ".png" and binds it to the bucket.
    // Errors of OGRE (a folder that cannot be written) pass to the caller.
    static void buildAtlases(StaticBatcher& batcher, const std::string& folder);
    // Binds each bucket's atlas file when it exists; names are relative to the assets folder.
    static void loadAtlases(StaticBatcher& batcher, const std::string& folder);
};

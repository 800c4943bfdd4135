/*
 * Packs the lightmaps of batched objects into one square atlas texture per geometry bucket and
 * gives each bucket its atlas. The batcher's GeometryBucket::build uses the cell layout to store
 * an offset in each geometry and to move its lightmap coordinates into that cell; buildAtlases
 * later pastes the texels at the stored offsets. The batcher must therefore be built first, and
 * both sides must derive the layout from the same atlas size and geometry count. Saving and
 * loading share one walk over the buckets, because an atlas is found again only through a name
 * made from the bucket's place in that walk.
 */
#include "Engine/Services/RegionLightmaps.h"

#include "Engine/Services/Engine.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Services/StaticBatcher.h"
#include "Engine/Core/ZipArchive.h"

#include <OgreDataStream.h>
#include <OgreImage.h>
#include <OgreTextureManager.h>

#include <OgreException.h>
#include <OgreMath.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <vector>

// Static, so that no other user of stb in the program can clash with these definitions.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace
{
const char* const ASSETS_GROUP = "Assets";

// Visits every geometry bucket in the order that names the atlases: region, level of detail, material bucket
// (ascending name), geometry bucket (order of creation).
void forEachBucket(StaticBatcher& batcher,
                   const std::function<void(StaticBatcher::GeometryBucket&, const std::string& atlasName)>& visit)
{
    // Both building and loading depend on this order: if it changes, atlas files saved earlier
    // bind to the wrong buckets or are not found.
    for (const auto& region : batcher.getRegions())
    {
        for (const auto& lod : region.second->getLodBuckets())
        {
            // Restarts for each level of detail, so the same material can have a different index
            // at another level; the level in the name keeps the two apart.
            size_t materialIndex = 0;
            for (const auto& material : lod->getMaterialBuckets())
            {
                size_t geometryIndex = 0;
                for (const auto& geometry : material.second->getGeometryBuckets())
                {
                    visit(*geometry,
                          RegionLightmaps::atlasName(region.first, materialIndex, geometryIndex, lod->getLod()));
                    ++geometryIndex;
                }
                ++materialIndex;
            }
        }
    }
}

// Scales a lightmap to the square size of a cell's inner area, whatever its own proportions, and
// copies it texel by texel. The offset is truncated to whole texels, so 375.47 starts at texel
// 375.
void pasteLightmap(Ogre::Image& atlas, const Ogre::TexturePtr& lightmap, int pixelSize, const Ogre::Vector2& offset)
{
    Ogre::Image image;
    lightmap->convertToImage(image);
    image.resize(static_cast<Ogre::ushort>(pixelSize), static_cast<Ogre::ushort>(pixelSize),
                 Ogre::Image::FILTER_BILINEAR);
    const size_t left = static_cast<size_t>(offset.x);
    const size_t top = static_cast<size_t>(offset.y);
    for (size_t j = 0; j < image.getHeight(); ++j)
    {
        for (size_t i = 0; i < image.getWidth(); ++i)
        {
            // Texels that would fall outside the atlas are dropped instead of written past its
            // edge.
            if (left + i < atlas.getWidth() && top + j < atlas.getHeight())
                atlas.setColourAt(image.getColourAt(i, j, 0), left + i, top + j, 0);
        }
    }
}

// Callback for stb's PNG writer, with the output string as its context; it appends, so the result
// is right even if the data comes in several pieces.
void appendBytes(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

// OGRE's PNG codec here always writes an alpha channel; the atlas files are plain RGB. The bytes are taken
// through the colour values, so that OGRE's in-memory channel order does not matter.
void savePng(const Ogre::Image& image, const std::string& path)
{
    const int width = static_cast<int>(image.getWidth());
    const int height = static_cast<int>(image.getHeight());
    std::vector<unsigned char> texels(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const Ogre::ColourValue colour = image.getColourAt(x, y, 0);
            unsigned char* texel = &texels[(static_cast<size_t>(y) * width + x) * 3];
            // Adding 0.5 before the cast rounds to the nearest byte: 0.5 gives 128.0 and so 128,
            // while 1.0 gives 255.5, which truncates to 255. The clamp keeps values outside 0 to 1
            // from overflowing the byte.
            texel[0] = static_cast<unsigned char>(Ogre::Math::Clamp(colour.r, 0.0f, 1.0f) * 255.0f + 0.5f);
            texel[1] = static_cast<unsigned char>(Ogre::Math::Clamp(colour.g, 0.0f, 1.0f) * 255.0f + 0.5f);
            texel[2] = static_cast<unsigned char>(Ogre::Math::Clamp(colour.b, 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    }
    std::string bytes;
    const bool encoded = stbi_write_png_to_func(appendBytes, &bytes, width, height, 3, texels.data(), width * 3) != 0;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (encoded)
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file that could not be opened also ends here, since its stream is already in the failed
    // state.
    if (!encoded || !file)
    {
        OGRE_EXCEPT(Ogre::Exception::ERR_CANNOT_WRITE_TO_FILE, "cannot write '" + path + "'",
                    "RegionLightmaps::buildAtlases");
    }
}

// Fetches an atlas from the assets archive, reusing the texture if it was loaded under this name
// before. Returns null when the archive yields no such entry, and the caller then leaves its
// bucket alone.
Ogre::TexturePtr loadPackedAtlas(const std::string& name)
{
    Ogre::TextureManager& textures = Ogre::TextureManager::getSingleton();
    if (Ogre::TexturePtr existing = textures.getByName(name, ASSETS_GROUP))
        return existing;
    int32_t size = 0;
    std::unique_ptr<char[]> bytes = ZipArchive::readEntry(engine.assetsArchive, name, size);
    if (!bytes)
        return Ogre::TexturePtr();
    // The stream only borrows the bytes (it does not free them on close), so the image has to be
    // decoded before `bytes` goes out of scope.
    Ogre::DataStreamPtr stream(new Ogre::MemoryDataStream(bytes.get(), static_cast<size_t>(size), false, true));
    Ogre::Image image;
    image.load(stream, FileSystemHelpers::getExtension(name));
    return textures.loadImage(name, ASSETS_GROUP, image);
}
}

Ogre::Vector2 RegionLightmaps::Layout::cellOffset(size_t k) const
{
    // With 3 columns, k = 4 gives column 1 and row 1. In an atlas of 1024 texels the pitch is
    // 341.33 and the gutter 34.13, so the offset is 375.47 on both axes. A default layout with no
    // columns puts everything in the first cell instead of dividing by zero.
    const size_t column = columns > 0 ? k % static_cast<size_t>(columns) : 0;
    const size_t row = columns > 0 ? k / static_cast<size_t>(columns) : 0;
    return Ogre::Vector2(column * pitch + gutter, row * pitch + gutter);
}

RegionLightmaps::Layout RegionLightmaps::layout(int atlasSize, size_t count)
{
    // A square grid of ceil(sqrt(n)) cells a side always holds n cells, so no row runs past the atlas's edge.
    // The grid covers the whole atlas; inside each cell a gutter of a tenth of the pitch on every side keeps
    // filtering from blending neighbouring objects.
    Layout result;
    result.atlasSize = atlasSize;
    // Five objects give ceil(2.24) = 3 columns, so 9 cells of which 4 stay empty. The minimum of 1
    // keeps the pitch division below valid for a count of zero.
    result.columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(std::max<size_t>(1, count)))));
    // Guards against a square root rounded down for a very large count; normally the loop does not
    // run.
    while (static_cast<size_t>(result.columns) * result.columns < count)
        ++result.columns;
    const double pitch = static_cast<double>(atlasSize) / result.columns;
    result.pitch = static_cast<float>(pitch);
    result.cellSize = static_cast<float>(0.8 * pitch);
    result.gutter = static_cast<float>(0.1 * pitch);
    result.pixelSize = static_cast<int>(result.cellSize);
    return result;
}

Ogre::Vector2 RegionLightmaps::remap(const Ogre::Vector2& uv, const Layout& layout, const Ogre::Vector2& offset)
{
    // The cell's scale and offset are divided by the atlas size to get coordinates from 0 to 1.
    // For the cell at 375.47 in a 1024 atlas with a cell size of 273.07, u = 0 maps to 0.367 and u
    // = 1 to 0.634.
    const float size = static_cast<float>(layout.atlasSize);
    return Ogre::Vector2(uv.x * (layout.cellSize / size) + (offset.x + 0.5f) / size,
                         uv.y * (layout.cellSize / size) + (offset.y + 0.5f) / size);
}

std::string RegionLightmaps::atlasName(uint32_t regionId, size_t materialIndex, size_t geometryIndex, size_t lod)
{
    // Region 7, material 0, geometry 1 at level 2 gives "RegionLightmap_7_0_1_Lod2"; level 0 gets
    // no suffix.
    std::string name = "RegionLightmap_" + std::to_string(regionId) + "_" + std::to_string(materialIndex) + "_" +
                       std::to_string(geometryIndex);
    if (lod > 0)
        name += "_Lod" + std::to_string(lod);
    return name;
}

void RegionLightmaps::buildAtlases(StaticBatcher& batcher, const std::string& folder)
{
    const int size = batcher.getRegionLightmapSize();
    Ogre::TextureManager& textures = Ogre::TextureManager::getSingleton();
    forEachBucket(batcher,
                  [&](StaticBatcher::GeometryBucket& bucket, const std::string& name)
                  {
                      // OGRE refuses to create a second texture of the same name in a group, so
                      // the one from an earlier build has to go first.
                      if (textures.getByName(name, ASSETS_GROUP))
                          textures.remove(name, ASSETS_GROUP);
                      Ogre::TexturePtr atlas = textures.createManual(name, ASSETS_GROUP, Ogre::TEX_TYPE_2D, size, size,
                                                                     1, Ogre::MIP_DEFAULT, Ogre::PF_R8G8B8);
                      // Black rather than whatever the new texture holds, so that unused cells stay dark and files
                      // repeatable.
                      Ogre::Image image(Ogre::PF_R8G8B8, size, size);
                      image.setTo(Ogre::ColourValue::Black);

                      const std::vector<StaticBatcher::QueuedGeometry*> geometries = bucket.getQueuedGeometries();
                      const Layout cells = layout(size, geometries.size());
                      for (const StaticBatcher::QueuedGeometry* geometry : geometries)
                      {
                          // A geometry without a lightmap still owns its cell, which stays black;
                          // skipping the cell would not match the coordinates already written into
                          // the vertices.
                          if (geometry->lightmapTexture)
                              pasteLightmap(image, geometry->lightmapTexture, cells.pixelSize,
                                            geometry->lightmapOffset);
                      }
                      atlas->loadImage(image);
                      savePng(image, folder + name + ".png");
                      // Bound last, so a bucket whose file could not be written keeps the texture
                      // it had before the exception.
                      bucket.mLightmapTexture = atlas;
                  });
}

void RegionLightmaps::loadAtlases(StaticBatcher& batcher, const std::string& folder)
{
    // Resource names and archive entries are relative to the assets folder, while the caller
    // passes a folder that may include it.
    const std::string relativeFolder = FileSystemHelpers::removeSubstring(folder, engine.assetsPath);
    forEachBucket(batcher,
                  [&](StaticBatcher::GeometryBucket& bucket, const std::string& atlasName)
                  {
                      const std::string name = relativeFolder + atlasName + ".png";
                      // In packed mode the disk is not consulted, even when the archive has no
                      // such atlas.
                      if (!engine.useUnpackedResources)
                      {
                          if (Ogre::TexturePtr texture = loadPackedAtlas(name))
                              bucket.mLightmapTexture = texture;
                          return;
                      }
                      // Loading a file that does not exist would throw; a bucket without an atlas
                      // file is accepted and simply keeps its current texture.
                      if (!FileSystemHelpers::fileExists(engine.assetsPath + name))
                          return;
                      bucket.mLightmapTexture = Ogre::TextureManager::getSingleton().load(
                          name, ASSETS_GROUP, Ogre::TEX_TYPE_2D, Ogre::MIP_DEFAULT, 1.0f, Ogre::PF_UNKNOWN, false);
                  });
}

/*
 * Checks how the lightmaps of one batched bucket are packed into a shared atlas, first as plain
 * arithmetic and then through the engine. The layout tests need no scene: they pin the grid, the
 * gutters, the half texel inset and the atlas names. The fixture tests add coloured quads, run the
 * batcher and compare files, textures and merged vertex coordinates with that same layout. In
 * updateRegionLightmaps the first flag chooses between baking the atlases and loading existing
 * files, and the second removes the merged entities. Instance materials appear only after
 * updateMaterials, so the material checks call it first.
 */
#include "Engine/Services/RegionLightmaps.h"
#include "Engine/Services/StaticBatcher.h"
#include "Engine/OgreExtensions/SubEntityData.h"
#include "LightmapTestScene.h"

#include <OgreDataStream.h>
#include <OgrePass.h>
#include <OgreSubEntity.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>

#include <boost/filesystem.hpp>

#include <cmath>
#include <cstring>

TEST(RegionLightmapLayout, cellsFormASquareGridOverTheWholeAtlasWithAGutterInsideEachCell)
{
    // The column count is the smallest whole number whose square holds the count: 5 objects need 3
    // columns, 10 need 4. The pitch is the atlas size over the columns, the cell takes 0.8 of it
    // and a gutter of a tenth lies on each side. pixelSize drops the fraction, so 1024 / 3 =
    // 341.333 gives a cell of 273.067 and 273 texels.
    const struct
    {
        size_t count;
        int columns;
        float pitch;
        float cellSize;
        int pixelSize;
    } cases[] = {
        {1, 1, 1024.0f, 819.2f, 819},    {2, 2, 512.0f, 409.6f, 409},     {4, 2, 512.0f, 409.6f, 409},
        {5, 3, 341.333f, 273.067f, 273}, {9, 3, 341.333f, 273.067f, 273}, {10, 4, 256.0f, 204.8f, 204},
        {17, 5, 204.8f, 163.84f, 163},
    };
    for (const auto& c : cases)
    {
        const RegionLightmaps::Layout layout = RegionLightmaps::layout(1024, c.count);
        EXPECT_EQ(layout.columns, c.columns) << c.count;
        EXPECT_NEAR(layout.pitch, c.pitch, 0.001f) << c.count;
        EXPECT_NEAR(layout.cellSize, c.cellSize, 0.001f) << c.count;
        EXPECT_NEAR(layout.gutter, c.pitch / 10, 0.001f) << c.count;
        EXPECT_EQ(layout.pixelSize, c.pixelSize) << c.count;
    }
    // An offset is column or row times pitch, plus one gutter, with cells numbered along x first.
    // With four cells the pitch is 512 and the gutter 51.2, so cell 1 starts at x = 563.2. Cell 4
    // of five sits at column 1, row 1 of a 3 by 3 grid: 341.333 + 34.133 = 375.467.
    EXPECT_EQ(RegionLightmaps::layout(1024, 1).cellOffset(0), Ogre::Vector2(102.4f, 102.4f));
    const RegionLightmaps::Layout four = RegionLightmaps::layout(1024, 4);
    EXPECT_EQ(four.cellOffset(0), Ogre::Vector2(51.2f, 51.2f));
    EXPECT_EQ(four.cellOffset(1), Ogre::Vector2(563.2f, 51.2f));
    EXPECT_EQ(four.cellOffset(3), Ogre::Vector2(563.2f, 563.2f));
    EXPECT_EQ(RegionLightmaps::layout(1024, 5).cellOffset(4), Ogre::Vector2(375.46667f, 375.46667f));

    for (int size : {64, 512, 1024, 2048})
    {
        for (size_t count = 1; count <= 300; ++count)
        {
            const RegionLightmaps::Layout layout = RegionLightmaps::layout(size, count);
            EXPECT_NEAR(layout.pitch * layout.columns, size, 0.01f) << "the cells fill the atlas";
            // A single cell has no neighbour to measure against. From two cells on, cells 0 and 1
            // share a row, and the space between them is the pitch minus the truncated pixelSize,
            // so truncation can only widen it.
            if (count > 1)
            {
                const float between = layout.cellOffset(1).x - (layout.cellOffset(0).x + layout.pixelSize);
                ASSERT_GE(between, 2 * layout.gutter - 0.001f) << "neighbours keep two gutters apart";
            }
            // The last cell is the one nearest the far edges. Its offset is cut to whole texels
            // here, and start plus pixelSize must not pass the atlas size, or copying the lightmap
            // would run outside the image.
            const Ogre::Vector2 last = layout.cellOffset(count - 1);
            ASSERT_LE(static_cast<int>(last.x) + layout.pixelSize, size) << count << " in " << size;
            ASSERT_LE(static_cast<int>(last.y) + layout.pixelSize, size) << count << " in " << size;
            // The half texel by which coordinates move in stays inside a gutter of at least half a texel.
            if (layout.gutter < 0.5f)
                continue;
            // In the last column the corner lands at size - gutter + 0.5 texels, which is why the
            // check needs a gutter of 0.5 or more. A 64 texel atlas has a gutter of 6.4 / columns,
            // so from 13 columns (145 objects) on it is skipped.
            const Ogre::Vector2 corner = RegionLightmaps::remap(Ogre::Vector2(1, 1), layout, last);
            ASSERT_LE(corner.x, 1.0f) << count << " in " << size;
            ASSERT_LE(corner.y, 1.0f) << count << " in " << size;
        }
    }
}

// Pins the formula (uv * cellSize + offset + 0.5) / atlas size. For one cell in 1024 texels, uv 0
// gives (102.4 + 0.5) / 1024 and uv 1 adds 819.2 / 1024 = 0.8. In cell 1 of four, u = 0.5 adds
// half of 409.6 / 1024 = 0.4 to 563.7 / 1024.
TEST(RegionLightmapLayout, coordinatesAreScaledIntoTheCellHalfATexelIn)
{
    const RegionLightmaps::Layout one = RegionLightmaps::layout(1024, 1);
    const Ogre::Vector2 first = RegionLightmaps::remap(Ogre::Vector2(0, 0), one, one.cellOffset(0));
    EXPECT_NEAR(first.x, 102.9f / 1024, 1e-6f);
    const Ogre::Vector2 corner = RegionLightmaps::remap(Ogre::Vector2(1, 1), one, one.cellOffset(0));
    EXPECT_NEAR(corner.x, 0.8f + 102.9f / 1024, 1e-6f);
    const RegionLightmaps::Layout four = RegionLightmaps::layout(1024, 4);
    const Ogre::Vector2 second = RegionLightmaps::remap(Ogre::Vector2(0.5f, 0), four, four.cellOffset(1));
    EXPECT_NEAR(second.x, 0.5f * 0.4f + 563.7f / 1024, 1e-6f);
    EXPECT_NEAR(second.y, 51.7f / 1024, 1e-6f);
}

// Level 0 gets no suffix, while higher levels append _Lod and their number. The names serve both
// as texture names and as file names, so a change here would make atlases already on disk
// unfindable.
TEST(RegionLightmapLayout, atlasNamesHoldRegionBucketsAndLevelsOfDetailFromOne)
{
    EXPECT_EQ(RegionLightmaps::atlasName(537395712u, 0, 1, 0), "RegionLightmap_537395712_0_1");
    EXPECT_EQ(RegionLightmaps::atlasName(537395712u, 2, 0, 1), "RegionLightmap_537395712_2_0_Lod1");
}

namespace
{
// Builds scenes whose quads all fall into region 537395712, the one covering 0 to 1000 on each
// axis, and reads back what the batcher made of them.
class RegionLightmapsTest : public LightmapTestScene
{
protected:
    // `count` lightmapped, batched quads side by side in the origin region, the k-th with a lightmap of colour k.
    void addQuads(size_t count)
    {
        // The count is part of the mesh and object names, so calls with different counts in one
        // test do not collide. At 20 units apart, even the 17th quad starts at x = 320, well
        // inside the region.
        const Ogre::MeshPtr quad = quadMesh("quad" + std::to_string(count) + ".mesh", {"Wood"});
        for (size_t k = 0; k < count; ++k)
        {
            const std::string name = "Quad_" + std::to_string(count) + "_" + std::to_string(k);
            GameObject* object = addObject(name, quad, Ogre::Vector3(20.0f * k, 0, 0));
            object->batchingStatic = true;
            object->lightmapStatic = true;
            SubEntityData::setLightmapTexture(entityOf(object)->getSubEntity(0), solidTexture(name + "_lm", colour(k)));
        }
    }

    // Red steps with k, green with k / 3 and blue with the parity of k, so the combination repeats
    // only after 18 quads. For 17 quads each colour is therefore unique, and a lightmap copied
    // into the wrong cell shows up. k = 0 is pure blue, k = 5 is (1, 0.5, 0.5).
    static Ogre::ColourValue colour(size_t k)
    {
        return Ogre::ColourValue((k % 3) / 2.0f, ((k / 3) % 3) / 2.0f, 1.0f - (k % 2) * 0.5f);
    }

    // Level 0, first geometry bucket of the Wood material. The batcher owns it, so call this again
    // after a rebuild instead of keeping the reference.
    static StaticBatcher::GeometryBucket& bucket()
    {
        const auto& materials =
            engine.staticGeometry->getRegions().at(537395712u)->getLodBuckets()[0]->getMaterialBuckets();
        return *materials.at("Wood")->getGeometryBuckets().at(0);
    }

    // Reads texture coordinate set 1 from the merged vertices, which must have that set, since the
    // element is used without a check. Vertices are interleaved: vertex v starts at v times the
    // vertex size, and the element's offset is added to that.
    static std::vector<Ogre::Vector2> lightmapCoordinates(const Ogre::VertexData* data)
    {
        const Ogre::VertexElement* element =
            data->vertexDeclaration->findElementBySemantic(Ogre::VES_TEXTURE_COORDINATES, 1);
        const auto& buffer = data->vertexBufferBinding->getBuffer(element->getSource());
        std::vector<unsigned char> bytes(buffer->getSizeInBytes());
        buffer->readData(0, bytes.size(), bytes.data());
        std::vector<Ogre::Vector2> values;
        for (size_t v = 0; v < data->vertexCount; ++v)
        {
            float uv[2];
            std::memcpy(uv, &bytes[v * buffer->getVertexSize() + element->getOffset()], sizeof(uv));
            values.emplace_back(uv[0], uv[1]);
        }
        return values;
    }

    std::string folder() const { return project.path() + "Assets/Scene/Lightmaps/"; }
};

// PNG stores its numbers with the highest byte first. Going through uint8_t keeps bytes of 0x80
// and above from being sign extended where char is signed. The caller must make sure that at + 3
// is inside the string.
uint32_t bigEndian(const std::string& bytes, size_t at)
{
    return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
           (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
}
}

TEST_F(RegionLightmapsTest, aBakedRegionAtTheOriginWritesItsAtlasAndLoadsItBack)
{
    boost::filesystem::create_directories(folder());
    addQuads(1);
    // Without a lightmap an object's cell stays black, but the atlas is made all the same.
    material("Stone")->clone("Zinc");
    // Material buckets are numbered in name order. Zinc sorts after Wood, so Wood stays bucket 0
    // and the unlit object gets atlas 1_0.
    GameObject* unlit = addObject("Unlit", quadMesh("unlit.mesh", {"Zinc"}), {0, 0, 100});
    unlit->batchingStatic = true;
    // The entities are kept here because the second bake below merges them again.
    engine.updateRegionLightmaps(folder(), true, false);

    const std::string path = folder() + "RegionLightmap_537395712_0_0.png";
    const std::string png = readWholeFile(path);
    // The 8 byte signature and the 25 byte IHDR chunk make 33 bytes, which covers each header
    // index read below.
    ASSERT_GT(png.size(), 33u) << path;
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(bigEndian(png, 16), 1024u);
    EXPECT_EQ(bigEndian(png, 20), 1024u);
    EXPECT_EQ(png[24], 8) << "bits per channel";
    EXPECT_EQ(png[25], 2) << "RGB without alpha";
    EXPECT_TRUE(boost::filesystem::exists(folder() + "RegionLightmap_537395712_1_0.png")) << "the unlit Zinc bucket";

    Ogre::Image saved;
    std::ifstream file(path, std::ios::binary);
    // The false keeps the stream from deleting the ifstream, which lives on the stack.
    Ogre::DataStreamPtr stream(new Ogre::FileStreamDataStream(&file, false));
    saved.load(stream, "png");
    const Ogre::ColourValue inside = saved.getColourAt(400, 400, 0);
    EXPECT_NEAR(inside.r, colour(0).r, 0.01f);
    EXPECT_NEAR(inside.g, colour(0).g, 0.01f);
    EXPECT_NEAR(inside.b, colour(0).b, 0.01f);
    // The one lightmap is 819 texels wide and starts 102 texels in, inside its gutter.
    EXPECT_EQ(saved.getColourAt(101, 101, 0), Ogre::ColourValue::Black);
    EXPECT_EQ(saved.getColourAt(102, 102, 0).b, 1.0f);
    // 102 + 819 - 1 = 920 is the last texel of the lightmap, so 921 is already gutter.
    EXPECT_EQ(saved.getColourAt(920, 920, 0).b, 1.0f);
    EXPECT_EQ(saved.getColourAt(921, 921, 0), Ogre::ColourValue::Black);

    StaticBatcher::GeometryBucket& baked = bucket();
    ASSERT_TRUE(baked.mLightmapTexture);
    EXPECT_EQ(baked.mLightmapTexture->getName(), "RegionLightmap_537395712_0_0");
    EXPECT_EQ(baked.mLightmapTexture->getFormat(), Ogre::PF_R8G8B8);
    engine.updateMaterials();
    Ogre::Pass* pass = baked.mInstanceMaterial->getTechnique(0)->getPass(0);
    ASSERT_TRUE(pass->getTextureUnitState("Lightmap"));
    EXPECT_EQ(pass->getTextureUnitState("Lightmap")->_getTexturePtr(), baked.mLightmapTexture);
    const std::vector<Ogre::Vector2> uvs = lightmapCoordinates(baked.getVertexData());
    EXPECT_NEAR(uvs[2].x, 0.8f + 102.9f / 1024, 1e-6f);

    // A second bake, after the original materials are back as the lighting window does it, replaces the atlas.
    const Ogre::TexturePtr first = baked.mLightmapTexture;
    engine.restoreOriginalMaterials();
    engine.updateRegionLightmaps(folder(), true, false);
    EXPECT_NE(bucket().mLightmapTexture, first);
    EXPECT_EQ(Ogre::TextureManager::getSingleton().getByName("RegionLightmap_537395712_0_0", "Assets"),
              bucket().mLightmapTexture);

    // The runtime finds the files when it starts, as the recursive assets location lists them.
    engine.staticGeometry->reset();
    Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
    // OGRE lists a location's files when it is added, so the location is added again to pick up
    // the atlas just written. With the recursive listing the texture's name is its path below
    // Assets.
    groups.removeResourceLocation(project.path() + "Assets", "Assets");
    groups.addResourceLocation(project.path() + "Assets", "FileSystem", "Assets", true);
    engine.updateRegionLightmaps(folder(), false, true);
    ASSERT_TRUE(bucket().mLightmapTexture);
    EXPECT_EQ(bucket().mLightmapTexture->getName(), "Scene/Lightmaps/RegionLightmap_537395712_0_0.png");
    EXPECT_EQ(bucket().mLightmapTexture->getWidth(), 1024u);
    EXPECT_EQ(engine.sceneManager->getSceneNode("Unlit")->numAttachedObjects(), 0u);
}

TEST_F(RegionLightmapsTest, aMissingAtlasFileLeavesTheBucketWithoutLightmap)
{
    addQuads(1);
    engine.updateRegionLightmaps(folder(), false, false);
    EXPECT_FALSE(bucket().mLightmapTexture);
    engine.updateMaterials();
    EXPECT_FALSE(bucket().mInstanceMaterial->getTechnique(0)->getPass(0)->getTextureUnitState("Lightmap"));
}

TEST_F(RegionLightmapsTest, everyObjectOfAFullBucketKeepsItsWholeCellInsideTheAtlas)
{
    boost::filesystem::create_directories(folder());
    // At 512 texels, 5 and 17 objects each go one past a full square (4 and 16) and force an extra
    // column: pixelSize is 136 with three columns and 81 with five.
    engine.regionLightmapSize = 512;
    for (size_t count : {5u, 17u})
    {
        addQuads(count);
        engine.updateRegionLightmaps(folder(), true, false);
        StaticBatcher::GeometryBucket& full = bucket();
        ASSERT_EQ(full.getQueuedGeometries().size(), count);
        ASSERT_EQ(full.mLightmapTexture->getWidth(), 512u);

        for (const Ogre::Vector2& uv : lightmapCoordinates(full.getVertexData()))
        {
            EXPECT_GT(uv.x, 0.0f) << count;
            EXPECT_LT(uv.x, 1.0f) << count;
            EXPECT_GT(uv.y, 0.0f) << count;
            EXPECT_LT(uv.y, 1.0f) << count;
        }
        Ogre::Image atlas;
        full.mLightmapTexture->convertToImage(atlas);
        const RegionLightmaps::Layout layout = RegionLightmaps::layout(512, count);
        for (size_t k = 0; k < count; ++k)
        {
            // Queue position k is also the cell number. The texel checked is the cell's last one:
            // for cell 4 of five the offset 187.73 is cut to 187, and 187 + 136 - 1 = 322. A cell
            // that was cut short or overwritten by a neighbour would differ there.
            const Ogre::Vector2 offset = full.getQueuedGeometries()[k]->lightmapOffset;
            EXPECT_EQ(offset, layout.cellOffset(k));
            const size_t corner = static_cast<size_t>(offset.x) + layout.pixelSize - 1;
            const size_t row = static_cast<size_t>(offset.y) + layout.pixelSize - 1;
            const Ogre::ColourValue texel = atlas.getColourAt(corner, row, 0);
            Ogre::Image own;
            full.getQueuedGeometries()[k]->lightmapTexture->convertToImage(own);
            const Ogre::ColourValue expected = own.getColourAt(0, 0, 0);
            EXPECT_NEAR(texel.r, expected.r, 0.01f) << count << " objects, cell " << k;
            EXPECT_NEAR(texel.g, expected.g, 0.01f) << count << " objects, cell " << k;
            EXPECT_NEAR(texel.b, expected.b, 0.01f) << count << " objects, cell " << k;
        }
        // The quads go before the next round, otherwise its bucket would hold them too and the
        // count of queued geometries would be off.
        for (size_t k = 0; k < count; ++k)
            engine.destroySceneNode(
                engine.sceneManager->getSceneNode("Quad_" + std::to_string(count) + "_" + std::to_string(k)));
    }
}

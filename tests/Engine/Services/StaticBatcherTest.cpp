/*
 * Checks which scene objects the static batcher merges, how it splits them into regions, levels of
 * detail, material buckets and geometry buckets, and what it leaves in the scene. The tests mark
 * objects as batchingStatic, start the build through updateRegionLightmaps and then walk that tree
 * down to a geometry bucket to read its vertices, indexes and material. updateMaterials has to run
 * before instance materials can be inspected or drawn. The last test renders the merged geometry
 * to a small texture and reads a pixel back.
 */
#include "Engine/Services/StaticBatcher.h"
#include "Engine/OgreExtensions/SubEntityData.h"
#include "LightmapTestScene.h"

#include <OgreCamera.h>
#include <OgreException.h>
#include <OgreHardwarePixelBuffer.h>
#include <OgreLight.h>
#include <OgreLodStrategy.h>
#include <OgreRenderTexture.h>
#include <OgreSubEntity.h>
#include <OgreSubMesh.h>
#include <OgreTechnique.h>
#include <OgreViewport.h>

#include <cstring>

namespace
{
// Adds read access to the batcher's result on top of the shared lightmap scene.
class StaticBatcherTest : public LightmapTestScene
{
protected:
    // Returns null unless there is exactly one region with one material bucket and one geometry
    // bucket at level 0, so a test also learns that nothing was split. The pointer is not owning:
    // the bucket belongs to the batcher and is not to be used after a reset.
    static StaticBatcher::GeometryBucket* onlyBucket()
    {
        const auto& regions = engine.staticGeometry->getRegions();
        if (regions.size() != 1)
            return nullptr;
        const auto& materials = regions.begin()->second->getLodBuckets().at(0)->getMaterialBuckets();
        if (materials.size() != 1 || materials.begin()->second->getGeometryBuckets().size() != 1)
            return nullptr;
        return materials.begin()->second->getGeometryBuckets()[0].get();
    }

    // Every vertex's element of the given semantic and index, as floats.
    static std::vector<std::vector<float>> elements(const Ogre::VertexData* data, Ogre::VertexElementSemantic semantic,
                                                    unsigned short index, size_t count)
    {
        const Ogre::VertexElement* element = data->vertexDeclaration->findElementBySemantic(semantic, index);
        const auto& buffer = data->vertexBufferBinding->getBuffer(element->getSource());
        std::vector<unsigned char> bytes(buffer->getSizeInBytes());
        buffer->readData(0, bytes.size(), bytes.data());
        std::vector<std::vector<float>> values;
        for (size_t v = 0; v < data->vertexCount; ++v)
        {
            std::vector<float> value(count);
            // Four bytes per float. count must not exceed the components the element really has,
            // or the copy takes in bytes of the next element or vertex.
            std::memcpy(value.data(), &bytes[v * buffer->getVertexSize() + element->getOffset()], count * 4);
            values.push_back(value);
        }
        return values;
    }
};
}

// Each axis gives an index of 512 + floor(coordinate / 1000), limited to 0 to 1023, and the id is
// x + y * 1024 + z * 1048576. The origin is thus 512 * 1049601 = 537395712. -0.1 rounds down to x
// index 511, 2500 adds two to y, and the huge values stop at 0 and 1023. A region's centre lies
// 500 above its lower corner on each axis.
TEST(StaticBatcherRegions, regionIdentifiersPackTheGridIndexesAroundTheOrigin)
{
    const struct
    {
        Ogre::Vector3 point;
        uint32_t id;
    } cases[] = {
        {{0, 0, 0}, 537395712u},
        {{999, 999.9f, 0.5f}, 537395712u},
        {{-0.1f, 0, 0}, 537395711u},
        {{1000, 0, 0}, 537395713u},
        {{0, 2500, 0}, 537395712u + 2 * 1024},
        {{0, 0, -1000}, 537395712u - 1048576},
        {{-1e30f, 1e30f, 0}, 0u + 1023 * 1024 + 512 * 1048576},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StaticBatcher::regionIdAt(c.point), c.id) << c.point;
    EXPECT_EQ(StaticBatcher::regionCentre(537395712u), Ogre::Vector3(500, 500, 500));
    EXPECT_EQ(StaticBatcher::regionCentre(537395711u), Ogre::Vector3(-500, 500, 500));
}

TEST_F(StaticBatcherTest, onlyActiveBatchingStaticNodesWhoseFirstObjectIsAnEntityAreMerged)
{
    const Ogre::MeshPtr quad = quadMesh("quad.mesh", {"Wood"});
    GameObject* batched = addObject("Batched", quad, {100, 0, 0});
    batched->batchingStatic = true;
    GameObject* inactive = addObject("Inactive", quad, {200, 0, 0});
    inactive->batchingStatic = true;
    inactive->active = false;
    addObject("NotStatic", quad, {300, 0, 0});
    // Both nodes carry the batching flag but have a light as their first attached object. The
    // second also holds an entity, which shows that only the first object is looked at and that
    // the node is left alone.
    for (const char* name : {"LightFirst", "EntitySecond"})
    {
        Ogre::SceneNode* node = engine.sceneManager->getRootSceneNode()->createChildSceneNode(name);
        node->attachObject(engine.sceneManager->createLight(std::string(name) + "_light"));
        if (std::string(name) == "EntitySecond")
            node->attachObject(engine.sceneManager->createEntity("second_entity", quad));
        asGameObject(node)->batchingStatic = true;
    }
    GameObject* child = addObject("Child", quad);
    // The child moves below Batched, so its world position becomes (100, 0, 20) and the merge has
    // to use the derived transform instead of the local one.
    static_cast<Ogre::SceneNode*>(child->getParent())->removeChild(child);
    static_cast<Ogre::SceneNode*>(engine.sceneManager->getSceneNode("Batched"))->addChild(child);
    child->setPosition(0, 0, 20);
    child->setScale(2, 2, 2);
    child->batchingStatic = true;

    engine.updateRegionLightmaps(project.path() + "Assets/Lightmaps/", false, true);
    // One entry per merged entity, Batched and Child, although both use the same submesh.
    ASSERT_EQ(engine.staticGeometry->getQueuedSubMeshes().size(), 2u);
    StaticBatcher::GeometryBucket* bucket = onlyBucket();
    ASSERT_TRUE(bucket);
    EXPECT_EQ(bucket->getQueuedGeometries().size(), 2u);
    EXPECT_EQ(bucket->mOriginalMaterial, material("Wood"));
    EXPECT_FALSE(bucket->mInstanceMaterial) << "instance materials come with the next update";
    EXPECT_FALSE(bucket->mLightmapTexture) << "no atlas files to load";

    // Positions are relative to the region's centre (500, 500, 500), the child's in its derived transform.
    const auto positions = elements(bucket->getVertexData(), Ogre::VES_POSITION, 0, 3);
    ASSERT_EQ(positions.size(), 8u);
    EXPECT_EQ(positions[0], (std::vector<float>{100 - 500, -500, -500}));
    // The bucket holds the four vertices of Batched first and then the child's, so index 6 is the
    // child's third corner: x = 100 + 10 * 2 and z = 20 + 10 * 2, each less 500.
    EXPECT_EQ(positions[6], (std::vector<float>{120 - 500, -500, 40 - 500}))
        << "(10, 0, 10) scaled by 2, at (100, 0, 20)";

    EXPECT_EQ(engine.sceneManager->getSceneNode("Batched")->numAttachedObjects(), 0u) << "the entity is destroyed";
    EXPECT_EQ(engine.sceneManager->getSceneNode("Inactive")->numAttachedObjects(), 1u);
    EXPECT_EQ(engine.sceneManager->getSceneNode("EntitySecond")->numAttachedObjects(), 2u);
    EXPECT_FALSE(engine.sceneManager->hasEntity("Batched_entity"));

    engine.updateMaterials();
    ASSERT_TRUE(bucket->mInstanceMaterial);
    // The name joins the original material, the region id, the material bucket's number and the
    // geometry bucket's number.
    EXPECT_EQ(bucket->mInstanceMaterial->getName(), "Wood_StaticGeometry_Instance_537395712_0_0");
    EXPECT_EQ(bucket->mInstanceMaterial->getNumTechniques(), 1u);
    EXPECT_EQ(bucket->getMaterial(), bucket->mInstanceMaterial);
    EXPECT_FALSE(bucket->mInstanceMaterial->getTechnique(0)->getPass(0)->getTextureUnitState("Lightmap"));

    engine.staticGeometry->reset();
    EXPECT_TRUE(engine.staticGeometry->getRegions().empty());
    EXPECT_FALSE(engine.sceneManager->hasSceneNode("StaticGeometry:537395712"));
    EXPECT_TRUE(engine.sceneManager->hasSceneNode("Batched")) << "batched nodes stay";
}

TEST_F(StaticBatcherTest, materialBucketsFollowMaterialNamesAndGeometryBucketsTheVertexFormat)
{
    const Ogre::MeshPtr mixed = quadMesh("mixed.mesh", {"Wood", "Stone"});
    addObject("Mixed", mixed)->batchingStatic = true;
    // x = 1500 falls into the next region along x, whose id is one higher.
    addObject("Far", quadMesh("far.mesh", {"Stone"}), {1500, 0, 0})->batchingStatic = true;
    engine.updateRegionLightmaps(project.path() + "Assets/Lightmaps/", false, false);
    engine.updateMaterials();

    const auto& regions = engine.staticGeometry->getRegions();
    ASSERT_EQ(regions.size(), 2u);
    std::vector<std::string> names;
    for (const auto& region : regions)
    {
        for (const auto& bucket : region.second->getLodBuckets()[0]->getMaterialBuckets())
            names.push_back(bucket.second->getGeometryBuckets()[0]->mInstanceMaterial->getName());
    }
    // Buckets are numbered by material name within a region, so Stone is 0 and Wood 1 although the
    // mesh lists Wood first. Numbering starts again at 0 in the next region.
    const std::vector<std::string> expected = {"Stone_StaticGeometry_Instance_537395712_0_0",
                                               "Wood_StaticGeometry_Instance_537395712_1_0",
                                               "Stone_StaticGeometry_Instance_537395713_0_0"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(engine.sceneManager->getSceneNode("Mixed")->numAttachedObjects(), 1u) << "entities kept";
}

TEST_F(StaticBatcherTest, levelsOfDetailGetBucketsWithTheLevelInTheirNames)
{
    Ogre::MeshPtr mesh = quadMesh("lod.mesh", {"Wood"});
    Ogre::SubMesh* subMesh = mesh->getSubMesh(0);
    // The second level draws one of the two triangles.
    Ogre::IndexData* half = subMesh->indexData->clone(true);
    half->indexCount = 3;
    // The level count comes first, because it sizes the lists that the usage and the face list are
    // then stored in.
    mesh->_setLodInfo(2);
    Ogre::MeshLodUsage usage;
    usage.userValue = 100;
    // The strategy compares its own transformed value, so both this and the user's distance are
    // filled in.
    usage.value = mesh->getLodStrategy()->transformUserValue(100);
    usage.edgeData = nullptr;
    mesh->_setLodUsage(1, usage);
    // The submesh takes over the index data, so nothing here deletes it.
    mesh->_setSubMeshLodFaceList(0, 1, half);
    addObject("Detailed", mesh)->batchingStatic = true;

    engine.updateRegionLightmaps(project.path() + "Assets/Lightmaps/", false, false);
    engine.updateMaterials();
    const auto& lods = engine.staticGeometry->getRegions().begin()->second->getLodBuckets();
    ASSERT_EQ(lods.size(), 2u);
    const StaticBatcher::GeometryBucket* closeBucket =
        lods[0]->getMaterialBuckets().begin()->second->getGeometryBuckets()[0].get();
    const StaticBatcher::GeometryBucket* farBucket =
        lods[1]->getMaterialBuckets().begin()->second->getGeometryBuckets()[0].get();
    EXPECT_EQ(closeBucket->getIndexData()->indexCount, 6u);
    EXPECT_EQ(farBucket->getIndexData()->indexCount, 3u);
    EXPECT_EQ(closeBucket->mInstanceMaterial->getName(), "Wood_StaticGeometry_Instance_537395712_0_0");
    // Both levels have the same region and bucket numbers, so only the suffix keeps their material
    // names apart.
    EXPECT_EQ(farBucket->mInstanceMaterial->getName(), "Wood_StaticGeometry_Instance_537395712_0_0_Lod1");
    EXPECT_NE(closeBucket->mInstanceMaterial, farBucket->mInstanceMaterial);
}

TEST_F(StaticBatcherTest, aMissingMaterialFailsTheBuildWithOgresMessage)
{
    Ogre::MaterialPtr temporary = material("Stone")->clone("Temporary");
    GameObject* object = addObject("Object", quadMesh("quad.mesh", {"Wood"}));
    // The material is assigned while it is still registered. After the removal below the entity
    // still refers to it, but the manager no longer finds it by name, and the build fails on that
    // lookup. A clone is used so that the shared Stone material stays registered.
    entityOf(object)->getSubEntity(0)->setMaterial(temporary);
    object->batchingStatic = true;
    Ogre::MaterialManager::getSingleton().remove(temporary);
    temporary.reset();
    try
    {
        engine.updateRegionLightmaps(project.path() + "Assets/Lightmaps/", false, false);
        FAIL() << "no exception";
    }
    catch (const Ogre::Exception& failure)
    {
        EXPECT_EQ(failure.getDescription(), "Material 'Temporary' not found.");
    }
}

TEST_F(StaticBatcherTest, mergedGeometryRendersWithItsInstanceMaterial)
{
    // A quad of 100 units moved by -50 on x and z has the world origin at its middle, where the
    // camera looks.
    addObject("Floor", quadMesh("floor.mesh", {"Wood"}, 100), {-50, 0, -50})->batchingStatic = true;
    // The entity is removed by the last argument, so whatever is drawn comes from the merged
    // geometry.
    engine.updateRegionLightmaps(project.path() + "Assets/Lightmaps/", false, true);

    Ogre::TexturePtr target = Ogre::TextureManager::getSingleton().createManual(
        "batched_target", "General", Ogre::TEX_TYPE_2D, 32, 32, 0, Ogre::PF_BYTE_RGBA, Ogre::TU_RENDERTARGET);
    Ogre::Camera* camera = engine.sceneManager->createCamera("batched_camera");
    Ogre::SceneNode* cameraNode = engine.sceneManager->getRootSceneNode()->createChildSceneNode("batched_camera_node");
    cameraNode->attachObject(camera);
    // The step of 1 along z keeps the view direction from being parallel to the camera's fixed yaw
    // axis, for which no sideways axis could be worked out.
    cameraNode->setPosition(0, 100, 1);
    cameraNode->lookAt(Ogre::Vector3::ZERO, Ogre::Node::TS_WORLD, Ogre::Vector3::NEGATIVE_UNIT_Z);
    camera->setNearClipDistance(1);
    Ogre::RenderTexture* renderTexture = target->getBuffer()->getRenderTarget();
    Ogre::Viewport* viewport = renderTexture->addViewport(camera);
    viewport->setBackgroundColour(Ogre::ColourValue::Black);
    viewport->setOverlaysEnabled(false);

    // Updates the materials first, since the merged geometry has no instance material until then,
    // renders one frame and reads the middle pixel of the 32 by 32 target.
    auto centre = [&]()
    {
        engine.updateMaterials();
        renderTexture->update();
        Ogre::Image image;
        target->convertToImage(image);
        return image.getColourAt(16, 16, 0);
    };
    const Ogre::ColourValue drawn = centre();
    EXPECT_GT(drawn.r, 0.9f) << "the fragment program draws red";
    EXPECT_LT(drawn.g, 0.1f);

    // The same view without batches shows the black background, which proves that the red came
    // from them.
    engine.staticGeometry->reset();
    EXPECT_LT(centre().r, 0.1f) << "nothing after the reset";
}

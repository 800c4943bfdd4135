#include "SceneToolsFixture.h"

#include "Editor/SceneTools/RayPicker.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/MainWindow.h"
#include "Editor/Shell/SceneViewRefresh.h"
#include "Engine/OgreExtensions/EntityBatches.h"
#include "Engine/Services/Engine.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreLight.h>
#include <OgreRenderTarget.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreViewport.h>

#include <cmath>
#include <functional>

namespace
{
// A lit four by four grid of one-unit cubes of one mesh and material, seen from the front and above.
class SceneViewBatchesTest : public SceneToolsTest
{
protected:
    static constexpr int SIDE = 4;

    void SetUp() override
    {
        SceneToolsTest::SetUp();
        Ogre::Light* sun = engine.sceneManager->createLight("Sun");
        sun->setType(Ogre::Light::LT_DIRECTIONAL);
        sun->setCastShadows(false);
        Ogre::SceneNode* sunNode = engine.sceneManager->getRootSceneNode()->createChildSceneNode("Sun");
        sunNode->setDirection(Ogre::Vector3(0.4f, -1.0f, -0.3f).normalisedCopy(), Ogre::Node::TS_WORLD);
        sunNode->attachObject(sun);
        for (int i = 0; i < SIDE * SIDE; ++i)
            cubes.push_back(cube("Cube" + std::to_string(i),
                                 {(float(i % SIDE) - 1.5f) * 3.0f, 0, (float(i / SIDE) - 1.5f) * 3.0f}));
        engine.updateNodeIndices();
        lookFrom({0, 14, 12}, {0, 0, 0});
        ASSERT_NE(nullptr, sceneViewBatches);
        sceneViewBatches->setStillRenders(2);
        renders(4);
    }

    // Renders the scene view anew, as a change the user makes does.
    void renders(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            SceneViewRefresh::markChanged();
            editor.turns(1);
        }
    }

    std::vector<float> picture()
    {
        int width = 0, height = 0;
        return editor.readSceneView(width, height);
    }

    // Pixels of the scene view's image that differ by more than a rounding's worth in some channel.
    size_t differingPixels(const std::vector<float>& a, const std::vector<float>& b)
    {
        const Ogre::Viewport* viewport = editorCamera->getViewport();
        const int width = int(viewport->getTarget()->getWidth());
        size_t count = 0;
        for (int y = viewport->getActualTop(); y < viewport->getActualTop() + viewport->getActualHeight(); ++y)
            for (int x = viewport->getActualLeft(); x < viewport->getActualLeft() + viewport->getActualWidth(); ++x)
            {
                const size_t at = (size_t(y) * width + x) * 4;
                for (int c = 0; c < 3; ++c)
                    if (std::fabs(a[at + c] - b[at + c]) > 0.02f)
                    {
                        ++count;
                        break;
                    }
            }
        return count;
    }

    // The same scene drawn with every entity on its own, after `drawn` was drawn by the batches.
    size_t differenceFromUnbatched(const std::vector<float>& drawn)
    {
        sceneViewBatches->setEnabled(false);
        renders(1);
        const std::vector<float> alone = picture();
        sceneViewBatches->setEnabled(true);
        return differingPixels(drawn, alone);
    }

    std::vector<Ogre::SceneNode*> cubes;
};

// A cube covers some hundreds of pixels; merged vertices may round an edge pixel differently.
const size_t EDGE_PIXELS = 40;
}

TEST_F(SceneViewBatchesTest, stillCubesOfOneMeshAndMaterialDrawInOneBatchAndLookAsDrawnOneByOne)
{
    EXPECT_EQ(size_t(SIDE * SIDE), sceneViewBatches->batchedEntities());
    EXPECT_EQ(1u, sceneViewBatches->batchDraws());
    const std::vector<float> batched = picture();
    EXPECT_LE(differenceFromUnbatched(batched), EDGE_PIXELS);
    editor.saveSceneView(screenshotFolder() + "SceneViewBatches-still.png");

    // Without the cubes the picture is another: the comparison sees them.
    for (Ogre::SceneNode* node : cubes)
        node->setVisible(false);
    renders(1);
    EXPECT_GT(differingPixels(batched, picture()), 20 * EDGE_PIXELS);
}

TEST_F(SceneViewBatchesTest, aCubeThatChangesIsDrawnAsItIsNowInTheVeryNextRenderAndRejoinsWhenStill)
{
    const struct
    {
        const char* name;
        std::function<void(Ogre::SceneNode*)> change;
        bool gone; // whether the node is no more, and rejoins nothing
    } cases[] = {
        {"moved", [](Ogre::SceneNode* node) { node->translate(1.5f, 0.5f, 1.5f); }, false},
        {"turned", [](Ogre::SceneNode* node) { node->yaw(Ogre::Degree(40)); }, false},
        {"scaled", [](Ogre::SceneNode* node) { node->scale(Ogre::Vector3(1.8f)); }, false},
        {"hidden", [](Ogre::SceneNode* node) { node->setVisible(false); }, false},
        {"given another material",
         [](Ogre::SceneNode* node)
         { static_cast<Ogre::Entity*>(node->getAttachedObject(0))->setMaterialName("BaseWhiteNoLighting"); },
         false},
        {"deleted", [](Ogre::SceneNode* node) { engine.destroySceneNode(node); }, true},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        Ogre::SceneNode* node = cubes[5 + i];
        ASSERT_EQ(size_t(SIDE * SIDE) - i, sceneViewBatches->batchedEntities()) << "every still cube is batched";
        const std::vector<float> before = picture();
        cases[i].change(node);
        renders(1);
        const std::vector<float> after = picture();
        EXPECT_EQ(size_t(SIDE * SIDE) - i - 1, sceneViewBatches->batchedEntities()) << "the cube left its batch";
        EXPECT_GT(differingPixels(before, after), EDGE_PIXELS) << "the change shows";
        EXPECT_LE(differenceFromUnbatched(after), EDGE_PIXELS) << "the batch drew the cube as it was";
        editor.saveSceneView(screenshotFolder() + "SceneViewBatches-" + std::string(cases[i].name) + ".png");

        // Standing still, a moved cube joins again; a hidden one stays out, a deleted one is gone, and the only
        // cube of its material draws alone.
        renders(4);
        const bool rejoins = std::string(cases[i].name) == "moved" || std::string(cases[i].name) == "turned" ||
                             std::string(cases[i].name) == "scaled";
        EXPECT_EQ(size_t(SIDE * SIDE) - i - (rejoins ? 0 : 1), sceneViewBatches->batchedEntities());
        EXPECT_EQ(1u, sceneViewBatches->batchDraws());
        EXPECT_LE(differenceFromUnbatched(picture()), EDGE_PIXELS);
        // The case after this one starts from every other cube batched, this one out of the way.
        if (!cases[i].gone)
            node->setVisible(false);
        renders(4);
        cubes[5 + i] = cases[i].gone ? nullptr : node;
    }
}

TEST_F(SceneViewBatchesTest, eachMeshBatchesApartAndALoneEntityOfItsMeshOrMaterialDrawsAlone)
{
    // Spheres between the cubes, of the same material.
    std::vector<Ogre::SceneNode*> spheres;
    for (int i = 0; i < SIDE; ++i)
    {
        const std::string name = "Sphere" + std::to_string(i);
        Ogre::Entity* entity = engine.sceneManager->createEntity(name, Ogre::SceneManager::PT_SPHERE);
        Ogre::SceneNode* node = engine.sceneManager->getRootSceneNode()->createChildSceneNode(name);
        node->setPosition((float(i) - 1.5f) * 3.0f, 0, 0);
        node->setScale(Ogre::Vector3(0.01f));
        node->attachObject(entity);
        spheres.push_back(node);
    }
    engine.updateNodeIndices();
    renders(4);
    EXPECT_EQ(size_t(SIDE * SIDE + SIDE), sceneViewBatches->batchedEntities());
    EXPECT_EQ(2u, sceneViewBatches->batchDraws());
    EXPECT_LE(differenceFromUnbatched(picture()), EDGE_PIXELS);

    // Any other material than OGRE's plain white becomes an instance material of the entity's own.
    static_cast<Ogre::Entity*>(cubes[0]->getAttachedObject(0))->setMaterialName("BaseWhiteNoLighting");
    for (size_t i = 1; i < spheres.size(); ++i)
        engine.destroySceneNode(spheres[i]);
    renders(4);
    EXPECT_EQ(size_t(SIDE * SIDE) - 1, sceneViewBatches->batchedEntities()) << "the lone sphere and the cube apart";
    EXPECT_EQ(1u, sceneViewBatches->batchDraws());
    EXPECT_LE(differenceFromUnbatched(picture()), EDGE_PIXELS);
}

TEST_F(SceneViewBatchesTest, aBatchedCubeIsPickedAndSelectedAsBefore)
{
    ASSERT_EQ(size_t(SIDE * SIDE), sceneViewBatches->batchedEntities());
    Ogre::SceneNode* target = cubes[6];
    const Ogre::Vector3 clip =
        editorCamera->getProjectionMatrix() * (editorCamera->getViewMatrix() * target->_getDerivedPosition());
    const Ogre::Viewport* viewport = editorCamera->getViewport();
    float distance = -1;
    const Ogre::MovableObject* picked =
        selectionManager->rayPicker->raycastFromScreen((clip.x * 0.5f + 0.5f) * viewport->getActualWidth(),
                                                       (0.5f - clip.y * 0.5f) * viewport->getActualHeight(), distance);
    ASSERT_NE(nullptr, picked);
    EXPECT_EQ(target, picked->getParentSceneNode());
    EXPECT_GT(distance, 0);
}

TEST_F(SceneViewBatchesTest, aSceneOfMirroredOrPointLitCubesDrawsThemOneByOne)
{
    cubes[0]->setScale(-0.01f, 0.01f, 0.01f);
    renders(4);
    EXPECT_EQ(size_t(SIDE * SIDE) - 1, sceneViewBatches->batchedEntities()) << "culled the other way round";
    EXPECT_LE(differenceFromUnbatched(picture()), EDGE_PIXELS);

    // A point light's per-object list of nearest lights differs from cube to cube.
    lamp("Lamp", {0, 2, 0});
    renders(1);
    EXPECT_EQ(0u, sceneViewBatches->batchedEntities());
    EXPECT_LE(differenceFromUnbatched(picture()), EDGE_PIXELS);
}

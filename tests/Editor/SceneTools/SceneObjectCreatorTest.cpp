/*
 * Drives a running editor session through the object-creating calls and checks what each one
 * leaves in the scene: order indices, names, defaults, icons, and the point a drop lands on. Each
 * test gets its own fixture, whose setup starts the editor before the scene pointer and the
 * editor's globals are read. Objects made within one test pile up in the same scene, so later
 * creations in it meet the earlier ones. Two helpers serve the tests: one flattens the node tree
 * for the order check, the other inspects an object's icon.
 */
#include "Editor/SceneTools/SceneFixtures.h"
#include "Support/Editor/EditorSession.h"

#include "Editor/SceneTools/SceneObjectCreator.h"
#include "Editor/Shell/MainWindow.h"
#include "Editor/Shell/SceneViewWindow.h"
#include "Engine/Components/AudioListener.h"
#include "Engine/OgreExtensions/EngineCamera.h"
#include "Engine/OgreExtensions/EngineLight.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scene/SceneSerializer.h"
#include "Engine/Services/Engine.h"

#include <OgreBillboardSet.h>
#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreMesh.h>
#include <OgreLight.h>
#include <OgreMeshManager.h>
#include <OgreParticleSystem.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <gtest/gtest.h>

#include <functional>

namespace
{
class SceneObjectCreatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here ends the setup, and GoogleTest then skips the test body, so no
        // test runs with a null scene.
        ASSERT_TRUE(editor.start());
        editor.turns(2);
        scene = engine.sceneManager;
    }

    EditorSession editor;
    Ogre::SceneManager* scene = nullptr;
};

// Every game object of the scene in depth-first pre-order.
void collectGameObjects(Ogre::SceneNode* node, std::vector<const GameObject*>& objects)
{
    // The node passed in is not listed itself, only what is below it. A root with A (holding B)
    // and C yields A, B, C.
    for (Ogre::Node* child : node->getChildren())
    {
        auto* childNode = static_cast<Ogre::SceneNode*>(child);
        // Skipping an editor object skips its whole subtree too, so the gizmo and icon nodes under
        // it never enter the order check.
        if (Engine::isEditorObject(childNode))
            continue;
        // Pushing before descending puts a parent ahead of its children, the order the indices are
        // compared in.
        objects.push_back(asGameObject(childNode));
        collectGameObjects(childNode, objects);
    }
}

// The result depends on the icon's existence, its material and its parent alone. The expectations
// inside report a wrong scale, queue, flag or shadow setting as failures of their own without
// changing what is returned.
bool hasIcon(Ogre::SceneNode* node, const std::string& material)
{
    const std::string name = node->getName() + "_gizmo";
    // OGRE throws when asked for a billboard set it does not have, so a missing icon is turned
    // into false first.
    if (!engine.sceneManager->hasBillboardSet(name))
        return false;
    const Ogre::BillboardSet* set = engine.sceneManager->getBillboardSet(name);
    EXPECT_EQ(Ogre::Vector3(0.015f), set->getParentSceneNode()->getScale());
    EXPECT_EQ(61, set->getRenderQueueGroup());
    EXPECT_EQ(2u, set->getQueryFlags());
    EXPECT_FALSE(set->getCastShadows());
    EXPECT_EQ(1, set->getNumBillboards());
    // The set hangs on a node of its own, which must be a direct child of the object's node. That
    // lets the icon be scaled to 0.015 while the object keeps its scale.
    return set->getMaterialName() == material && set->getParentSceneNode()->getParent() == node;
}
}

TEST_F(SceneObjectCreatorTest, everyCreationRenumbersTheScenesNodesInTreeOrder)
{
    // The mesh has to be registered before the creations below ask for it by name. Its up vector
    // is Z because it must not be parallel to the plane's normal, which is Y.
    Ogre::MeshManager::getSingleton().createPlane("CreatorTestTile.mesh", "Assets",
                                                  Ogre::Plane(Ogre::Vector3::UNIT_Y, 0.0f), 4, 4, 1, 1, true, 1, 1.0f,
                                                  1.0f, Ogre::Vector3::UNIT_Z);
    // The creations are stored as lambdas and run only in the loop, one after another, so each
    // kind is added to a scene that already holds the earlier kinds.
    const struct
    {
        const char* kind;
        std::function<Ogre::SceneNode*()> create;
    } kinds[] = {
        {"empty", [&] { return SceneObjectCreator::createEmpty(scene); }},
        {"camera", [&] { return SceneObjectCreator::createCamera(scene); }},
        {"light", [&] { return SceneObjectCreator::createLight(scene, Ogre::Light::LT_POINT); }},
        {"particle system", [&] { return SceneObjectCreator::createParticleSystem(scene); }},
        {"canvas", [&] { return SceneObjectCreator::createUICanvas(scene); }},
        {"button", [&] { return SceneObjectCreator::createUIButton(scene); }},
        {"mesh",
         [&] { return SceneObjectCreator::createMeshEntity(scene, "CreatorTestTile.mesh", Ogre::Vector3(1, 2, 3)); }},
        {"model", [&] { return SceneObjectCreator::createModel(scene, "Primitives/Cube.fbx", 30.0f); }},
    };
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.kind);
        // A node the creation comes after, so that an index left at 0 shows.
        makeEmpty(scene, engine.generateUniqueName(scene, "Before_"));
        // Numbers the node just added, so the scene is in order before the creation. The indices
        // are not refreshed again afterwards: the creation has to do that itself to pass.
        engine.updateNodeIndices();
        Ogre::SceneNode* node = kind.create();
        ASSERT_NE(nullptr, node);
        std::vector<const GameObject*> objects;
        collectGameObjects(scene->getRootSceneNode(), objects);
        // Neighbours must rise strictly, so a duplicate index fails as well as a reversed one.
        // Gaps are allowed: 1, 4, 5 passes, while 1, 4, 4 does not.
        for (size_t i = 1; i < objects.size(); ++i)
            EXPECT_LT(objects[i - 1]->childOrderIndex, objects[i]->childOrderIndex) << objects[i]->getName();
    }
    // A dropped mesh is pickable as every user's entity is.
    Ogre::SceneNode* tile = SceneObjectCreator::createMeshEntity(scene, "CreatorTestTile.mesh", Ogre::Vector3::ZERO);
    ASSERT_NE(nullptr, tile);
    EXPECT_EQ(2u, tile->getAttachedObject(0)->getQueryFlags());
    // Named by the engine's generator without a prefix of its own; the mesh came from the group OGRE found it in.
    EXPECT_EQ(0u, tile->getName().find("Object_")) << tile->getName();
    EXPECT_EQ("Assets", static_cast<Ogre::Entity*>(tile->getAttachedObject(0))->getMesh()->getGroup());
}

TEST_F(SceneObjectCreatorTest, lightsCamerasAndParticleSystemsGetTheirDefaultsAndIcons)
{
    const struct
    {
        int type;
        float kind;       // the first component of custom parameter 1
        float shadowBias; // depth units
    } lights[] = {{Ogre::Light::LT_POINT, 0.0f, 0.0004f},
                  {Ogre::Light::LT_SPOTLIGHT, 1.0f, 0.0027f},
                  {Ogre::Light::LT_DIRECTIONAL, 2.0f, 0.0f}};
    std::vector<std::string> names;
    for (const auto& entry : lights)
    {
        SCOPED_TRACE(entry.type);
        Ogre::SceneNode* node = SceneObjectCreator::createLight(scene, entry.type);
        names.push_back(node->getName());
        EXPECT_EQ(0u, node->getName().find("Light_"));
        auto* light = static_cast<EngineLight*>(node->getAttachedObject(0));
        EXPECT_EQ(entry.type, light->getType());
        EXPECT_FLOAT_EQ(70.0f, light->getAttenuationRange());
        EXPECT_FLOAT_EQ(1.0f, light->getAttenuationConstant());
        EXPECT_FLOAT_EQ(0.045f, light->getAttenuationLinear());
        EXPECT_FLOAT_EQ(0.0075f, light->getAttenuationQuadric());
        // The light's type is repeated as a float in the first component, so a spotlight carries
        // (1, 0, 0, 0). The other three must stay zero.
        EXPECT_EQ(Ogre::Vector4(entry.kind, 0.0f, 0.0f, 0.0f), light->getCustomParameter(1));
        EXPECT_FLOAT_EQ(entry.shadowBias, light->shadowBias);
        EXPECT_TRUE(hasIcon(node, "LightBillboard"));
        // In front of the editor camera, 30 units along the view's middle ray, which starts on the near plane.
        const Ogre::Vector3 expected = editorCamera->getCameraToViewportRay(0.5f, 0.5f).getPoint(30.0f);
        // The node's position is relative to its parent, so comparing it with a world point also
        // requires that no parent transform shifts the light.
        EXPECT_TRUE(node->getPosition().positionEquals(expected, 1e-3f)) << node->getPosition() << expected;
    }
    EXPECT_NE(names[0], names[1]);

    Ogre::SceneNode* particles = SceneObjectCreator::createParticleSystem(scene);
    auto* system = static_cast<Ogre::ParticleSystem*>(particles->getAttachedObject(0));
    EXPECT_EQ(10000u, system->getParticleQuota());
    EXPECT_FLOAT_EQ(1.0f, system->getDefaultWidth());
    EXPECT_TRUE(hasIcon(particles, "ParticleSystemBillboard"));
}

TEST_F(SceneObjectCreatorTest, onlyTheFirstCameraIsTheMainOneWithTheListenerAndTheSceneFileKeepsIt)
{
    Ogre::SceneNode* first = SceneObjectCreator::createCamera(scene);
    Ogre::SceneNode* second = SceneObjectCreator::createCamera(scene);
    for (Ogre::SceneNode* node : {first, second})
    {
        auto* camera = static_cast<Ogre::Camera*>(node->getAttachedObject(0));
        EXPECT_FLOAT_EQ(60.0f, camera->getFOVy().valueDegrees());
        EXPECT_FLOAT_EQ(5.0f, camera->getNearClipDistance());
        EXPECT_FLOAT_EQ(1000.0f, camera->getFarClipDistance());
        EXPECT_TRUE(hasIcon(node, "CameraBillboard"));
    }
    EXPECT_TRUE(isMainCamera(static_cast<Ogre::Camera*>(first->getAttachedObject(0))));
    EXPECT_FALSE(isMainCamera(static_cast<Ogre::Camera*>(second->getAttachedObject(0))));
    // Fatal, because the next line reads element 0 and would run past the end of an empty list.
    ASSERT_EQ(1u, asGameObject(first)->components.size());
    EXPECT_EQ("AudioListener", asGameObject(first)->components[0]->getComponentTypeName());
    EXPECT_TRUE(asGameObject(second)->components.empty());
    EXPECT_FALSE(isMainCamera(editorCamera));

    const std::string path = editor.project + "Assets/Cameras.scene";
    // Names are copied as strings before the load, and the cameras are looked up by them
    // afterwards rather than through the node pointers, which belong to the scene as it was before
    // loading.
    const std::string firstName = first->getName(), secondName = second->getName();
    SceneSerializer().SaveScene(scene, path);
    ASSERT_TRUE(SceneSerializer().LoadScene(scene, path));
    // OGRE's camera lookup throws for an unknown name, so both must be present before the flags
    // are read.
    ASSERT_TRUE(scene->hasCamera(firstName) && scene->hasCamera(secondName));
    EXPECT_TRUE(isMainCamera(scene->getCamera(firstName)));
    EXPECT_FALSE(isMainCamera(scene->getCamera(secondName)));
    // A camera made into a scene that has its main camera is a plain one.
    EXPECT_FALSE(
        isMainCamera(static_cast<Ogre::Camera*>(SceneObjectCreator::createCamera(scene)->getAttachedObject(0))));
}

TEST_F(SceneObjectCreatorTest, aDropLandsOnTheEntityUnderThePointerOrThirtyUnitsAlongItsRay)
{
    // The pointer is given in pixels of the view's image. Half the width and height is the same
    // spot as (0.5, 0.5) in the viewport ray below, which makes the two comparable.
    const float width = sceneViewWindow->getImageWidth(), height = sceneViewWindow->getImageHeight();
    const float x = width * 0.5f, y = height * 0.5f;
    const Ogre::Ray ray = editorCamera->getCameraToViewportRay(0.5f, 0.5f);
    // Nothing there.
    EXPECT_TRUE(
        SceneObjectCreator::getPointUnderMouse(scene, x, y, width, height).positionEquals(ray.getPoint(30.0f), 1e-3f));
    // A cube 2 units across whose centre lies 10 units along the ray: its near face at 9.
    Ogre::SceneNode* box = makeBox(scene, "Target");
    box->setPosition(ray.getPoint(10.0f));
    // Turned like the camera, the cube shows the ray a face square on. Its half size is 1, so the
    // hit comes at 10 - 1 = 9; at another angle the distance would differ.
    box->setOrientation(editorCamera->getDerivedOrientation());
    box->setScale(2.0f, 2.0f, 2.0f);
    // Brings the node's world transform and bounds up to date without drawing a frame. Otherwise
    // the pick could still test the cube where it was made.
    box->_update(true, false);
    const Ogre::Vector3 hit = SceneObjectCreator::getPointUnderMouse(scene, x, y, width, height);
    // The length is measured from the ray's origin on the near plane, not from the camera's
    // position.
    EXPECT_NEAR(9.0f, (hit - ray.getOrigin()).length(), 0.05f) << hit;

    // A model dropped in empty space (the box moved away) lands at 30 units.
    box->setPosition(ray.getPoint(-50.0f));
    // At -50 the box lies behind the ray's start, where a ray cannot hit it, and the update makes
    // the move count for the next pick.
    box->_update(true, false);
    // Taken before the model exists, so the model cannot be hit by its own drop ray.
    const Ogre::Vector3 point = SceneObjectCreator::getPointUnderMouse(scene, x, y, width, height);
    Ogre::SceneNode* model = SceneObjectCreator::createModel(scene, "Primitives/Cube.fbx", point);
    ASSERT_NE(nullptr, model);
    EXPECT_TRUE(model->getPosition().positionEquals(ray.getPoint(30.0f), 1e-3f)) << model->getPosition();
    // The alias is the file's name without its folder and extension.
    EXPECT_EQ("Cube", asGameObject(model)->getAlias());
}

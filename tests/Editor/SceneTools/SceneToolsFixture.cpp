/*
 * Starts and stops the editor around each test, places simple objects in its scene, and maps world
 * points to window pixels. The object makers end by updating their node, so derived positions can
 * be read at once without drawing a frame. Pixel positions come from the camera's current
 * matrices, so a test aims the camera before it asks for them.
 */
#include "SceneToolsFixture.h"

#include "Editor/Shell/MainWindow.h"
#include "Editor/Shell/SceneViewWindow.h"
#include "Engine/Services/Engine.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreLight.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreViewport.h>

void SceneToolsTest::SetUp()
{
    ASSERT_TRUE(editor.start());
    editor.turns(3);
}

void SceneToolsTest::TearDown()
{
    editor.stop();
}

// Entity and node share the name, which must be new to the scene because OGRE throws on a
// duplicate. The size holds in world units only under an unscaled parent.
Ogre::SceneNode* SceneToolsTest::cube(const std::string& name, const Ogre::Vector3& position, float size,
                                      Ogre::SceneNode* parent)
{
    Ogre::SceneManager* scene = engine.sceneManager;
    Ogre::Entity* entity = scene->createEntity(name, Ogre::SceneManager::PT_CUBE);
    entity->setQueryFlags(2);
    Ogre::SceneNode* node = (parent ? parent : scene->getRootSceneNode())->createChildSceneNode(name);
    node->setPosition(position);
    // The built-in cube is 100 units on a side.
    node->setScale(Ogre::Vector3(size / 100.0f));
    node->attachObject(entity);
    node->_update(true, false);
    return node;
}

Ogre::SceneNode* SceneToolsTest::lamp(const std::string& name, const Ogre::Vector3& position)
{
    Ogre::SceneManager* scene = engine.sceneManager;
    Ogre::Light* light = scene->createLight(name);
    light->setType(Ogre::Light::LT_POINT);
    light->setCastShadows(false);
    Ogre::SceneNode* node = scene->getRootSceneNode()->createChildSceneNode(name);
    node->setPosition(position);
    node->attachObject(light);
    node->_update(true, false);
    return node;
}

Ogre::SceneNode* SceneToolsTest::bareNode(const std::string& name, const Ogre::Vector3& position,
                                          Ogre::SceneNode* parent)
{
    Ogre::SceneNode* root = parent ? parent : engine.sceneManager->getRootSceneNode();
    Ogre::SceneNode* node = root->createChildSceneNode(name);
    node->setPosition(position);
    node->_update(true, false);
    return node;
}

void SceneToolsTest::lookFrom(const Ogre::Vector3& eye, const Ogre::Vector3& target)
{
    Ogre::SceneNode* cameraNode = editorCamera->getParentSceneNode();
    cameraNode->setPosition(eye);
    // The position is set first, since the direction is worked out from where the node then
    // stands.
    cameraNode->lookAt(target, Ogre::Node::TS_WORLD);
    editor.turns(2);
}

Ogre::Vector2 SceneToolsTest::screenOf(const Ogre::Vector3& point) const
{
    // Multiplying a Vector3 by OGRE's projection matrix already divides by w, so x and y run from
    // -1 to 1 across the view.
    const Ogre::Vector3 clip = editorCamera->getProjectionMatrix() * (editorCamera->getViewMatrix() * point);
    const SceneViewWindow* view = sceneViewWindow;
    // With the image at x 200 and 800 wide, a clip x of 0.5 gives 200 + 0.75 * 800 = 800. Y is
    // flipped because window pixels count downwards.
    return Ogre::Vector2(view->getImageX() + (clip.x * 0.5f + 0.5f) * view->getImageWidth(),
                         view->getImageY() + (0.5f - clip.y * 0.5f) * view->getImageHeight());
}

// The tolerance applies to each axis separately, and one failing axis does not keep the others
// from being reported.
void expectVectorNear(const Ogre::Vector3& expected, const Ogre::Vector3& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance) << "x of " << actual;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << "y of " << actual;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << "z of " << actual;
}

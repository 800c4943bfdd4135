/*
 * Checks how the camera navigation functions turn and shift scene nodes, with OGRE running without
 * a window. The fixture hangs a camera on a node whose parent sits at x = 10, so a world position
 * differs from a local one. The tests apply a call and read the resulting world transform back,
 * mostly through near and yawOf. The last test does this to a model node and checks that the
 * camera stays where it was.
 */
#include "Editor/SceneTools/EditorCameraNavigation.h"

#include <OgreCamera.h>
#include <OgreDefaultHardwareBufferManager.h>
#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <gtest/gtest.h>

#include <memory>

namespace
{
// A camera on a node under a parent node that is moved and turned, so that local and world space differ.
class EditorCameraNavigationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The log manager has to exist before Root, which otherwise makes its own. The last
        // argument keeps the log from being written to a file.
        logs.reset(new Ogre::LogManager());
        logs->createLog("EditorCameraNavigationTest.log", true, false, true);
        root.reset(new Ogre::Root("", "", ""));
        // No render system: cameras take their buffers from memory.
        buffers.reset(new Ogre::DefaultHardwareBufferManager());
        // OGRE does this itself when the first window is created. None is created here, so the
        // default materials are set up by hand.
        Ogre::MaterialManager::getSingleton().initialise();
        scene = root->createSceneManager();
        parent = scene->getRootSceneNode()->createChildSceneNode("Parent");
        parent->setPosition(10.0f, 0.0f, 0.0f);
        node = parent->createChildSceneNode("CameraNode");
        camera = scene->createCamera("Camera");
        node->attachObject(camera);
    }
    void TearDown() override
    {
        // Root goes first, because its scene objects may still use the buffers and the log while
        // they are destroyed. Left to the members' destructors, which run against the order of
        // declaration, the buffer manager would go before Root.
        root.reset();
        buffers.reset();
        logs.reset();
    }

    std::unique_ptr<Ogre::LogManager> logs;
    std::unique_ptr<Ogre::Root> root;
    std::unique_ptr<Ogre::DefaultHardwareBufferManager> buffers;
    // The scene manager, the nodes and the camera belong to Root, so these four pointers dangle
    // once TearDown has reset it.
    Ogre::SceneManager* scene = nullptr;
    Ogre::SceneNode* parent = nullptr;
    Ogre::SceneNode* node = nullptr;
    Ogre::Camera* camera = nullptr;
};

::testing::AssertionResult near(const Ogre::Vector3& expected, const Ogre::Vector3& actual)
{
    if (expected.positionEquals(actual, 1e-4f))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << expected << ", got " << actual;
}

Ogre::Radian yawOf(const Ogre::SceneNode* node)
{
    // The angle runs from -Z towards -X. Unturned, the view (0, 0, -1) gives atan2(0, 1) = 0; a
    // quarter turn to the left, (-1, 0, 0), gives atan2(1, 0), which is 90 degrees. For a view
    // straight up or down the result has no meaning.
    const Ogre::Vector3 forward = node->_getDerivedOrientation() * Ogre::Vector3::NEGATIVE_UNIT_Z;
    return Ogre::Math::ATan2(-forward.x, -forward.z);
}
}

TEST_F(EditorCameraNavigationTest, orbitYawsAboutWorldUpAndPitchesAboutItsOwnAxis)
{
    EditorCameraNavigation::orbitCamera(camera, 1.0f, 0.0f);
    EXPECT_NEAR(-0.3f, yawOf(node).valueRadians(), 1e-5f);
    EXPECT_NEAR(0.0f, (node->_getDerivedOrientation() * Ogre::Vector3::NEGATIVE_UNIT_Z).y, 1e-5f);
    EXPECT_TRUE(near(Ogre::Vector3(10.0f, 0.0f, 0.0f), node->_getDerivedPosition())) << "an orbit only turns";

    // Rolled, the node still turns about world Y: the view stays level.
    node->resetOrientation();
    // About the rolled node's own Y the same turn would give the view a y of sin(0.3) × sin(40°),
    // about 0.19 in size. About world Y it stays 0.
    node->roll(Ogre::Degree(40.0f));
    EditorCameraNavigation::orbitCamera(camera, 1.0f, 0.0f);
    const Ogre::Vector3 forward = node->_getDerivedOrientation() * Ogre::Vector3::NEGATIVE_UNIT_Z;
    EXPECT_NEAR(0.0f, forward.y, 1e-5f);
    EXPECT_NEAR(-0.3f, yawOf(node).valueRadians(), 1e-5f);

    // A positive dy pitches down.
    node->resetOrientation();
    EditorCameraNavigation::orbitCamera(camera, 0.0f, 1.0f);
    EXPECT_NEAR(-std::sin(0.3f), (node->_getDerivedOrientation() * Ogre::Vector3::NEGATIVE_UNIT_Z).y, 1e-5f);
}

TEST_F(EditorCameraNavigationTest, panZoomAndMoveFollowTheCamerasOwnAxes)
{
    // Turned a quarter to the left: its right is world -Z, its view world -X.
    node->yaw(Ogre::Degree(90.0f));
    // The offset case tells the parent's space from the camera's: (0, 0, 3) along the camera's own
    // axes would end at (13, 0, 0).
    const struct
    {
        const char* what;
        void (*move)(Ogre::Camera*);
        Ogre::Vector3 expected; // world position afterwards, from (10, 0, 0)
    } cases[] = {
        {"pan right by one moves the camera left",
         [](Ogre::Camera* c) { EditorCameraNavigation::panCamera(c, 1, 0); },
         {10.0f, 0.0f, 1.0f}},
        {"pan up by one", [](Ogre::Camera* c) { EditorCameraNavigation::panCamera(c, 0, 1); }, {10.0f, 1.0f, 0.0f}},
        {"zoom forward by two", [](Ogre::Camera* c) { EditorCameraNavigation::zoomCamera(c, 2); }, {8.0f, 0.0f, 0.0f}},
        {"move by an offset in the parent's space",
         [](Ogre::Camera* c) { EditorCameraNavigation::moveCamera(c, Ogre::Vector3(0, 0, 3)); },
         {10.0f, 0.0f, 3.0f}},
        {"move along a world direction",
         [](Ogre::Camera* c) { EditorCameraNavigation::moveCameraAlong(c, Ogre::Vector3::UNIT_Y, 4); },
         {10.0f, 4.0f, 0.0f}},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        // Back to the start, so that the cases do not add up; the quarter turn stays.
        node->setPosition(Ogre::Vector3::ZERO);
        entry.move(camera);
        EXPECT_TRUE(near(entry.expected, node->_getDerivedPosition()));
    }
}

TEST_F(EditorCameraNavigationTest, thePreviewModelTurnsAndMovesAboutItsOwnAxesWhateverTheCamera)
{
    Ogre::SceneNode* model = scene->getRootSceneNode()->createChildSceneNode("Model");
    model->yaw(Ogre::Degree(90.0f)); // its X axis is world -Z
    node->pitch(Ogre::Degree(30.0f));
    const Ogre::Vector3 cameraAt = node->_getDerivedPosition();
    const Ogre::Quaternion cameraTurn = node->_getDerivedOrientation();

    EditorCameraNavigation::panNode(model, 1.0f, 2.0f);
    // The model's right is world -Z, so a pan by 1 moves it to z = 1, against its own X axis as
    // with panCamera, while the 2 goes straight up.
    EXPECT_TRUE(near(Ogre::Vector3(0.0f, 2.0f, 1.0f), model->_getDerivedPosition()));
    EditorCameraNavigation::orbitNode(model, 1.0f, 0.0f);
    EXPECT_NEAR(Ogre::Math::HALF_PI - 0.3f, yawOf(model).valueRadians(), 1e-5f);
    EXPECT_TRUE(near(cameraAt, node->_getDerivedPosition()));
    EXPECT_TRUE(cameraTurn.equals(node->_getDerivedOrientation(), Ogre::Degree(0.01f)));
}

/*
 * Runs the editor's commands from end to end: menu clicks and key presses go into a real
 * EditorSession, and the results are read back from the scene, the selection, the undo stack, the
 * windows and the rendered pixels. Each test starts a session of its own, so undo counts begin at
 * 0 and object names cannot clash between tests. The session must be started before the globals
 * such as engine, selectionManager and editorCamera are used. Work that the editor puts off to a
 * later frame needs editor.turns before it is checked. Some tests also save pictures to the
 * screenshot folder.
 */
#include "Support/Editor/EditorSession.h"
#include "Support/Editor/HierarchyDriver.h"
#include "Support/Editor/MenuDriver.h"
#include "Editor/Shell/ClipboardReader.h"

#include "Editor/Inspector/HierarchyWindow.h"
#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Inspector/ObjectEditor2.h"
#include "Editor/Inspector/TreeNode.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/AddComponentCommand.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Editor/Shell/SceneViewWindow.h"
#include "Editor/Shell/ToastNotifications.h"
#include "Editor/Shell/Undo.h"
#include "Engine/Components/BoxCollider.h"
#include "Engine/Services/Engine.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/OgreExtensions/Component.h"
#include "Engine/OgreExtensions/EngineLight.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Terrain/VegetationManager.h"
#include "Platform/FileDialog.h"
#include "Platform/MessageBox.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreLight.h>
#include <OgreImage.h>
#include <OgreMaterial.h>
#include <OgreMeshManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubEntity.h>
#include <Terrain/OgreTerrain.h>

#include <functional>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{
// The modifiers go down before the key and come up after it, in reverse order, so the key's press
// and release both arrive while they are held. Releasing them matters too: a Ctrl left down would
// turn the next plain key, such as Delete, into a combination.
void ctrlKey(EditorSession& editor, SDL_Scancode key, bool shift = false)
{
    editor.key(SDL_SCANCODE_LCTRL, true);
    if (shift)
        editor.key(SDL_SCANCODE_LSHIFT, true);
    editor.key(key, true);
    editor.key(key, false);
    if (shift)
        editor.key(SDL_SCANCODE_LSHIFT, false);
    editor.key(SDL_SCANCODE_LCTRL, false);
}

// Gives nullptr for an empty selection and also for two or more objects, so a test for non-null
// checks the number of selected objects as well.
Ogre::SceneNode* onlySelected()
{
    const auto& selected = selectionManager->getSelectedObjects();
    return selected.size() == 1 ? selected.front() : nullptr;
}

// Looks up by name because a pointer to a deleted node cannot be asked anything. Tests therefore
// copy a node's name before they delete it.
bool exists(const std::string& name)
{
    return engine.sceneManager->hasSceneNode(name);
}

// Counts exact matches of the type name, so a component that was added twice shows up as 2 instead
// of passing as present. The node must belong to a game object.
size_t countComponents(Ogre::SceneNode* node, const std::string& type)
{
    const auto& list = asGameObject(node)->components;
    return size_t(std::count_if(list.begin(), list.end(),
                                [&](Ogre::Component* c) { return c->getComponentTypeName() == type; }));
}

// Compares the whole text and sees just the toasts that are in the list at the moment of the call.
bool hasToast(const std::string& text)
{
    const std::vector<Toast>& toasts = ToastNotifications::getToasts();
    return std::any_of(toasts.begin(), toasts.end(), [&](const Toast& toast) { return toast.text == text; });
}

// The menu is the path of labels from the menu bar down to the item; the type is that of the first
// object attached to the node which the item creates.
struct CreateCase
{
    std::vector<std::string> menu;
    std::string movableType;
};
}

TEST(CreateObjectMenu, everyKindIsCreatedSelectedAndPushesNoUndoStep)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    const CreateCase cases[] = {
        {{"Create Object", "Empty"}, "Empty"},
        {{"Create Object", "Camera"}, "Camera"},
        {{"Create Object", "Light", "Point Light"}, "Light"},
        {{"Create Object", "Light", "Spot Light"}, "Light"},
        {{"Create Object", "Light", "Directional Light"}, "Light"},
        {{"Create Object", "Effects", "Particle System"}, "ParticleSystem"},
        {{"Create Object", "UI", "Canvas"}, "UICanvas"},
        {{"Create Object", "UI", "Image"}, "UIImage"},
        {{"Create Object", "UI", "Text"}, "UIText"},
        {{"Create Object", "UI", "Button"}, "UIButton"},
    };
    // The cases share one session and build on each other: Canvas has to come before Image, Text
    // and Button, which are expected beneath it further down.
    for (const CreateCase& entry : cases)
    {
        SCOPED_TRACE(entry.menu.back());
        std::string missing;
        ASSERT_TRUE(clickMenu(editor, entry.menu, &missing)) << missing;
        editor.turns(1);
        Ogre::SceneNode* node = onlySelected();
        ASSERT_NE(nullptr, node);
        ASSERT_GT(node->numAttachedObjects(), 0u);
        EXPECT_EQ(entry.movableType, node->getAttachedObject(0)->getMovableType());
        // The count is compared with 0 and not with an earlier value, since nothing in this
        // session has pushed a step.
        EXPECT_EQ(0, Undo::getStepCount()) << "creation is no undo step";
        EXPECT_TRUE(editor.window->sceneModified);
    }
    // The UI elements went under the canvas; a second Canvas selects the one there is.
    Ogre::SceneNode* canvas = nullptr;
    // The canvas is found again by its type among the root's direct children, because the loop
    // above kept no pointer to it.
    for (Ogre::Node* child : engine.sceneManager->getRootSceneNode()->getChildren())
    {
        auto* node = static_cast<Ogre::SceneNode*>(child);
        if (node->numAttachedObjects() && node->getAttachedObject(0)->getMovableType() == "UICanvas")
            canvas = node;
    }
    ASSERT_NE(nullptr, canvas);
    // The three children are the Image, the Text and the Button.
    EXPECT_EQ(3u, canvas->numChildren());
    const int steps = Undo::getStepCount();
    // Selecting the Button moved the selection away from the canvas, so finding the canvas
    // selected again shows that this click did it.
    ASSERT_TRUE(clickMenu(editor, {"Create Object", "UI", "Canvas"}));
    EXPECT_EQ(canvas, onlySelected());
    EXPECT_EQ(steps, Undo::getStepCount());
}

TEST(CreateObjectMenu, primitivesStandUnderTheRootInFrontOfTheCameraInWhite)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    const char* primitives[] = {"Cube", "Sphere", "Plane", "Capsule", "Cylinder",
                                "Pyramid", "Cone", "Tube", "Torus", "Teapot"};
    Ogre::SceneNode* cameraNode = editorCamera->getParentSceneNode();
    std::vector<std::string> names;
    for (const char* primitive : primitives)
    {
        SCOPED_TRACE(primitive);
        std::string missing;
        ASSERT_TRUE(clickMenu(editor, {"Create Object", "Primitives", primitive}, &missing)) << missing;
        editor.turns(1);
        Ogre::SceneNode* node = onlySelected();
        ASSERT_NE(nullptr, node);
        EXPECT_EQ(engine.sceneManager->getRootSceneNode(), node->getParent());
        EXPECT_TRUE(node->getScale().positionEquals(Ogre::Vector3::UNIT_SCALE));
        // The expected spot lies 30 units from the camera along the ray through the middle of the
        // view. The camera stays where it is throughout the loop, so the spot is the same for each
        // primitive.
        const Ogre::Vector3 expected = editorCamera->getCameraToViewportRay(0.5f, 0.5f).getPoint(30.0f);
        EXPECT_TRUE(node->getPosition().positionEquals(expected, 1e-3f));
        // The type is asserted first because the static_cast below relies on it.
        ASSERT_EQ("Entity", node->getAttachedObject(0)->getMovableType());
        auto* entity = static_cast<Ogre::Entity*>(node->getAttachedObject(0));
        EXPECT_EQ("BaseWhite", entity->getSubEntity(0)->getMaterial()->getName());
        // The orientation is asserted for these two alone; the other primitives pass whatever
        // their rotation is.
        if (std::string(primitive) == "Cube" || std::string(primitive) == "Sphere")
        {
            EXPECT_TRUE(node->getOrientation().equals(Ogre::Quaternion::IDENTITY, Ogre::Degree(0.01f)));
        }
        // The name goes in before the move below, which takes its distance from the size of the
        // list: the first primitive lands at (1 - 5) * 2.6 = -10.4 and the tenth at (10 - 5) * 2.6
        // = 13. The move comes after the position check, which needs the node where the menu put
        // it.
        names.push_back(node->getName());
        EXPECT_EQ(0, Undo::getStepCount()) << "creation is no undo step";
        // Spread out, for the picture.
        node->translate((float(names.size()) - 5.0f) * 2.6f - node->getPosition().x + expected.x, 0.0f, 0.0f);
    }
    // For the picture: a sun from above and behind the camera, and the row seen from closer up.
    const Ogre::Vector3 row = editorCamera->getDerivedPosition() + editorCamera->getDerivedDirection() * 30.0f;
    Ogre::SceneNode* sunNode = engine.sceneManager->getRootSceneNode()->createChildSceneNode("PictureSun");
    Ogre::Light* sun = engine.sceneManager->createLight("PictureSun");
    sun->setType(Ogre::Light::LT_DIRECTIONAL);
    sun->setDiffuseColour(Ogre::ColourValue(1.0f, 0.95f, 0.85f));
    sunNode->attachObject(sun);
    sunNode->setDirection(Ogre::Vector3(0.4f, -1.0f, -0.6f).normalisedCopy(), Ogre::Node::TS_WORLD);
    // The row runs from 10.4 units left of the first spot to 13 units right of it.
    const Ogre::Vector3 middle = row + Ogre::Vector3(1.3f, 0.0f, 0.0f);
    // From 6 up and 17 back the row is about 18 units away instead of 30.
    cameraNode->setPosition(middle + Ogre::Vector3(0.0f, 6.0f, 17.0f));
    cameraNode->lookAt(middle, Ogre::Node::TS_WORLD);
    editor.turns(3);
    editor.saveWindow(screenshotFolder() + "Commands-Primitives.png");
}

namespace
{
// The scene view's brightness at its centre, after the camera was put 5 units in front of the node's +Z face.
float brightnessFacing(EditorSession& editor, const std::string& nodeName)
{
    // Leaves the editor camera at its new place and the selection empty, so a caller that needs
    // something selected has to select it again. The camera is set afresh from the node's position
    // on each call, which makes brightness values from different moments comparable.
    const Ogre::Vector3 target = engine.sceneManager->getSceneNode(nodeName)->_getDerivedPosition();
    Ogre::SceneNode* cameraNode = editorCamera->getParentSceneNode();
    cameraNode->setPosition(target + Ogre::Vector3(0.0f, 0.0f, 5.0f));
    cameraNode->lookAt(target, Ogre::Node::TS_WORLD);
    selectionManager->clearSelection();
    // The new camera position has to be rendered before the pixels are read, or the values would
    // belong to the earlier view.
    editor.turns(3);
    int width = 0, height = 0;
    const std::vector<float> pixels = editor.readSceneView(width, height);
    // Pixels are stored row by row with four floats each. In a view of 640 by 480 the centre is
    // pixel 240 * 640 + 320 = 153920, so its red value is at index 615680. The view must not be
    // empty.
    const float* centre = &pixels[(size_t(height / 2) * width + width / 2) * 4];
    // The mean of red, green and blue; the fourth value is left out.
    return (centre[0] + centre[1] + centre[2]) / 3.0f;
}

// Ctrl+D on the cube and the light, then Delete on the originals; the names become the copies'.
void duplicateAndDeleteOriginals(EditorSession& editor, std::string& cube, std::string& light)
{
    // The old names are copied first, because cube and light are overwritten with the copies'
    // names below and the old ones are still needed to check that the originals are gone.
    const std::vector<std::string> names = {cube, light};
    const std::vector<Ogre::SceneNode*> originals = {engine.sceneManager->getSceneNode(cube),
                                                     engine.sceneManager->getSceneNode(light)};
    selectionManager->selectObjects(originals, nullptr, true, true);
    ctrlKey(editor, SDL_SCANCODE_D);
    // A copy of the list and not a reference, as the selection is changed again below.
    const std::vector<Ogre::SceneNode*> copies = selectionManager->getSelectedObjects();
    ASSERT_EQ(2u, copies.size());
    // The order of the copies is not relied on: the type of the attached object tells which of the
    // two names to replace.
    for (Ogre::SceneNode* copy : copies)
        (copy->getAttachedObject(0)->getMovableType() == "Entity" ? cube : light) = copy->getName();
    // Ctrl+D left the copies selected, so the originals have to be selected again or Delete would
    // remove the copies.
    selectionManager->selectObjects(originals, nullptr, true, true);
    editor.key(SDL_SCANCODE_DELETE, true);
    editor.key(SDL_SCANCODE_DELETE, false);
    editor.turns(1);
    // With the originals gone, whatever is measured next comes from the copies. An original light
    // left in the scene would add its own light to the cube.
    for (const std::string& name : names)
        ASSERT_FALSE(exists(name));
    ASSERT_TRUE(exists(cube));
    ASSERT_TRUE(exists(light));
}
}

// What decides the cube's shade besides the pixels, for a readable failure: its material and the light's
// direction and attenuation.
std::string describeLook(const std::string& cube, const std::string& light)
{
    // The result is compared as text with the one taken right after creation, so a difference in
    // any listed value fails the test and shows both sides. If the first attached objects are not
    // an entity and a light, a fixed sentence comes back instead.
    const auto* entity = dynamic_cast<Ogre::Entity*>(engine.sceneManager->getSceneNode(cube)->getAttachedObject(0));
    const auto* lamp = dynamic_cast<Ogre::Light*>(engine.sceneManager->getSceneNode(light)->getAttachedObject(0));
    if (!entity || !lamp)
        return "not a cube and a light";
    const Ogre::MaterialPtr& material = entity->getSubEntity(0)->getMaterial();
    const Ogre::Vector3 direction = lamp->getDerivedDirection();
    const auto* engineLight = dynamic_cast<const EngineLight*>(lamp);
    char text[240];
    // Three decimals for the direction hide tiny rounding differences. The shadow bias reads -1
    // for a light that is no EngineLight. Text beyond the buffer's 239 characters is cut off.
    std::snprintf(text, sizeof text, "%s of %s; light along (%.3f, %.3f, %.3f), attenuation %g %g %g %g, shadow bias %g",
                  material->getName().c_str(), material->getGroup().c_str(), direction.x, direction.y, direction.z,
                  lamp->getAttenuationRange(), lamp->getAttenuationConstant(), lamp->getAttenuationLinear(),
                  lamp->getAttenuationQuadric(), engineLight ? engineLight->shadowBias : -1.0f);
    return text;
}

// Adds nothing to the fixture but the parameter, which is the label of an item in the menu Create
// Object, Light.
class LitCubeLook : public testing::TestWithParam<const char*>
{
};

// Each light kind from the menu, moved 3 units above and 3 in front of a new cube, where its default direction
// aims at the cube: the cube's front face must look the same however the two came to be.
TEST_P(LitCubeLook, isTheSameCreatedRedoneDuplicatedAndReopened)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    std::string missing;
    ASSERT_TRUE(clickMenu(editor, {"Create Object", "Light", GetParam()}, &missing)) << missing;
    ASSERT_NE(nullptr, onlySelected());
    // The name is kept as well as used for the cube's wait below: it tells the new selection from
    // the old one, since the light stays selected until the cube replaces it.
    std::string light = onlySelected()->getName();
    ASSERT_TRUE(clickMenu(editor, {"Create Object", "Primitives", "Cube"}, &missing)) << missing;
    // A new primitive is selected by an action queued for after its frame.
    for (int turn = 0; turn < 20 && (!onlySelected() || onlySelected()->getName() == light); ++turn)
        editor.turns(1);
    ASSERT_NE(nullptr, onlySelected());
    ASSERT_NE(light, onlySelected()->getName()) << "the new cube was not selected within 20 turns";
    std::string cube = onlySelected()->getName();
    Ogre::SceneNode* lightNode = engine.sceneManager->getSceneNode(light);
    // The offset of 3 up and 3 forward puts the cube along (0, -1, -1) from the light, at 45
    // degrees to the front face, which looks along +Z. That is also the face which
    // brightnessFacing puts in front of the camera.
    lightNode->setPosition(engine.sceneManager->getSceneNode(cube)->getPosition() + Ogre::Vector3(0.0f, 3.0f, 3.0f));
    // Shadow maps cost much in software GL and add nothing here: the shading itself is compared.
    static_cast<Ogre::Light*>(lightNode->getAttachedObject(0))->setCastShadows(false);

    // Down and ahead at 45 degrees: the white cube's front face is lit, not blown out.
    const float created = brightnessFacing(editor, cube);
    // This text and the brightness above are the reference for the later stages, so they have to
    // be taken before anything is undone, copied or saved.
    const std::string createdLook = describeLook(cube, light);
    std::string picture = std::string("Commands-LitCube-") + GetParam();
    // Blanks become underscores, for example Commands-LitCube-Point_Light-Created.png.
    std::replace(picture.begin(), picture.end(), ' ', '_');
    editor.saveSceneView(screenshotFolder() + picture + "-Created.png");
    // The bounds keep the later comparisons meaningful: a face that is black or fully white could
    // look the same at each stage even if the light had changed.
    EXPECT_GT(created, 0.2f);
    EXPECT_LT(created, 0.8f);
    const auto* lamp = static_cast<Ogre::Light*>(engine.sceneManager->getSceneNode(light)->getAttachedObject(0));
    EXPECT_TRUE(lamp->getDerivedDirection().positionEquals(Ogre::Vector3(0.0f, -1.0f, -1.0f).normalisedCopy(), 1e-4f));
    // A new light's range and its kind's shadow bias.
    EXPECT_FLOAT_EQ(70.0f, lamp->getAttenuationRange());
    // The expected bias depends on the kind: 0.0027 for a spot light, 0.0004 for a point light and
    // 0 for the directional one that remains.
    const float bias = std::string(GetParam()) == "Spot Light" ? 0.0027f
                       : std::string(GetParam()) == "Point Light" ? 0.0004f
                                                                  : 0.0f;
    // Asserting the dynamic_cast first makes the static_cast on the next line valid.
    ASSERT_NE(nullptr, dynamic_cast<const EngineLight*>(lamp));
    EXPECT_FLOAT_EQ(bias, static_cast<const EngineLight*>(lamp)->shadowBias);

    // Two steps of an 8-bit colour channel, about 0.008, are allowed for rounding between
    // renderings.
    const float tolerance = 2.0f / 255.0f;
    // Creation is no undo step: Ctrl+Z leaves both.
    ctrlKey(editor, SDL_SCANCODE_Z);
    ASSERT_TRUE(exists(cube));
    ASSERT_TRUE(exists(light));
    EXPECT_EQ(createdLook, describeLook(cube, light));
    EXPECT_NEAR(created, brightnessFacing(editor, cube), tolerance);

    // Afterwards cube and light hold the copies' names. The pointers lightNode and lamp belong to
    // the deleted original and must not be used from here on, which is why the checks look the
    // nodes up by name.
    duplicateAndDeleteOriginals(editor, cube, light);
    EXPECT_EQ(createdLook, describeLook(cube, light)) << "duplicated";
    EXPECT_NEAR(created, brightnessFacing(editor, cube), tolerance) << "duplicated";

    const std::string file = editor.project + "Assets/LitCube.scene";
    ASSERT_TRUE(editor.window->writeSceneFile(file));
    // Opening replaces the scene's objects, so the comparison below covers what was written to the
    // file and read back. The names must survive as well, since they are the sole link to the cube
    // and the light.
    editor.window->openScene(file);
    editor.turns(1);
    ASSERT_TRUE(exists(cube));
    ASSERT_TRUE(exists(light));
    EXPECT_EQ(createdLook, describeLook(cube, light)) << "saved and opened again";
    const float reopened = brightnessFacing(editor, cube);
    editor.saveSceneView(screenshotFolder() + picture + "-Reopened.png");
    EXPECT_NEAR(created, reopened, tolerance) << "saved and opened again";

    // The second round copies objects that were loaded from a file, where the first copied objects
    // fresh from the menu.
    duplicateAndDeleteOriginals(editor, cube, light);
    EXPECT_EQ(createdLook, describeLook(cube, light)) << "duplicated after opening";
    EXPECT_NEAR(created, brightnessFacing(editor, cube), tolerance) << "duplicated after opening";
}

INSTANTIATE_TEST_SUITE_P(CreateObjectMenu, LitCubeLook,
                         testing::Values("Directional Light", "Point Light", "Spot Light"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // GoogleTest accepts letters, digits and underscores in a parameter's
                             // name, so the label is cut at its first blank: "Spot Light" becomes
                             // Spot. The first words must stay different, because two equal names
                             // are refused.
                             std::string name = info.param;
                             return name.substr(0, name.find(' '));
                         });

TEST(AddComponentMenu, everyComponentGoesOnEverySelectedObjectAndPushesNoUndoStep)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    ASSERT_TRUE(clickMenu(editor, {"Create Object", "Primitives", "Cube"}));
    editor.turns(1);
    Ogre::SceneNode* cube = onlySelected();
    ASSERT_NE(nullptr, cube);
    ASSERT_TRUE(clickMenu(editor, {"Create Object", "Empty"}));
    Ogre::SceneNode* empty = onlySelected();
    ASSERT_NE(nullptr, empty);
    // With both nodes selected, a single menu click has to reach the two of them.
    selectionManager->selectObjects({cube, empty}, nullptr, true, true);

    const struct
    {
        const char* submenu;
        ComponentKind kind;
    } cases[] = {
        {"Audio", ComponentKind::AudioSource},         {"Audio", ComponentKind::AudioListener},
        {"Physics", ComponentKind::RigidBody},         {"Physics", ComponentKind::Vehicle},
        {"Physics", ComponentKind::BoxCollider},       {"Physics", ComponentKind::SphereCollider},
        {"Physics", ComponentKind::CapsuleCollider},   {"Physics", ComponentKind::MeshCollider},
        {"Physics", ComponentKind::FixedJoint},        {"Physics", ComponentKind::HingeJoint},
        {"Physics", ComponentKind::CharacterJoint},    {"Navigation", ComponentKind::NavMeshAgent},
        {"Navigation", ComponentKind::NavMeshObstacle},
    };
    for (const auto& entry : cases)
    {
        // Label and type name come from the command itself, so the test follows a change of
        // wording; the submenu is written out in the table and has to match the real menu.
        const std::string label = AddComponentCommand::menuLabel(entry.kind);
        const std::string type = AddComponentCommand::typeName(entry.kind);
        SCOPED_TRACE(label);
        std::string missing;
        ASSERT_TRUE(clickMenu(editor, {"Add Component", entry.submenu, label}, &missing)) << missing;
        editor.turns(1);
        // The components of earlier cases stay on the nodes. Counting by type keeps them apart,
        // and a count of exactly 1 also catches a component that is added twice.
        EXPECT_EQ(1u, countComponents(cube, type));
        EXPECT_EQ(1u, countComponents(empty, type));
        EXPECT_EQ(0, Undo::getStepCount());
    }
    // The box collider fits the cube's bounds; on the empty it keeps its defaults.
    auto* fitted = static_cast<BoxCollider*>(asGameObject(cube)->getComponent("BoxCollider"));
    auto* plain = static_cast<BoxCollider*>(asGameObject(empty)->getComponent("BoxCollider"));
    auto* cubeEntity = static_cast<Ogre::Entity*>(cube->getAttachedObject(0));
    // The collider's size is compared with half the extent of the mesh's bounds. The empty has no
    // mesh to take a size from and keeps (1, 1, 1).
    EXPECT_TRUE(fitted->size.positionEquals(cubeEntity->getBoundingBox().getHalfSize(), 1e-4f));
    EXPECT_TRUE(plain->size.positionEquals(Ogre::Vector3::UNIT_SCALE));

    // "Animation" needs a model mesh below the object: a single mesh node and an empty get none, and no step.
    const int steps = Undo::getStepCount();
    ASSERT_TRUE(clickMenu(editor, {"Add Component", "Misc", "Animation"}));
    editor.turns(1);
    EXPECT_EQ(0u, countComponents(cube, "Animation"));
    EXPECT_EQ(steps, Undo::getStepCount());
}

TEST(EditCommands, duplicateAndDeleteWorkFromTheKeysAndTheMenuAndPushNoUndoStep)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    ASSERT_TRUE(clickMenu(editor, {"Create Object", "Empty"}));
    Ogre::SceneNode* original = onlySelected();
    ASSERT_NE(nullptr, original);
    // The node is destroyed below, so its name is copied while the pointer is still valid.
    const std::string name = original->getName();
    original->setPosition(1, 2, 3);
    // Works on the selection, which is still the new empty, so the copy made next has a component
    // to take over.
    editor.window->addComponent(ComponentKind::RigidBody);

    ctrlKey(editor, SDL_SCANCODE_D);
    Ogre::SceneNode* copy = onlySelected();
    ASSERT_NE(nullptr, copy);
    const std::string copyName = copy->getName();
    // A result of 0 means that the name begins with Clone_, not merely that it contains it.
    EXPECT_EQ(0u, copyName.find("Clone_"));
    EXPECT_TRUE(copy->getPosition().positionEquals(Ogre::Vector3(1, 2, 3)));
    EXPECT_EQ(1u, countComponents(copy, "Rigidbody"));
    EXPECT_EQ(0, Undo::getStepCount());

    // Delete through the Edit menu, then the key.
    selectionManager->selectObject(engine.sceneManager->getSceneNode(name), false, true);
    ASSERT_TRUE(clickMenu(editor, {"Edit", "Delete"}));
    editor.turns(1);
    EXPECT_FALSE(exists(name));
    EXPECT_TRUE(selectionManager->getSelectedObjects().empty());
    EXPECT_EQ(0, Undo::getStepCount());

    // The copy outlived the deletion of its original and is now deleted through the key, so both
    // routes are covered.
    selectionManager->selectObject(engine.sceneManager->getSceneNode(copyName), false, true);
    editor.key(SDL_SCANCODE_DELETE, true);
    editor.key(SDL_SCANCODE_DELETE, false);
    editor.turns(1);
    EXPECT_FALSE(exists(copyName));
}

namespace
{
// The nodes that the engine and the editor make for themselves: the vegetation's paging roots, the terrain's
// (which has no name), the editor camera and a grid.
std::vector<Ogre::SceneNode*> ownNodes()
{
    // Nodes that do not exist are left out without an error, so callers compare the size of the
    // result: four named nodes and the terrain's root make 5. The pointers are good for the
    // current scene; after opening another one the list has to be fetched again.
    std::vector<Ogre::SceneNode*> nodes;
    for (const char* name : {"PagedGeometry_root_detail", "PagedGeometry_root_grass", "EditorCamera", "EditorGrid"})
        if (engine.sceneManager->hasSceneNode(name))
            nodes.push_back(engine.sceneManager->getSceneNode(name));
    if (Ogre::Terrain* terrain = engine.vegetationManager->getTerrain())
        nodes.push_back(terrain->_getRootSceneNode());
    return nodes;
}
}

// Met as a user meets them: in the hierarchy, by clicks in the hierarchy and the scene view, by Delete, in a saved
// and reopened scene, and across New Scene and Exit, which once aborted on a vegetation node deleted by the user.
TEST(EditCommands, theEnginesAndTheEditorsOwnNodesAreNeverListedSelectedDeletedOrSaved)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    std::string missing;
    ASSERT_TRUE(clickMenu(editor, {"File", "New Scene"}, &missing)) << missing;
    editor.turns(1);
    // Without a loaded terrain there would be no terrain root, and ownNodes would return four
    // nodes instead of five.
    engine.vegetationManager->loadTerrain(0, 0, editor.project + "Assets/Hills.terrain");
    ASSERT_TRUE(clickMenu(editor, {"Create Object", "Empty"}, &missing)) << missing;
    Ogre::SceneNode* user = onlySelected();
    ASSERT_NE(nullptr, user);
    const std::string userName = user->getName();
    // Selecting nullptr clears the selection. Otherwise the Delete presses in the loop below would
    // remove the user's node and change the child count.
    selectionManager->selectObject(nullptr, false, true);
    // Shows that the helper can find a row at all, so that a false result for the engine's nodes
    // means a missing row and not a failed search.
    ASSERT_TRUE(hoverHierarchyRow(editor, user)) << "the hierarchy shows the user's rows";

    const std::vector<Ogre::SceneNode*> nodes = ownNodes();
    ASSERT_EQ(5u, nodes.size());
    // Taken when the user's node and the five others exist. The same number is expected after the
    // refused deletes and again after the scene is reopened.
    const size_t nodeCount = engine.sceneManager->getRootSceneNode()->numChildren();
    // Each node is tried in four ways: a click on its row, the Delete key, a direct call to select
    // it and a direct call to destroy it by name. The direct calls matter because they go around
    // the hierarchy, where the node has no row.
    for (Ogre::SceneNode* node : nodes)
    {
        SCOPED_TRACE(node->getName());
        EXPECT_FALSE(clickHierarchyRow(editor, node));
        editor.key(SDL_SCANCODE_DELETE, true);
        editor.key(SDL_SCANCODE_DELETE, false);
        editor.turns(1);
        ASSERT_EQ(nodeCount, engine.sceneManager->getRootSceneNode()->numChildren());
        selectionManager->selectObject(node, false, true);
        EXPECT_TRUE(selectionManager->getSelectedObjects().empty());
        editor.window->destroyNodes({node->getName()});
        ASSERT_EQ(nodeCount, engine.sceneManager->getRootSceneNode()->numChildren());
    }
    EXPECT_EQ(0, Undo::getStepCount()) << "neither the creation nor a refused delete is a step";

    // What the vegetation pages in under its node is not picked in the scene view, where a user's node is.
    Ogre::SceneNode* page = engine.sceneManager->getRootSceneNode()->createChildSceneNode("Page");
    Ogre::SceneNode* cameraNode = editorCamera->getParentSceneNode();
    // A camera looks along its own -Z axis, so this point is 10 units straight ahead, in the
    // middle of the view.
    page->setPosition(cameraNode->getPosition() + cameraNode->getOrientation() * Ogre::Vector3(0, 0, -10));
    // Turned like the camera, the plane shows it the side of its +Z normal.
    page->setOrientation(cameraNode->getOrientation());
    Ogre::MeshManager::getSingleton().createPlane("EditorTest/Page", "Assets", Ogre::Plane(Ogre::Vector3::UNIT_Z, 0), 4,
                                                  4);
    page->attachObject(engine.sceneManager->createEntity("PagePlane", "EditorTest/Page", "Assets"));
    const int x = editor.sceneCentreX();
    const int y = editor.sceneCentreY();
    editor.hover(x, y);
    editor.press(SDL_BUTTON_LEFT, x, y);
    editor.release(SDL_BUTTON_LEFT, x, y);
    // The same click is made twice. It has to pick the plane here, or the empty selection after
    // the second click would prove nothing.
    ASSERT_EQ(page, onlySelected()) << "a user's node there is picked";
    selectionManager->selectObject(nullptr, false, true);
    // An Ogre node can have one parent at a time, so it has to leave the root before it is added
    // under the vegetation's node.
    engine.sceneManager->getRootSceneNode()->removeChild(page);
    engine.sceneManager->getSceneNode("PagedGeometry_root_detail")->addChild(page);
    editor.press(SDL_BUTTON_LEFT, x, y);
    editor.release(SDL_BUTTON_LEFT, x, y);
    EXPECT_TRUE(selectionManager->getSelectedObjects().empty());
    // The page is removed before saving, so it neither lands in the file nor disturbs the child
    // count taken earlier.
    engine.destroySceneNode(page);

    // The saved scene holds the user's node and none of the others; opening it brings no second vegetation node.
    const std::string scenePath = editor.project + "Assets/Own.scene";
    // Answers the file dialog with a fixed path, so saving goes on without a user. The lambda
    // refers to local variables, which is why the answerer is cleared as soon as the scene is
    // saved.
    Platform::FileDialog::setAnswerer(
        [&](const Platform::FileDialog::Request&)
        {
            Platform::FileDialog::Result result;
            result.ok = true;
            result.path = scenePath;
            return result;
        });
    editor.window->saveSceneAs();
    Platform::FileDialog::setAnswerer({});
    const std::string bytes = FileSystemHelpers::readTextFile(scenePath);
    // Finding the user's node first shows that names can be read in the file as plain text;
    // without that, the missing names below would mean nothing.
    ASSERT_NE(std::string::npos, bytes.find(userName));
    for (const char* name : {"PagedGeometry", "EditorCamera", "EditorGrid"})
        EXPECT_EQ(std::string::npos, bytes.find(name)) << name;
    editor.window->requestOpenScene(scenePath);
    editor.turns(2);
    ASSERT_TRUE(exists(userName));
    EXPECT_TRUE(hoverHierarchyRow(editor, engine.sceneManager->getSceneNode(userName)));
    // An own node that was saved and then loaded again would raise this number above the earlier
    // one.
    EXPECT_EQ(nodeCount, engine.sceneManager->getRootSceneNode()->numChildren());
    // Fetched anew, because the pointers in nodes were taken before the scene was opened again.
    const std::vector<Ogre::SceneNode*> reopened = ownNodes();
    EXPECT_EQ(5u, reopened.size());
    for (Ogre::SceneNode* node : reopened)
        EXPECT_FALSE(hoverHierarchyRow(editor, node)) << node->getName();

    ASSERT_TRUE(clickMenu(editor, {"File", "New Scene"}, &missing)) << missing;
    editor.turns(1);
    EXPECT_FALSE(exists(userName));
    ASSERT_TRUE(clickMenu(editor, {"File", "Exit"}, &missing)) << missing;
    editor.turns(1);
    EXPECT_TRUE(editor.window->quit);
}

// Ctrl with N, O, D or Y is a command only without Shift.
TEST(EditCommands, ctrlShiftWithNODOrYIsNoCommand)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    // The function's last argument holds Shift as well. The dialog is checked a turn later, so one
    // that opens with a delay would be noticed too.
    ctrlKey(editor, SDL_SCANCODE_O, true);
    editor.turns(1);
    EXPECT_FALSE(editor.window->fileDialog.isOpen()) << "Ctrl+Shift+O opens no dialog";

    ASSERT_TRUE(clickMenu(editor, {"Create Object", "Empty"}));
    Ogre::SceneNode* original = onlySelected();
    ASSERT_NE(nullptr, original);
    const std::string name = original->getName();
    // A drag's step, undone: Ctrl+Shift+Y must not redo it.
    const Ogre::Vector3 start = original->getPosition();
    // The two calls enclose the change: the transform before it and the one after it become a
    // single step.
    MainWindow::onTransformBegin({original});
    original->setPosition(3, 0, 0);
    MainWindow::onTransformEnd({original});
    ctrlKey(editor, SDL_SCANCODE_Z);
    ASSERT_TRUE(original->getPosition().positionEquals(start));
    // The index tells how far the stack has been undone. If Ctrl+Shift+Y redid the step, both this
    // index and the position would change.
    const int index = Undo::getIndex();

    ctrlKey(editor, SDL_SCANCODE_Y, true);
    EXPECT_TRUE(original->getPosition().positionEquals(start)) << "Ctrl+Shift+Y redoes nothing";
    EXPECT_EQ(index, Undo::getIndex());
    // The plain combination does redo the step, which shows that there was something to redo when
    // the one with Shift did nothing.
    ctrlKey(editor, SDL_SCANCODE_Y);
    EXPECT_TRUE(original->getPosition().positionEquals(Ogre::Vector3(3, 0, 0)));
    selectionManager->selectObject(original, false, true);

    ctrlKey(editor, SDL_SCANCODE_D, true);
    editor.turns(1);
    // A duplicate would be selected in place of its original, as Ctrl+D does, so finding the
    // original still selected rules out a copy.
    EXPECT_EQ(engine.sceneManager->getSceneNode(name), onlySelected()) << "Ctrl+Shift+D duplicates nothing";
    // Were it a new scene, the question would be answered "do not save" and the object would go.
    std::vector<std::string> questions;
    Platform::MessageBox::setAsker(
        [&questions](const std::string& title, const std::string& text)
        {
            questions.push_back(title + ": " + text);
            return Platform::MessageBox::Answer::No;
        });
    // Two signs are watched: the object would vanish with a new scene, and a question about
    // unsaved changes would be recorded in the list.
    ctrlKey(editor, SDL_SCANCODE_N, true);
    editor.turns(1);
    // The asker holds a reference to the local list, so it must be removed before the test ends.
    Platform::MessageBox::setAsker({});
    EXPECT_TRUE(exists(name)) << "Ctrl+Shift+N keeps the scene";
    EXPECT_TRUE(questions.empty());
}

TEST(EditCommands, aDragIsOneStepThatRestoresTheLocalTransformAndSkipsDeletedNodes)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    Ogre::SceneManager* scene = engine.sceneManager;
    // The scaled and shifted parent makes local and world values differ: the child's local (1, 0,
    // 0) is (7, 0, 0) in the world. An undo that wrote world values back as local ones would fail
    // the checks below.
    Ogre::SceneNode* parent = scene->getRootSceneNode()->createChildSceneNode("Parent");
    parent->setScale(2, 2, 2);
    parent->setPosition(5, 0, 0);
    Ogre::SceneNode* child = parent->createChildSceneNode("Child", Ogre::Vector3(1, 0, 0));
    child->setScale(0.5f, 1.0f, 3.0f);
    Ogre::SceneNode* other = scene->getRootSceneNode()->createChildSceneNode("Other");

    MainWindow::onTransformBegin({child, other});
    child->setPosition(4, 4, 4);
    child->setScale(1, 1, 1);
    other->setPosition(7, 0, 0);
    MainWindow::onTransformEnd({child, other});
    // Two nodes were moved between the calls, yet they share one step, so one Ctrl+Z has to bring
    // both back.
    EXPECT_EQ(1, Undo::getStepCount());

    ctrlKey(editor, SDL_SCANCODE_Z);
    EXPECT_TRUE(child->getPosition().positionEquals(Ogre::Vector3(1, 0, 0)));
    EXPECT_TRUE(child->getScale().positionEquals(Ogre::Vector3(0.5f, 1.0f, 3.0f)));
    EXPECT_TRUE(other->getPosition().positionEquals(Ogre::Vector3::ZERO));
    ctrlKey(editor, SDL_SCANCODE_Y);
    EXPECT_TRUE(child->getPosition().positionEquals(Ogre::Vector3(4, 4, 4)));
    EXPECT_TRUE(other->getPosition().positionEquals(Ogre::Vector3(7, 0, 0)));

    // A node destroyed behind the stack's back is skipped, the others still go back.
    engine.destroySceneNode(parent);
    // The redo above left the step applied, so it can be undone a second time. The child must not
    // be read any more; the check is on the other node, which goes from (7, 0, 0) back to the
    // origin.
    ctrlKey(editor, SDL_SCANCODE_Z);
    EXPECT_TRUE(other->getPosition().positionEquals(Ogre::Vector3::ZERO));
}

TEST(EditCommands, ctrlShiftAAlignsTheFirstSelectedObjectWithTheView)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    Ogre::SceneManager* scene = engine.sceneManager;
    // The turned and shifted parent makes sure that the camera's world transform is converted into
    // the parent's space. Copied straight into the local transform, it would leave the object in
    // the wrong place and at the wrong angle.
    Ogre::SceneNode* parent = scene->getRootSceneNode()->createChildSceneNode("Turned");
    parent->yaw(Ogre::Degree(40));
    parent->setPosition(3, 0, 0);
    Ogre::SceneNode* first = parent->createChildSceneNode("First");
    Ogre::SceneNode* second = scene->getRootSceneNode()->createChildSceneNode("Second");
    // The order matters: the first node in the list is the one expected to move, and the second
    // has to stay at the origin.
    selectionManager->selectObjects({first, second}, nullptr, true, true);
    Ogre::SceneNode* cameraNode = editorCamera->getParentSceneNode();
    cameraNode->setPosition(10, 5, -2);
    cameraNode->setOrientation(Ogre::Quaternion(Ogre::Degree(25), Ogre::Vector3::UNIT_X));

    ctrlKey(editor, SDL_SCANCODE_A, true);
    EXPECT_TRUE(first->_getDerivedPosition().positionEquals(Ogre::Vector3(10, 5, -2), 1e-4f));
    EXPECT_TRUE(first->_getDerivedOrientation().equals(cameraNode->getOrientation(), Ogre::Degree(0.01f)));
    EXPECT_TRUE(second->getPosition().positionEquals(Ogre::Vector3::ZERO));
    EXPECT_EQ(0, Undo::getStepCount()) << "Align With View is no undo step";
    EXPECT_TRUE(editor.window->sceneModified);
    // The stack is empty, so Ctrl+Z has nothing to take back and the object stays at the camera's
    // place.
    ctrlKey(editor, SDL_SCANCODE_Z);
    EXPECT_TRUE(first->_getDerivedPosition().positionEquals(Ogre::Vector3(10, 5, -2), 1e-4f));
}

TEST(EditCommands, copyRenderImagePutsAPngOnTheClipboardOrSaysItFailed)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.buildLitScene();
    editor.turns(3);
    ctrlKey(editor, SDL_SCANCODE_C, true);
    EXPECT_TRUE(hasToast("Render image is copied into the clipboard"));
    // Reads the image back over a separate X connection, so what is checked is the data that
    // another program would get and not a buffer inside the editor.
    const std::vector<unsigned char> png = pasteClipboardImage();
    ASSERT_FALSE(png.empty()) << "waited 2 s for the clipboard's owner to hand over the image as image/png";
    // The stream reads straight from the vector's memory and, with false as the last argument,
    // does not free it. The vector must therefore outlive the stream. The const_cast is needed
    // because the constructor takes a pointer to writable memory.
    Ogre::DataStreamPtr stream(new Ogre::MemoryDataStream(const_cast<unsigned char*>(png.data()), png.size(), false));
    Ogre::Image image;
    image.load(stream, "png");
    // The picture has the size of the scene view's texture, not that of the whole window, and
    // carries no alpha channel.
    EXPECT_EQ(sceneViewTexture->getWidth(), image.getWidth());
    EXPECT_EQ(sceneViewTexture->getHeight(), image.getHeight());
    EXPECT_FALSE(Ogre::PixelUtil::hasAlpha(image.getFormat()));

    // Without a display to talk to, the copy reports its failure.
    const std::string display = getenv("DISPLAY");
    setenv("DISPLAY", ":4242", 1);
    editor.window->copyRenderImage();
    // Put back right after the call, before any check can leave the test, so that later tests in
    // this process still find their display.
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_TRUE(hasToast("Render image could not be copied into the clipboard"));
    const auto& messages = consoleWindow->messages;
    ASSERT_FALSE(messages.empty());
    // The toast says just that the copy failed; the reason is in the console, and it has to be the
    // newest message there.
    EXPECT_EQ("The render image cannot be copied into the clipboard: no X display", messages.back().text);
}

TEST(MainMenuBar, menusAsTheyOpen)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    // The inner lists are paths: where there is a second label, that submenu is opened too and
    // appears in the picture.
    const std::vector<std::vector<std::string>> menus = {
        {"File"}, {"Edit"}, {"Create Object", "Primitives"}, {"Add Component", "Physics"}, {"View"}, {"Window"}};
    for (const auto& path : menus)
    {
        SCOPED_TRACE(path.back());
        std::string missing;
        ASSERT_TRUE(openMenu(editor, path, &missing)) << missing;
        editor.turns(2);
        std::string file = "Commands-Menu-" + path.front() + ".png";
        // The file is named after the top menu, with blanks replaced, for example
        // Commands-Menu-Create_Object.png. Two paths under the same top menu would write to the
        // same file.
        std::replace(file.begin(), file.end(), ' ', '_');
        editor.saveWindow(screenshotFolder() + file);
        // Escape and then a click away from the menu bar dismiss what was opened, so that the next
        // path starts from the bar. The pointer is moved first, to the place where the click is
        // sent.
        editor.key(SDL_SCANCODE_ESCAPE, true);
        editor.key(SDL_SCANCODE_ESCAPE, false);
        SDL_WarpMouseInWindow(editor.window->getSdlWindow(), 800, 600);
        editor.press(SDL_BUTTON_LEFT, 800, 600);
        editor.release(SDL_BUTTON_LEFT, 800, 600);
    }
}

// Only a gizmo drag is an undo step: the commands, the inspector's and the hierarchy's edits push none.
TEST(EditCommands, onlyAGizmoDragPushesAnUndoStep)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    ASSERT_TRUE(clickMenu(editor, {"Create Object", "Empty"}));
    Ogre::SceneNode* target = onlySelected();
    ASSERT_NE(nullptr, target);
    // Each case names an edit, the action that makes it and the number of steps it may add. The
    // actions capture target by reference, so they act on the node it points to when they run,
    // which matters after the Delete case replaces it.
    const struct
    {
        const char* what;
        std::function<void()> edit;
        int steps;
    } cases[] = {
        {"Create Object", [&] { ASSERT_TRUE(clickMenu(editor, {"Create Object", "Empty"})); }, 0},
        {"Add Component", [&] { editor.window->addComponent(ComponentKind::RigidBody); }, 0},
        {"Align With View", [&] { ctrlKey(editor, SDL_SCANCODE_A, true); }, 0},
        {"Duplicate", [&] { ctrlKey(editor, SDL_SCANCODE_D); }, 0},
        {"Delete", [&] { editor.window->deleteSelection(); }, 0},
        {"an inspector edit",
         [&]
         {
             // The inspector needs turns after the selection to build its editor for the object.
             // The handler is then called directly, as if the position field had been changed.
             selectionManager->selectObject(target, false, true);
             editor.turns(2);
             auto* panel = dynamic_cast<ObjectEditor2*>(inspectorWindow->currentEditor);
             ASSERT_NE(nullptr, panel);
             panel->onPositionChanged(Ogre::Vector3(2, 0, 0));
         },
         0},
        {"a hierarchy drop",
         [&]
         {
             ASSERT_TRUE(clickMenu(editor, {"Create Object", "Empty"}));
             Ogre::SceneNode* other = onlySelected();
             TreeView& tree = *hierarchyWindow->treeView;
             // The target's row is looked up by the node's name, searching down from the root, and
             // the new object is put under it as a drop would do.
             hierarchyWindow->reparentNodes(tree.getNodeByAlias(target->getName(), tree.root, true),
                                            {other->getName()});
         },
         0},
        {"a gizmo drag",
         [&]
         {
             // The case that does add a step; it shows that the zeros above do not come from a
             // stack which records nothing.
             MainWindow::onTransformBegin({target});
             target->setPosition(5, 0, 0);
             MainWindow::onTransformEnd({target});
         },
         1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Some edits leave another object selected or none at all, so each case begins by
        // selecting the target again.
        selectionManager->selectObject(target, false, true);
        editor.turns(1);
        // The difference is checked and not the total, so the cases do not depend on what earlier
        // ones left on the stack.
        const int before = Undo::getStepCount();
        c.edit();
        editor.turns(2);
        EXPECT_EQ(before + c.steps, Undo::getStepCount());
        if (c.steps == 0 && std::string(c.what) == "Delete")
        {
            // Something to select again for the cases after it.
            ASSERT_TRUE(clickMenu(editor, {"Create Object", "Empty"}));
            // The old target was destroyed by the edit. The later cases reach the new one through
            // their captured reference; without this line they would use a dangling pointer.
            target = onlySelected();
        }
    }
}

TEST(AddComponentMenu, theInspectorShowsTheNewComponentWithoutAReselection)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    ASSERT_TRUE(clickMenu(editor, {"Create Object", "Empty"}));
    // Gives the inspector time to show the object while it has no component yet, so the group
    // found later must come from an update and not from the first build.
    editor.turns(2);
    ASSERT_NE(nullptr, onlySelected());
    ASSERT_TRUE(clickMenu(editor, {"Add Component", "Physics", AddComponentCommand::menuLabel(ComponentKind::RigidBody)}));
    editor.turns(2);
    ASSERT_NE(nullptr, inspectorWindow->currentEditor);
    // The editor is read after the turns because adding a component may rebuild it; a pointer
    // taken earlier could be out of date.
    TreeView& tree = *inspectorWindow->currentEditor->treeView;
    TreeNode* group = tree.getNodeByPath("Components", tree.root);
    ASSERT_NE(nullptr, group) << "the Components group came with the rebuild";
    // Exactly one entry is expected, so a component listed twice after the rebuild would fail
    // here.
    ASSERT_EQ(1u, group->children.size());
    EXPECT_EQ("Rigidbody", group->children[0]->name);
}

/*
 * Starts a real editor on a temporary project, drops assets on the scene view and checks what
 * arrives in the scene, what is selected and which inspector panel shows. The fixture fills the
 * assets folder during a first run of the editor and tests in a second one. A drop is made either
 * by dragging a tree row with simulated input or by calling dropAsset directly, which skips the
 * drag. Results are read from the editor's globals, so the helpers work only between start and
 * stop.
 */
#include "Support/Editor/EditorSession.h"
#include "Support/Editor/RowDragSource.h"

#include "Editor/Inspector/InspectorPanel.h"
#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Inspector/ObjectSummaryEditor.h"
#include "Editor/Inspectors/CameraEditor2.h"
#include "Editor/Inspectors/EntityEditor.h"
#include "Editor/Inspectors/LightEditor2.h"
#include "Editor/Inspector/TreeNode.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/SceneTools/SceneObjectCreator.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Editor/Shell/Undo.h"
#include "Editor/Shell/SceneViewWindow.h"
#include "Engine/Import/TestModels.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scene/SceneSerializer.h"
#include "Engine/Services/Engine.h"
#include "Engine/Terrain/VegetationManager.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreMesh.h>
#include <OgreMeshManager.h>
#include <OgreMeshSerializer.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace
{
// The kind of the inspector's panel; None when it shows none.
InspectorPanel shownPanel()
{
    // With no editor shown the pointer is null, every cast below yields null, and the result is
    // None.
    PropertyEditor* shown = inspectorWindow->currentEditor;
    // A summary editor serves several kinds and carries its own, so its field is the answer; the
    // casts after it tell the kind by the class alone.
    if (auto* panel = dynamic_cast<ObjectSummaryEditor*>(shown))
        return panel->kind;
    if (dynamic_cast<EntityEditor*>(shown))
        return InspectorPanel::Entity;
    if (dynamic_cast<CameraEditor2*>(shown))
        return InspectorPanel::Camera;
    if (dynamic_cast<LightEditor2*>(shown))
        return InspectorPanel::Light;
    // One class stands behind both the plain object panel and the UI panels, so the cast alone
    // cannot tell them apart and the name has to decide.
    auto* panel = dynamic_cast<ObjectEditor2*>(shown);
    if (!panel)
        return InspectorPanel::None;
    // A kind with a panel of its own is told by the panel's name.
    for (InspectorPanel kind :
         {InspectorPanel::UICanvas, InspectorPanel::UIButton, InspectorPanel::UIText, InspectorPanel::UIImage})
        if (panel->name == ObjectSummaryEditor::panelName(kind))
            return kind;
    // An object panel with none of the four UI names is the general one, as for a mixed selection.
    return InspectorPanel::Object;
}

// Counts direct children of the root that the engine regards as the user's. A dropped model with
// child nodes of its own therefore adds one, not one for each part.
size_t countUserNodes()
{
    size_t count = 0;
    for (Ogre::Node* child : engine.sceneManager->getRootSceneNode()->getChildren())
        if (Engine::isUserObject(static_cast<Ogre::SceneNode*>(child)))
            ++count;
    return count;
}

// Needs a running editor, because the light is built in the live scene before it is saved.
// Destroying the node afterwards keeps it out of later node counts and leaves just the file.
void writePrefab(const std::string& path)
{
    Ogre::SceneNode* node = SceneObjectCreator::createLight(engine.sceneManager, Ogre::Light::LT_POINT);
    SceneSerializer().SavePrefab(node, path);
    engine.destroySceneNode(node);
}

// Builds a flat 4 by 4 tile facing up, of a single segment, and writes it to disk. The export must
// come before the removal. Once removed from the manager, the mesh exists just as the file, under
// a name other than the one it was built with.
void writeMesh(const std::string& path)
{
    Ogre::MeshManager& meshes = Ogre::MeshManager::getSingleton();
    Ogre::MeshPtr mesh = meshes.createPlane("DropTestTile", "Assets", Ogre::Plane(Ogre::Vector3::UNIT_Y, 0.0f), 4, 4, 1,
                                            1, true, 1, 1.0f, 1.0f, Ogre::Vector3::UNIT_Z);
    Ogre::MeshSerializer().exportMesh(mesh.get(), path);
    meshes.remove(mesh);
}

// One row to drag and the state expected after the drop. Where adds is false the test leaves the
// loop body early, so alias and panel are not looked at.
struct DropCase
{
    const char* path;  // relative to the assets folder
    bool adds;         // a node under the mouse, selected
    const char* alias; // of the added node
    // Compared with whether a terrain exists after the drop, not with whether this drop loaded it.
    // Since the terrain stays, such a case has to come after those that expect none.
    bool loadsTerrain;
    InspectorPanel panel;        // that the selection of the added node shows
    const char* tree = "Assets"; // the name of the tree the row is dragged from
};
}

// A project whose assets folder holds a prefab, a mesh, a model, a terrain and a picture, and a deleted prefab.
class SceneViewDrop : public ::testing::Test
{
protected:
    // Runs the editor twice. The model and the picture are plain bytes and can be written
    // beforehand, while prefabs, mesh and terrain need the engine of the first run to produce
    // them.
    void SetUp() override
    {
        editor.folder.writeFile("Project/Assets/Props/Crate.fbx",
                                TestModels::binaryFbx(*TestModels::cubeScene(false, false)));
        editor.folder.writeFile("Project/Assets/Textures/Rock.png", "not looked at");
        ASSERT_TRUE(editor.start()) << (editor.messageBoxes.empty() ? "" : editor.messageBoxes.back());
        std::filesystem::create_directories(assetsPath + "Prefabs");
        std::filesystem::create_directories(assetsPath + "Meshes");
        writePrefab(assetsPath + "Prefabs/Lamp.prefab");
        writePrefab(assetsPath + "Prefabs/Gone.prefab");
        // The file is written and then deleted, so its row names a well-formed asset path with
        // nothing behind it. A failed deletion would turn the case into an ordinary prefab drop,
        // hence the assertion.
        ASSERT_EQ(0, std::remove((assetsPath + "Prefabs/Gone.prefab").c_str()));
        writeMesh(assetsPath + "Meshes/Tile.mesh");
        ASSERT_TRUE(engine.vegetationManager);
        engine.vegetationManager->loadTerrain(0, 0, assetsPath + "Ground.terrain");
        // The terrain has to be gone again, as the drop test expects none until Ground.terrain is
        // dropped.
        engine.vegetationManager->removeTerrain();
        // Found in the assets' resources as a project that holds them from the start finds them.
        editor.stop();
        ASSERT_TRUE(editor.start()) << (editor.messageBoxes.empty() ? "" : editor.messageBoxes.back());
        editor.turns(2);
    }
    void TearDown() override { editor.stop(); }

    EditorSession editor;
};

TEST_F(SceneViewDrop, assetsDroppedOnTheImageArriveUnderTheMouse)
{
    // Window coordinates for the simulated mouse, unlike the image-relative ones that dropAsset
    // takes in the tests below.
    const int dropX = editor.sceneCentreX(), dropY = editor.sceneCentreY();
    // Drawn in front of the scene image, away from its centre; it leaves before the editor stops.
    RowDragSource source(sceneViewWindow->getImageX() + 20, sceneViewWindow->getImageY() + 60);
    const DropCase cases[] = {
        {"Prefabs/Lamp.prefab", true, "Lamp", false, InspectorPanel::Light},
        {"Meshes/Tile.mesh", true, "Tile", false, InspectorPanel::Entity},
        {"Props/Crate.fbx", true, "Crate", false, InspectorPanel::Object},
        {"Prefabs/Gone.prefab", false, "", false, InspectorPanel::None},
        {"Textures/Rock.png", false, "", false, InspectorPanel::None},
        // A row of another tree whose path reads like an asset's is no asset.
        {"Prefabs/Lamp.prefab", false, "", false, InspectorPanel::None, "Hierarchy"},
        {"Ground.terrain", false, "", true, InspectorPanel::None},
    };
    for (const DropCase& entry : cases)
    {
        SCOPED_TRACE(entry.path);
        // Clears the selection left by the previous case, so that whatever is selected after the
        // drag came from this drop.
        selectionManager->selectObject(nullptr, false, true);
        TreeView assets;
        assets.name = entry.tree;
        TreeNode* parent = assets.root;
        std::string rest = entry.path;
        // Turns the leading parts of the path into nested folder nodes and leaves the file name in
        // rest. For "Props/Crate.fbx" the slash is at 5: a folder "Props" is added, six characters
        // are erased and "Crate.fbx" remains. "Ground.terrain" has no slash, so its row hangs
        // directly under the root.
        for (size_t slash; (slash = rest.find('/')) != std::string::npos; rest.erase(0, slash + 1))
        {
            TreeNode* folder = new TreeNode(&assets);
            folder->name = folder->alias = rest.substr(0, slash);
            parent->addChild(folder);
            parent = folder;
        }
        TreeNode& row = *new TreeNode(&assets);
        row.name = row.alias = rest;
        parent->addChild(&row);
        // Makes sure the hand-built tree gives back the path it was made from; otherwise a refused
        // drop could pass for the wrong reason.
        ASSERT_EQ(entry.path, row.getPath());
        source.row = &row;
        // Taken anew for each case, because nodes added by earlier drops stay in the scene.
        const size_t before = countUserNodes();
        // Nothing under the image's centre: the asset lands 30 units along the camera's ray.
        const Ogre::Vector3 expected = editorCamera->getCameraToViewportRay(0.5f, 0.5f).getPoint(30.0f);

        dragRowTo(editor, source, dropX, dropY);
        // The row belongs to a tree local to this pass of the loop. The source must let go of it
        // before the checks, which can leave the body early through continue or a failed
        // assertion.
        source.row = nullptr;

        EXPECT_EQ(entry.loadsTerrain, engine.vegetationManager->getTerrain() != nullptr);
        const auto& selected = selectionManager->getSelectedObjects();
        if (!entry.adds)
        {
            // The node count is compared only when no terrain is expected; the terrain case checks
            // that a terrain exists and that nothing was selected.
            if (!entry.loadsTerrain)
            {
                EXPECT_EQ(before, countUserNodes());
            }
            EXPECT_TRUE(selected.empty());
            continue;
        }
        EXPECT_EQ(before + 1, countUserNodes());
        // Has to stop the test on failure, since front() on an empty vector is undefined.
        ASSERT_EQ(1u, selected.size());
        Ogre::SceneNode* node = selected.front();
        EXPECT_EQ(engine.sceneManager->getRootSceneNode(), node->getParent());
        EXPECT_EQ(entry.alias, asGameObject(node)->getAlias());
        // Allows a quarter of a unit between the drop point and the ray through the exact centre
        // of the image.
        EXPECT_LT(node->_getDerivedPosition().distance(expected), 0.25f)
            << node->_getDerivedPosition() << " instead of " << expected;
        // Compared as ints so that a failure prints readable numbers.
        EXPECT_EQ(int(entry.panel), int(shownPanel()));
        // A drop creates an object, which is no undo step.
        EXPECT_FALSE(Undo::canUndo());
    }
}

// A selection of one kind shows that kind's panel and a mixed one the general object panel. A bare
// node has no say beside a light: the two together show Light, while the bare node alone shows
// Object.
TEST(SelectionHandler, theInspectorPanelFollowsTheKindOfTheSelectedObjects)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    Ogre::SceneManager* scene = engine.sceneManager;
    Ogre::SceneNode* light = SceneObjectCreator::createLight(scene, Ogre::Light::LT_POINT);
    Ogre::SceneNode* camera = SceneObjectCreator::createCamera(scene);
    Ogre::SceneNode* empty = SceneObjectCreator::createEmpty(scene);
    Ogre::SceneNode* canvas = SceneObjectCreator::createUICanvas(scene);
    Ogre::MeshPtr tile = Ogre::MeshManager::getSingleton().createPlane(
        "SelectionTestTile", "Assets", Ogre::Plane(Ogre::Vector3::UNIT_Y, 0.0f), 1, 1, 1, 1, true, 1, 1.0f, 1.0f,
        Ogre::Vector3::UNIT_Z);
    Ogre::SceneNode* entity = scene->getRootSceneNode()->createChildSceneNode("Tile");
    entity->attachObject(scene->createEntity("Tile", tile));
    tile.reset(); // OGRE's mesh manager must hold the last reference when the editor stops
    // Made straight through OGRE with nothing attached, unlike the empty above, which comes from
    // the editor's own creator.
    Ogre::SceneNode* bare = scene->getRootSceneNode()->createChildSceneNode("Bare");
    const struct
    {
        const char* label;
        std::vector<Ogre::SceneNode*> nodes;
        InspectorPanel panel;
    } cases[] = {
        {"one light", {light}, InspectorPanel::Light},
        {"a light and a camera", {light, camera}, InspectorPanel::Object},
        {"an empty and an entity", {empty, entity}, InspectorPanel::Object},
        {"one entity", {entity}, InspectorPanel::Entity},
        {"one camera", {camera}, InspectorPanel::Camera},
        {"one canvas", {canvas}, InspectorPanel::UICanvas},
        {"a bare node and a light", {bare, light}, InspectorPanel::Light},
        {"a bare node", {bare}, InspectorPanel::Object},
        {"nothing", {}, InspectorPanel::None},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.label);
        // No turn runs between the selection and the check, so the panel has to change within this
        // call.
        selectionManager->selectObjects(entry.nodes, nullptr, true, false);
        EXPECT_EQ(int(entry.panel), int(shownPanel()));
        // The empty selection leaves no editor whose name could be compared.
        if (inspectorWindow->currentEditor)
        {
            EXPECT_EQ(ObjectSummaryEditor::panelName(entry.panel), inspectorWindow->currentEditor->name);
        }
    }
    editor.stop();
}

// Pins down when the selection changes: a mesh is selected by the time dropAsset returns, a model
// or prefab only once a turn has run.
TEST_F(SceneViewDrop, aMeshIsSelectedAtOnceAModelOrPrefabAfterTheFrame)
{
    // Half the image's size, so the point is relative to the image's corner and not to the
    // window's.
    const float x = sceneViewWindow->getImageWidth() / 2, y = sceneViewWindow->getImageHeight() / 2;
    const struct
    {
        const char* path;
        bool atOnce;
    } cases[] = {{"Meshes/Tile.mesh", true}, {"Props/Crate.fbx", false}, {"Prefabs/Lamp.prefab", false}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.path);
        selectionManager->selectObject(nullptr, false, true);
        sceneViewWindow->dropAsset(entry.path, x, y);
        // Read before any turn: 1 for the mesh, 0 for the other two. After the turn below all
        // three give 1.
        EXPECT_EQ(entry.atOnce ? 1u : 0u, selectionManager->getSelectedObjects().size());
        editor.turns(1);
        EXPECT_EQ(1u, selectionManager->getSelectedObjects().size());
    }
}

// The prefab outside really exists, so a missing file cannot be what keeps the scene unchanged.
TEST_F(SceneViewDrop, aDroppedPathOutsideTheAssetsFolderOpensNothing)
{
    std::filesystem::create_directories(editor.folder.path() + "Project/Outside");
    writePrefab(editor.folder.path() + "Project/Outside/Outside.prefab");
    const size_t before = countUserNodes();
    const float x = sceneViewWindow->getImageWidth() / 2, y = sceneViewWindow->getImageHeight() / 2;
    // Both paths lead to the same file. The second begins inside the assets folder: Prefabs, up to
    // Assets, up to Project, then Outside. Looking at the start of the path alone would let it
    // through.
    for (const char* path : {"../Outside/Outside.prefab", "Prefabs/../../Outside/Outside.prefab"})
    {
        SCOPED_TRACE(path);
        // Empties the console so that the last message read below belongs to this drop.
        consoleWindow->clear();
        sceneViewWindow->dropAsset(path, x, y);
        editor.turns(1);
        EXPECT_EQ(before, countUserNodes());
        ASSERT_FALSE(consoleWindow->messages.empty());
        // The message quotes the path as it was dropped, with its dots unresolved.
        EXPECT_EQ("The dropped path \"" + std::string(path) + "\" is not inside the assets folder",
                  consoleWindow->messages.back().text);
    }
}

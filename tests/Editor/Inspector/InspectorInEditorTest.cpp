/*
 * Runs the inspector inside a started editor session and checks which panel it shows, what its
 * rows hold and how they react to the scene. Most tests follow one path: start the session, change
 * the scene or the shown panel, let the editor take some turns, then read the rows through the
 * panel's tree view. The turns matter, because the tests look at the inspector only after the
 * editor has had time to act on a change. The last test skips the window and asks the
 * panel-choosing function directly. The tests share the editor's global engine, selection manager
 * and inspector window, so each one stops its session at the end.
 */
#include "Support/Editor/EditorSession.h"
#include "Support/Editor/HierarchyDriver.h"

#include "Editor/Inspector/HierarchyWindow.h"
#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Inspector/ObjectSummaryEditor.h"
#include "Editor/Inspector/PropEditorHost.h"
#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspector/PropVectorRows.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/SceneTools/SceneObjectCreator.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Components/AudioListener.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"

#include <OgreLight.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

namespace
{
// Lists the direct children of the hidden root in display order; rows nested deeper are left out,
// so a component that is added under a heading does not change the result.
std::vector<std::string> topRowNames(const PropertyEditor& panel)
{
    std::vector<std::string> names;
    for (const TreeNode* row : panel.treeView->root->children)
        names.push_back(row->name);
    return names;
}

PropString* stringRow(PropertyEditor& panel, const std::string& path)
{
    // The cast is unchecked: the path must lead to a string row, or reading its value is
    // undefined.
    return static_cast<PropString*>(panel.treeView->getNodeByPath(path, panel.treeView->root));
}
}

// The shell's selection shows the object panel, named for the kind, whose transform rows follow the gizmo.
TEST(InspectorInEditor, theSelectionShowsItsPanelWhichFollowsTheGizmo)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    Ogre::SceneNode* lamp = SceneObjectCreator::createLight(engine.sceneManager, Ogre::Light::LT_POINT);
    // The alias and position are set before the selection, so the panel's first values can be
    // compared with them.
    asGameObject(lamp)->setAlias("Desk Lamp");
    lamp->setPosition(1, 2, 3);
    selectionManager->selectObject(lamp, false, true);
    editor.turns(2);
    ASSERT_NE(nullptr, inspectorWindow->currentEditor);
    // This reference and the row pointers taken from it belong to the panel shown now. They must
    // not be used once the panel has been rebuilt, which is why it is fetched again further down.
    PropertyEditor& panel = *inspectorWindow->currentEditor;
    EXPECT_EQ("LightEditor", panel.name);
    const std::vector<std::string> objectRows = {
        "Enabled",           "Name",      "Tag",     "Layer",     "Static batching", "Lightmap Static",
        "Navigation Static", "Transform", "Scripts", "Components"};
    // The light's panel is the common object rows followed by one of its own. The same list is
    // compared again after a component is added.
    std::vector<std::string> expected = objectRows;
    expected.push_back("Light");
    EXPECT_EQ(expected, topRowNames(panel));
    EXPECT_EQ("Desk Lamp", stringRow(panel, "Name")->value);
    auto* position =
        static_cast<PropVector3*>(panel.treeView->getNodeByPath("Transform/Position", panel.treeView->root));
    EXPECT_EQ(Ogre::Vector3(1, 2, 3), position->value);

    // The shell hands the gizmo's moves on to the panel.
    lamp->setPosition(-4, 0.5f, 0);
    // Moving the node is not enough here: the test sends the notification itself, as a gizmo drag
    // would, and gives the editor one turn before reading the row. The coordinates are exact in
    // binary, so they can be compared without a tolerance.
    selectionManager->onTransformChanged(selectionManager->getSelectedObjects());
    editor.turns(1);
    EXPECT_EQ(Ogre::Vector3(-4, 0.5f, 0), position->value);

    // Components added by the shell come in with the rebuild it asks for.
    asGameObject(lamp)->addComponent(new AudioListener(lamp));
    inspectorWindow->updateCurrentEditor();
    editor.turns(2);
    ASSERT_NE(nullptr, inspectorWindow->currentEditor);
    PropertyEditor& rebuilt = *inspectorWindow->currentEditor;
    // The top level is unchanged, so the new component must have gone in under the Components
    // heading.
    EXPECT_EQ(expected, topRowNames(rebuilt));
    TreeNode* components = rebuilt.treeView->getNodeByPath("Components", rebuilt.treeView->root);
    // An assertion rather than an expectation, because front() on an empty list is undefined.
    ASSERT_EQ(1u, components->children.size());
    EXPECT_EQ("AudioListener", components->children.front()->name);
    editor.saveWindow(screenshotFolder() + "Inspector-light.png");
    editor.turns(1);

    // Selecting nothing must leave the inspector without a panel, not with the last one.
    selectionManager->selectObject(nullptr, false, true);
    editor.turns(1);
    EXPECT_EQ(nullptr, inspectorWindow->currentEditor);
    editor.stop();
}

// Every kind of row in the real editor's inspector, for the eye.
TEST(InspectorInEditor, aPanelOfEveryRowKindIsDrawnInTheInspector)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    // The panel and its rows are created with new and handed over: rows to their parent, the panel
    // to the inspector. The test deletes none of them itself. Apart from the start, nothing is
    // asserted; the result is the saved picture.
    PropertyEditor* panel = new PropertyEditor();
    Property* values = new Property(panel, "Values");
    // One flag per axis in the order of the labels, so X and Z are ticked and Y is not.
    const bool freeze[3] = {true, false, true};
    values->addChild(new PropBool(panel, "Enabled", true));
    values->addChild(new PropBool3(panel, "Freeze", "X", "Y", "Z", freeze));
    values->addChild(new PropInt(panel, "Count", 12));
    values->addChild(new PropFloat(panel, "Range", 7.5f));
    values->addChild(new PropString(panel, "Tag", "Player"));
    auto* combo = new PropComboBox(panel, "Shadows", {"Off", "Hard", "Soft"});
    // The entry is chosen by its text, which has to match one in the list above; here it is the
    // third.
    combo->setCurrentItem("Soft");
    values->addChild(combo);
    values->addChild(new PropColorPicker(panel, "Colour", Ogre::ColourValue(1.0f, 0.6f, 0.2f, 1.0f)));
    values->addChild(new PropGameObject(panel, "Target", nullptr));
    values->addChild(new PropButton(panel, "Bake", "Bake now"));
    panel->addProperty(values);
    Property* vectors = new Property(panel, "Vectors");
    vectors->addChild(new PropVector2(panel, "Size", Ogre::Vector2(1, 2)));
    vectors->addChild(new PropVector3(panel, "Position", Ogre::Vector3(1, 2, 3)));
    vectors->addChild(new PropVector4(panel, "Plane", Ogre::Vector4(0, 1, 0, 5)));
    vectors->addChild(new PropMatrix3(panel, "Basis", Ogre::Matrix3::IDENTITY));
    panel->addProperty(vectors);
    PropertyEditor* nested = new PropertyEditor();
    // The row is built with the nested panel as its editor, while the host row around it is built
    // with the outer one. Each row has to name the panel it is added to.
    nested->addProperty(new PropFloat(nested, "Mass", 1.0f));
    panel->addProperty(new PropEditorHost(panel, "Rigidbody", nested));
    inspectorWindow->setEditor(panel);
    // The panel gets a few turns to be laid out and drawn before the window is saved.
    editor.turns(3);
    editor.saveWindow(screenshotFolder() + "Inspector-rows.png");
    editor.turns(1);
    // Takes the panel away while the editor is still running, so the shutdown starts with an empty
    // inspector.
    inspectorWindow->setEditor(nullptr);
    editor.stop();
}

// The rows left open in the shown panel come back after the editor is restarted.
TEST(InspectorInEditor, theShownPanelsOpenRowsSurviveARestart)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    Ogre::SceneNode* lamp = SceneObjectCreator::createLight(engine.sceneManager, Ogre::Light::LT_POINT);
    selectionManager->selectObject(lamp, false, true);
    editor.turns(2);
    ASSERT_NE(nullptr, inspectorWindow->currentEditor);
    PropertyEditor& panel = *inspectorWindow->currentEditor;
    // The flag is set directly instead of clicking the row, so this covers the storing of the
    // state and not the mouse handling.
    panel.treeView->getNodeByPath("Transform", panel.treeView->root)->expanded = false;
    // One more turn with the row closed before the session ends.
    editor.turns(1);
    editor.stop();

    ASSERT_TRUE(editor.start());
    editor.turns(2);
    // The first lamp belonged to the scene of the stopped session, so its pointer is stale and a
    // new light is created. The remembered state therefore has to apply to another object of the
    // same kind.
    lamp = SceneObjectCreator::createLight(engine.sceneManager, Ogre::Light::LT_POINT);
    selectionManager->selectObject(lamp, false, true);
    editor.turns(2);
    ASSERT_NE(nullptr, inspectorWindow->currentEditor);
    PropertyEditor& again = *inspectorWindow->currentEditor;
    // The panel is a new one, so the closed row has to come from what was kept across the restart.
    EXPECT_FALSE(again.treeView->getNodeByPath("Transform", again.treeView->root)->expanded);
    editor.stop();
}

// An object field takes a row dragged from the hierarchy, as the panels that refer to other objects set it up.
TEST(InspectorInEditor, anObjectFieldTakesARowDraggedFromTheHierarchy)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    Ogre::SceneNode* crate = SceneObjectCreator::createEmpty(engine.sceneManager);
    asGameObject(crate)->setAlias("Crate");
    // The hierarchy has to list the new node before its row can be looked up and dragged.
    hierarchyWindow->refresh();
    selectionManager->selectObject(crate, false, true);
    editor.turns(2);

    PropertyEditor* panel = new PropertyEditor();
    auto* target = new PropGameObject(panel, "Target", nullptr);
    target->setSupportedFormats({"::SceneNode"});
    // The lambda holds a plain pointer to the row, so it may run only while the panel that
    // contains the row exists.
    target->setOnDropCallback(
        [target](TreeNode*, TreeNode* dropped)
        {
            // The dragged row's alias serves as the scene node's name. The lookup is guarded
            // because Ogre throws when asked for a node it does not have.
            if (engine.sceneManager->hasSceneNode(dropped->alias))
                target->setValue(engine.sceneManager->getSceneNode(dropped->alias));
        });
    panel->addProperty(target);
    inspectorWindow->setEditor(panel);
    editor.turns(2);

    HierarchyRowSpot spot;
    ASSERT_TRUE(findHierarchyRow(editor, crate, spot));
    ImGuiWindow* inspector = ImGui::FindWindowByName("Inspector");
    ASSERT_NE(nullptr, inspector);
    // Forty pixels in from the right edge, so the pointer comes down over the value side of the
    // rows.
    const int toX = int(inspector->InnerRect.Max.x - 40);
    const int fromY = (spot.top + spot.bottom) / 2;
    // The pointer settles on the middle of the row before the button goes down, so the press picks
    // up that row.
    editor.hover(spot.x, fromY);
    editor.press(SDL_BUTTON_LEFT, spot.x, fromY);
    const auto moveTo = [&editor](int x, int y)
    {
        // The system pointer is moved as well as the event sent, so code that polls the mouse and
        // code that reads events agree on the position.
        SDL_WarpMouseInWindow(editor.window->getSdlWindow(), x, y);
        editor.motion(x, y);
    };
    int y = int(inspector->InnerRect.Min.y);
    // Multiplying before dividing keeps the integer steps exact at the end: from x = 100 to 700
    // they are 200, 300 and so on up to 700. The movement in between lets ImGui see a drag and not
    // a jump.
    for (int step = 1; step <= 6; ++step)
        moveTo(spot.x + (toX - spot.x) * step / 6, fromY + (y - fromY) * step / 6);
    // Down the inspector until a line accepts the dragged row: the field's is the only one that does.
    while (y < inspector->InnerRect.Min.y + 120 && GImGui->DragDropAcceptIdPrev == 0)
        moveTo(toX, y += 2);
    // DragDropAcceptIdPrev is the target that accepted the payload in the previous frame, zero if
    // there was none. The search goes down 2 pixels at a time for about 120 pixels, and y stops
    // where a line accepted, so the release below happens at that same point.
    ASSERT_NE(0u, GImGui->DragDropAcceptIdPrev) << "no line of the inspector takes the row";
    editor.saveWindow(screenshotFolder() + "Inspector-object-drop.png");
    editor.release(SDL_BUTTON_LEFT, toX, y);
    editor.turns(2);
    // Checked first because the row belongs to this panel: if the drag had switched the selection
    // and replaced the panel, reading the row would be invalid.
    ASSERT_EQ(panel, inspectorWindow->currentEditor);
    EXPECT_EQ(crate, target->value);
    EXPECT_EQ("Crate", target->displayText());
    editor.stop();
}

// The panel of a selection is that of its one kind of first object; nodes with nothing attached go with any kind.
TEST(InspectorInEditor, aSelectionOfOneKindGetsThatKindsPanelAndAMixedOneTheObjectPanel)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    Ogre::SceneManager* scene = engine.sceneManager;
    Ogre::SceneNode* root = scene->getRootSceneNode();
    // A null object leaves the node bare, which is different from a node carrying an object of the
    // type "Empty": both kinds appear in the cases.
    const auto nodeWith = [&](const std::string& name, Ogre::MovableObject* object)
    {
        Ogre::SceneNode* node = root->createChildSceneNode(name);
        if (object)
            node->attachObject(object);
        return node;
    };
    // Ogre creates an object by type name only if a factory for that type is registered, so this
    // comes after the editor has started.
    Ogre::SceneNode* empty = nodeWith("Empty node", scene->createMovableObject("Empty node", "Empty"));
    Ogre::SceneNode* light = nodeWith("Light node", scene->createLight("Light node"));
    Ogre::SceneNode* otherLight = nodeWith("Other light node", scene->createLight("Other light node"));
    Ogre::SceneNode* camera = nodeWith("Camera node", scene->createCamera("Camera node"));
    Ogre::SceneNode* bare = nodeWith("Bare node", nullptr);
    // The order within a selection is part of each case. A bare node is put first and between two
    // lights to show that it is passed over, and the odd camera comes last to show that the nodes
    // after the first two count too.
    const struct
    {
        const char* what;
        std::vector<Ogre::SceneNode*> nodes;
        InspectorPanel panel;
    } cases[] = {
        {"nothing", {}, InspectorPanel::None},
        {"one light", {light}, InspectorPanel::Light},
        {"two lights with a bare node between", {light, bare, otherLight}, InspectorPanel::Light},
        {"a bare node first", {bare, camera}, InspectorPanel::Camera},
        {"bare nodes only", {bare}, InspectorPanel::Object},
        {"empties", {empty}, InspectorPanel::Object},
        {"a light and a camera", {light, camera}, InspectorPanel::Object},
        {"lights and a camera last", {light, otherLight, camera}, InspectorPanel::Object},
    };
    // The enum values are compared as integers so that a failure prints readable numbers, and the
    // label tells which case it was.
    for (const auto& test : cases)
        EXPECT_EQ(int(chooseInspectorPanel(test.nodes)), int(test.panel)) << test.what;
    editor.stop();
}

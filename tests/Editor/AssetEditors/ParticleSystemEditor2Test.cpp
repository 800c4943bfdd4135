// The particle system page in the running editor: the shell's choice of page, the system rows, emitters of the six
// shapes and affectors of the seven kinds added, edited and removed on every selected system, "Play", the scene file
// keeping what the rows edit, and the page driven through real ImGui frames with the pointer and the keyboard.
#include "Support/Editor/EditorSession.h"

#include "Editor/AssetEditors/ParticleSystemEditor2.h"
#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspector/PropVectorRows.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/SceneTools/SceneObjectCreator.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"

#include <OgreLight.h>
#include <OgreMath.h>
#include <OgreParticleAffector.h>
#include <OgreParticleEmitter.h>
#include <OgreParticleSystem.h>
#include <OgreParticleSystemRenderer.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreStringConverter.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
// GoogleTest makes a new fixture object for each test, so every test has its own editor session.
// The helpers fall into three groups: finding nodes and rows, changing rows through their
// callbacks, and driving real frames with pointer and keyboard. Row pointers belong to the page's
// tree and should be fetched again once the page has been rebuilt or the selection has changed.
class ParticleEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on an
        // editor that did not start.
        ASSERT_TRUE(editor.start());
        editor.turns(2);
    }
    // GoogleTest also runs this after a test was left early by a failed ASSERT, so the session is
    // stopped then too.
    void TearDown() override { editor.stop(); }

    // The alias is what byAlias looks for later, when the scene has been opened again and the old
    // node pointer is no use.
    Ogre::SceneNode* particles(const std::string& alias)
    {
        Ogre::SceneNode* node = SceneObjectCreator::createParticleSystem(engine.sceneManager);
        asGameObject(node)->setAlias(alias);
        return node;
    }
    static Ogre::ParticleSystem* systemOf(Ogre::SceneNode* node) { return ParticleSystemEditor2::systemOf(node); }
    // Walks the nodes below the scene root. Editor objects are ruled out before the game object is
    // asked for its alias. The first match wins, and null means that no node has the alias.
    Ogre::SceneNode* byAlias(const std::string& alias)
    {
        std::vector<Ogre::SceneNode*> nodes;
        Engine::collectChildNodes(engine.sceneManager->getRootSceneNode(), nodes);
        for (Ogre::SceneNode* node : nodes)
            if (!Engine::isEditorObject(node) && asGameObject(node)->getAlias() == alias)
                return node;
        return nullptr;
    }
    // The frames after the selection give the Inspector time to swap its page and build the rows,
    // so rows can be looked up as soon as this returns.
    void select(std::vector<Ogre::SceneNode*> nodes)
    {
        selectionManager->selectObjects(nodes, nullptr, true, true);
        editor.turns(2);
    }
    // Null when the Inspector shows another kind of editor or none. Tests use that to tell whether
    // the particle page was chosen.
    ParticleSystemEditor2* page() { return dynamic_cast<ParticleSystemEditor2*>(inspectorWindow->currentEditor); }
    // Paths are given relative to the page's own group: "Size" looks up "Particle system/Size",
    // and an empty path gives the group itself. The result is null without a particle page or when
    // the row is hidden.
    TreeNode* row(const std::string& path)
    {
        ParticleSystemEditor2* shown = page();
        const std::string full = path.empty() ? "Particle system" : "Particle system/" + path;
        return shown ? shown->treeView->getNodeByPath(full, shown->treeView->root) : nullptr;
    }
    // Null for a missing row and also for a row of another type, so a wrong row class shows up as
    // a null pointer in the test.
    template <class Row> Row* rowAs(const std::string& path) { return dynamic_cast<Row*>(row(path)); }
    // The group of emitter (affector) `index`: found by position, since groups of one type share a name.
    TreeNode* member(const std::string& list, size_t index)
    {
        // A hidden list and an index past its end both give null.
        TreeNode* group = row(list);
        return group && index < group->children.size() ? group->children[index] : nullptr;
    }
    // A null parent counts as one without children, so nested calls can be written without checks
    // in between: a missing outer group simply ends in null.
    static TreeNode* child(TreeNode* parent, const std::string& name)
    {
        for (TreeNode* each : parent ? parent->children : std::vector<TreeNode*>())
            if (each->name == name)
                return each;
        return nullptr;
    }
    // Reads the children in their order on the page, so comparing the result checks order as well
    // as names. Unlike child, it needs a parent that is not null.
    static std::vector<std::string> names(const TreeNode* parent)
    {
        std::vector<std::string> out;
        for (const TreeNode* each : parent->children)
            out.push_back(each->name);
        return out;
    }
    // A row's change as the widget reports it: the callback with the new value, then the page's edit notice.
    template <class Row, class Value> static void change(TreeNode* target, Value value)
    {
        auto* typed = dynamic_cast<Row*>(target);
        // The assertion leaves this helper alone, not the calling test, which goes on after the
        // failure has been recorded.
        ASSERT_NE(typed, nullptr) << (target ? target->name : std::string("no row"));
        typed->onChangeCallback(typed, value);
    }
    // Builds the rows again after the frame, as an add or a remove asks for, and runs that frame.
    void rebuild()
    {
        // Needs the particle page to be shown. Rows fetched before this call should be looked up
        // again afterwards.
        page()->updateEditor();
        editor.turns(2);
    }

    // --- The pointer in real frames ---
    static ImGuiWindow* inspector() { return ImGui::FindWindowByName("Inspector"); }
    // This is the item ImGui found under the pointer in the latest frame, and 0 when there was
    // none. It is out of date until a frame has run after a pointer move.
    static ImGuiID hovered() { return ImGui::GetCurrentContext()->HoveredId; }
    // The frame after the move is what makes hovered() speak of the new position.
    void pointAt(int x, int y)
    {
        SDL_WarpMouseInWindow(editor.window->getSdlWindow(), x, y);
        editor.turns(1);
    }
    // The pointer is moved and given a frame before the button goes down, so the item is already
    // hovered when the press arrives.
    void click(int x, int y, Uint8 button = SDL_BUTTON_LEFT)
    {
        pointAt(x, y);
        editor.press(button, x, y);
        editor.release(button, x, y);
        editor.turns(1);
    }
    // Rebuilds the ID ImGui gives a tree row. The hash starts from the window's ID and takes in
    // the alias of each ancestor, outermost first, and then the row's own. For "Size" that is the
    // window, the "Particle system" group and the row. It uses aliases, not the displayed names,
    // so it has to follow the way the tree pushes its IDs.
    static ImGuiID rowId(const TreeNode* target)
    {
        std::vector<const TreeNode*> chain;
        // Climbs from the row towards the root and inserts at the front, which leaves the chain
        // outermost first. The tree's root is left out of the hash.
        for (const TreeNode* current = target; current && current != current->tree->root; current = current->parent)
            chain.insert(chain.begin(), current);
        ImGuiID id = inspector()->ID;
        for (const TreeNode* link : chain)
            id = ImHashStr(link->alias.c_str(), 0, id);
        return id;
    }
    // The middle line of the row's tree item in the Inspector, scrolling the row into view; -1 when not found.
    int rowLine(TreeNode* target)
    {
        ImGuiWindow* window = inspector();
        if (!window || !target)
            return -1;
        // The number of groups above the row, without the root: 0 for the page's group, 1 for
        // "Size" and 4 for the "Width" of a box emitter. It sets how far the row is indented.
        int depth = 0;
        bool opened = false;
        for (TreeNode* up = target; up->parent && up->parent != up->tree->root; up = up->parent)
        {
            ++depth;
            opened = opened || !up->parent->expanded;
            // A row inside a closed group is not drawn and could not be hovered, so the groups
            // above it are opened. The frames below run only if one of them was closed.
            up->parent->expanded = true;
        }
        if (opened)
            editor.turns(2);
        // Where it is, then scrolled to the end, then to the top.
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            const ImGuiID id = rowId(target);
            int first = -1, last = -1;
            // Scans the visible part of the window from the top in steps of 3 pixels and runs a
            // frame at every step, so a lookup can take many frames.
            for (int y = int(window->InnerRect.Min.y) + 1; y < int(window->InnerRect.Max.y); y += 3)
            {
                // The probe moves right with the indent, 14 pixels a level, to land on the row's
                // tree item: depth 1 tests at 58 pixels from the window's left edge, depth 4 at
                // 100.
                pointAt(int(window->Pos.x + 30) + 14 * (depth + 1), y);
                // The first hit sets both ends and later hits move the last one alone. Once the
                // row has been left, the scan stops.
                if (hovered() == id)
                    last = first < 0 ? (first = y) : y;
                else if (first >= 0)
                    break;
            }
            // Hits from 100 to 118 give 109, the middle of the row.
            if (first >= 0)
                return (first + last) / 2;
            // The first pass searches at the current scroll position, the second at the end and
            // the third at the top. A row that shows in none of these gives -1.
            inspectorWindow->pendingScrollY = attempt == 0 ? window->ScrollMax.y : 0;
            editor.turns(2);
        }
        return -1;
    }
    // The items along the row's line other than its own tree item, left to right (middle x of each).
    std::vector<int> itemsOn(TreeNode* target, int y, int fromX)
    {
        ImGuiWindow* window = inspector();
        // On this line the row's own tree item is also hovered, so its ID is needed to tell it
        // from the buttons and fields.
        const ImGuiID own = rowId(target);
        std::vector<int> spots;
        ImGuiID previous = 0;
        int first = 0;
        for (int x = fromX; x < int(window->Pos.x + window->Size.x) - 4; x += 3)
        {
            pointAt(x, y);
            // The row's own item counts as empty space, so it adds no spot and separates the items
            // on either side of it.
            const ImGuiID id = hovered() == own ? 0 : hovered();
            // Still on the same item: its spot moves to the middle of what has been covered so
            // far. An item entered at 200 and still hovered at 230 has its spot at 215.
            if (id && id == previous)
            {
                spots.back() = (first + x) / 2;
                continue;
            }
            // Set to 0 over a gap as well, so the next item starts a new spot.
            previous = id;
            if (id)
                spots.push_back(first = x);
        }
        return spots;
    }
    // One call sends its whole text as a single event. A test that wants separate keystrokes calls
    // this once for each character.
    void typeText(const std::string& text)
    {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        std::strncpy(event.text.text, text.c_str(), sizeof(event.text.text) - 1);
        SDL_PushEvent(&event);
        editor.turns(1);
    }
    void pressKey(SDL_Scancode key)
    {
        // The frame between the two lets ImGui see the key held down before it is let go.
        editor.key(key, true);
        editor.turns(1);
        editor.key(key, false);
        editor.turns(1);
    }
    // Clicks the `index`-th item of the open popup, top first.
    bool clickInPopup(int index)
    {
        ImGuiContext& g = *ImGui::GetCurrentContext();
        // ImGui can list a popup as open before its window has been made, so the window pointer is
        // checked as well as the stack.
        if (g.OpenPopupStack.empty() || !g.OpenPopupStack.back().Window)
            return false;
        const ImGuiWindow* popup = g.OpenPopupStack.back().Window;
        const int x = int(popup->Pos.x + popup->Size.x / 2);
        // Collects the items in the order they are met from the top. Its size tells which item the
        // pointer is on: index 1 is clicked when the second one is added.
        std::vector<ImGuiID> seen;
        for (int y = int(popup->Pos.y) + 1; y < int(popup->Pos.y + popup->Size.y); y += 3)
        {
            pointAt(x, y);
            // Gaps are passed over, and an item several steps tall is counted once because it
            // equals the last one seen.
            if (!hovered() || (!seen.empty() && seen.back() == hovered()))
                continue;
            seen.push_back(hovered());
            if (int(seen.size()) == index + 1)
            {
                click(x, y);
                return true;
            }
        }
        // The popup has fewer items than asked for, and nothing was clicked.
        return false;
    }

    EditorSession editor;
};
}

TEST_F(ParticleEditor, theShellGivesParticleSystemsTheirPageWithTheSystemRowsInOrder)
{
    // The values set here differ from one another and are put in before the selection, so the rows
    // must have read them from the system.
    Ogre::SceneNode* a = particles("Sparks");
    Ogre::ParticleSystem* system = systemOf(a);
    system->setMaterialName("BaseWhite");
    system->setKeepParticlesInLocalSpace(true);
    system->setSpeedFactor(2.5f);
    system->setDefaultDimensions(3, 4);
    system->getRenderer()->setParameter("billboard_type", "oriented_self");
    select({a});

    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(page()->name, "ParticleSystemEditor");
    TreeNode* group = row("");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(page()->properties.back(), group) << "the group follows the object rows";
    EXPECT_EQ(names(group), (std::vector<std::string>{"Material", "Emit", "Local", "Billboard type", "Cast shadows",
                                                      "Speed", "Size", "Emitters", "Affectors"}));
    EXPECT_EQ(group->popupButtonText, "Play");
    EXPECT_EQ(rowAs<PropString>("Material")->value, "BaseWhite");
    EXPECT_TRUE(rowAs<PropString>("Material")->readOnly);
    EXPECT_TRUE(rowAs<PropBool>("Local")->value);
    EXPECT_FLOAT_EQ(rowAs<PropFloat>("Speed")->value, 2.5f);
    EXPECT_EQ(rowAs<PropVector2>("Size")->value, Ogre::Vector2(3, 4));
    auto* billboard = rowAs<PropComboBox>("Billboard type");
    // The checked access throws if no item is chosen, since an index of -1 turns into a huge size,
    // so the test fails instead of reading outside the list.
    EXPECT_EQ(billboard->items.at(size_t(billboard->currentItem)), "oriented_self");
    EXPECT_TRUE(row("Emitters")->children.empty()) << "a system without emitters shows the group with its + alone";
    EXPECT_EQ(row("Emitters")->popupItems, (std::vector<std::string>{"Point", "Box", "Cylinder", "Ellipsoid",
                                                                      "Hollow Ellipsoid", "Ring"}));
    EXPECT_EQ(row("Affectors")->popupItems,
              (std::vector<std::string>{"Linear Force", "Color Fade", "Color Fade 2", "Scale", "Rotation",
                                        "Color Interpolate", "Direction Randomize"}));

    // A mixed selection is no particle selection.
    Ogre::SceneNode* lamp = SceneObjectCreator::createLight(engine.sceneManager, Ogre::Light::LT_POINT);
    // With a light in the selection the page for plain objects takes over, so page() becomes null
    // while the Inspector still has an editor.
    select({a, lamp});
    EXPECT_EQ(page(), nullptr);
    EXPECT_NE(dynamic_cast<ObjectEditor2*>(inspectorWindow->currentEditor), nullptr);
}

// Both systems are changed through one row callback each time and then read back directly from
// OGRE, which shows that the callbacks reach the whole selection and not just the first system.
TEST_F(ParticleEditor, systemRowsWriteEverySelectedSystem)
{
    Ogre::SceneNode* a = particles("A");
    Ogre::SceneNode* b = particles("B");
    select({a, b});

    change<PropBool>(row("Emit"), false);
    change<PropBool>(row("Local"), true);
    change<PropBool>(row("Cast shadows"), true);
    change<PropFloat>(row("Speed"), 0.0f);
    change<PropVector2>(row("Size"), Ogre::Vector2(2, 7));
    change<PropComboBox>(row("Billboard type"), std::string("perpendicular_common"));
    for (Ogre::SceneNode* node : {a, b})
    {
        Ogre::ParticleSystem* system = systemOf(node);
        EXPECT_FALSE(system->getEmitting());
        EXPECT_TRUE(system->getKeepParticlesInLocalSpace());
        EXPECT_TRUE(system->getCastShadows());
        EXPECT_EQ(system->getSpeedFactor(), 0.0f);
        EXPECT_EQ(system->getDefaultWidth(), 2.0f);
        EXPECT_EQ(system->getDefaultHeight(), 7.0f);
        EXPECT_EQ(system->getRenderer()->getParameter("billboard_type"), "perpendicular_common");
    }

    // Speed 0 stops the simulation: an emitting system makes no particle however long it runs.
    change<PropBool>(row("Emit"), true);
    // The speed factor scales the time passed to the update: one second times 0 is no time, so a
    // rate of 100 yields nothing.
    systemOf(a)->addEmitter("Point")->setEmissionRate(100);
    systemOf(a)->_update(1.0f);
    EXPECT_EQ(systemOf(a)->getNumParticles(), 0u);

}

TEST_F(ParticleEditor, onlyMaterialRowsDropOnMaterialAndTheDropSetsEverySystem)
{
    Ogre::SceneNode* a = particles("A");
    Ogre::SceneNode* b = particles("B");
    select({a, b});
    TreeNode* material = row("Material");
    EXPECT_EQ(material->supportedFormats, (std::vector<std::string>{"material"}));
    // The format alone decides here, as no dragged node is given.
    EXPECT_TRUE(material->acceptsDrop("material", nullptr));
    EXPECT_FALSE(material->acceptsDrop("texture", nullptr));

    // A small tree takes the place of the asset list. The material name is made from the names on
    // the way to the dropped file, here "Effects" and "Smoke.material" joined by a slash.
    TreeView assets;
    TreeNode* folder = new TreeNode(&assets);
    folder->name = "Effects";
    assets.root->addChild(folder);
    TreeNode* file = new TreeNode(&assets);
    file->name = "Smoke.material";
    folder->addChild(file);
    material->onDrop(material, file);
    EXPECT_EQ(rowAs<PropString>("Material")->value, "Effects/Smoke.material");
    for (Ogre::SceneNode* node : {a, b})
        EXPECT_EQ(systemOf(node)->getMaterialName(), "Effects/Smoke.material");
}

namespace
{
// One shape of emitter: what to pick, which rows must appear, and one edit to its size with the
// parameter text it must leave behind.
struct EmitterCase
{
    // Position in the "+" menu, counted from 0.
    int item;
    // The type name OGRE reports, which is also the name of the emitter's group and of its size
    // sub-group. It can differ from the menu text, as "HollowEllipsoid" does from "Hollow
    // Ellipsoid".
    const char* type;
    std::vector<std::string> sizeRows; // empty: no sub-group
    const char* parameter;             // of the first size row
    float typed;                       // into the first size row
    // The text OGRE returns for the parameter after the edit.
    const char* written;
};
}

TEST_F(ParticleEditor, emittersOfEveryShapeAreAddedEditedAndRemoved)
{
    const std::vector<EmitterCase> cases = {
        {0, "Point", {}, "", 0, ""},
        {1, "Box", {"Width", "Height", "Depth"}, "width", 1.5f, "1.5"},
        {2, "Cylinder", {"Width", "Height", "Depth"}, "width", 1.5f, "1.5"},
        {3, "Ellipsoid", {"Width", "Height", "Depth"}, "width", 1.5f, "1.5"},
        {4, "HollowEllipsoid", {"Inner width", "Inner height", "Inner depth"}, "inner_width", 0.25f, "0.25"},
        {5, "Ring", {"Inner width", "Inner height"}, "inner_width", 0.25f, "0.25"},
    };
    Ogre::SceneNode* node = particles("Emitters");
    Ogre::ParticleSystem* system = systemOf(node);
    select({node});
    const std::vector<std::string> common = {"Enabled",  "Max angle", "Emission rate", "Start color", "Direction",
                                             "Duration", "Velocity",  "Repeat delay",  "Life time"};
    // Each round adds one emitter and removes it at the end, so the one under test is at index 0
    // every time.
    for (const EmitterCase& entry : cases)
    {
        SCOPED_TRACE(entry.type);
        page()->addEmitter(entry.item);
        rebuild();
        ASSERT_EQ(system->getNumEmitters(), 1u);
        ASSERT_EQ(system->getEmitter(0)->getType(), entry.type);
        TreeNode* group = member("Emitters", 0);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->name, entry.type);
        EXPECT_EQ(group->popupItems, std::vector<std::string>{"Remove"});
        std::vector<std::string> expected = common;
        // Shapes with a size have one more row at the end, a sub-group named after the type. A
        // point has none.
        if (!entry.sizeRows.empty())
            expected.push_back(entry.type);
        EXPECT_EQ(names(group), expected) << "no Size row: the scene file does not keep an emitter's own size";
        if (!entry.sizeRows.empty())
        {
            TreeNode* shape = child(group, entry.type);
            EXPECT_EQ(names(shape), entry.sizeRows);
            change<PropFloat>(shape->children.front(), entry.typed);
            EXPECT_EQ(system->getEmitter(0)->getParameter(entry.parameter), entry.written);
        }

        change<PropFloat>(child(group, "Max angle"), 90.0f);
        // The row is in degrees and OGRE's angle is compared in radians: 90 degrees are half of
        // pi.
        EXPECT_NEAR(system->getEmitter(0)->getAngle().valueRadians(), Ogre::Math::HALF_PI, 1e-6);
        change<PropFloat>(child(group, "Emission rate"), 40.0f);
        // OGRE keeps a start colour as a range with two ends. The one row sets both, which gives
        // particles a single start colour.
        change<PropColorPicker>(child(group, "Start color"), Ogre::ColourValue(0.2f, 0.4f, 0.6f, 0.8f));
        change<PropVector3>(child(group, "Direction"), Ogre::Vector3(0, 0, 1));
        // In the two-value rows x is the minimum and y the maximum.
        change<PropVector2>(child(group, "Duration"), Ogre::Vector2(5, 2));
        change<PropVector2>(child(group, "Velocity"), Ogre::Vector2(1, 3));
        change<PropVector2>(child(group, "Repeat delay"), Ogre::Vector2(0.5f, 0.75f));
        change<PropVector2>(child(group, "Life time"), Ogre::Vector2(2, 4));
        change<PropBool>(child(group, "Enabled"), false);
        Ogre::ParticleEmitter* emitter = system->getEmitter(0);
        EXPECT_EQ(emitter->getEmissionRate(), 40.0f);
        EXPECT_EQ(emitter->getColourRangeStart(), Ogre::ColourValue(0.2f, 0.4f, 0.6f, 0.8f));
        EXPECT_EQ(emitter->getColourRangeEnd(), Ogre::ColourValue(0.2f, 0.4f, 0.6f, 0.8f));
        EXPECT_EQ(emitter->getDirection(), Ogre::Vector3(0, 0, 1));
        EXPECT_EQ(emitter->getMinDuration(), 5.0f) << "passed as typed, the minimum above the maximum";
        EXPECT_EQ(emitter->getMaxDuration(), 2.0f);
        EXPECT_EQ(emitter->getMinParticleVelocity(), 1.0f);
        EXPECT_EQ(emitter->getMaxParticleVelocity(), 3.0f);
        EXPECT_EQ(emitter->getMinRepeatDelay(), 0.5f);
        EXPECT_EQ(emitter->getMaxRepeatDelay(), 0.75f);
        EXPECT_EQ(emitter->getMinTimeToLive(), 2.0f);
        EXPECT_EQ(emitter->getMaxTimeToLive(), 4.0f);
        EXPECT_FALSE(emitter->getEnabled());

        // Building the rows again makes them read the emitter anew, so the checks below cover the
        // way from the system back to the page.
        rebuild();
        group = member("Emitters", 0);
        EXPECT_NEAR(dynamic_cast<PropFloat*>(child(group, "Max angle"))->value, 90.0f, 1e-4);
        EXPECT_FALSE(dynamic_cast<PropBool*>(child(group, "Enabled"))->value);
        if (!entry.sizeRows.empty())
        {
            EXPECT_FLOAT_EQ(dynamic_cast<PropFloat*>(child(group, entry.type)->children.front())->value, entry.typed);
        }

        // Item 0 is "Remove", the one entry in the group's menu. The emitter is gone at once,
        // while its rows go with the rebuild below.
        group->onPopupItem(group, 0);
        EXPECT_EQ(system->getNumEmitters(), 0u);
        rebuild();
        EXPECT_TRUE(row("Emitters")->children.empty());
    }

    // The menu has six entries, 0 to 5, so 6 and -1 are the nearest values outside it.
    page()->addEmitter(6);
    page()->addEmitter(-1);
    rebuild();
    EXPECT_EQ(system->getNumEmitters(), 0u) << "an item outside the menu adds nothing";
}

// ParticleFX aborts on an inner size of 0 or of 1 and above: such a value is refused with a console line.
TEST_F(ParticleEditor, anInnerSizeOutsideTheOpenUnitRangeIsRefused)
{
    Ogre::SceneNode* node = particles("Hollow");
    Ogre::ParticleSystem* system = systemOf(node);
    system->addEmitter("HollowEllipsoid");
    system->addEmitter("Ring");
    select({node});
    for (size_t index : {0u, 1u})
    {
        // The size sub-group is the last child of an emitter's group, so it is found for both
        // types without using its name.
        TreeNode* shape = member("Emitters", index)->children.back();
        const std::string before = system->getEmitter(Ogre::ushort(index))->getParameter("inner_height");
        // Both limits are themselves refused, along with values beyond them. A nan compares false
        // with every number, so a check written as "too small or too large" would let it through.
        for (float typed : {0.0f, 1.0f, 1.5f, -0.5f, std::nanf("")})
        {
            change<PropFloat>(child(shape, "Inner height"), typed);
            EXPECT_EQ(system->getEmitter(Ogre::ushort(index))->getParameter("inner_height"), before) << typed;
        }
        // A value just inside the upper limit is taken, so the refusals above do not come from a
        // row that refuses everything.
        change<PropFloat>(child(shape, "Inner height"), 0.999f);
        EXPECT_EQ(system->getEmitter(Ogre::ushort(index))->getParameter("inner_height"), "0.999");
    }
    ASSERT_FALSE(consoleWindow->messages.empty());
    // The last value refused was nan, for the ring. Setting 0.999 afterwards adds no line, so that
    // message is still the latest.
    EXPECT_EQ(consoleWindow->messages.back().type, ConsoleWindow::Warning);
    EXPECT_EQ(consoleWindow->messages.back().text,
              "The inner size nan is not set: it is a fraction of the outer size, above 0 and below 1");
}

// OGRE's particle system and its plug-in end the program on these values; each is refused with a console line and
// the system keeps what it had.
TEST_F(ParticleEditor, valuesThatOgreAssertsOnAreRefusedRowByRow)
{
    Ogre::SceneNode* node = particles("Guarded");
    Ogre::ParticleSystem* system = systemOf(node);
    system->addEmitter("Box");
    system->addAffector("LinearForce");
    system->addAffector("Scaler");
    select({node});
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    TreeNode* box = member("Emitters", 0);
    TreeNode* force = member("Affectors", 0);
    TreeNode* scaler = member("Affectors", 1);
    // Joins the values that the cases below try to change into one text. Comparing it after a
    // refusal shows that neither the edited value nor one of the others has moved.
    const auto snapshot = [&] {
        const Ogre::ParticleEmitter* e = system->getEmitter(0);
        return Ogre::StringConverter::toString(system->getSpeedFactor()) + "|" +
               Ogre::StringConverter::toString(system->getDefaultWidth()) + " " +
               Ogre::StringConverter::toString(system->getDefaultHeight()) + "|" + e->getParameter("angle") + "|" +
               e->getParameter("emission_rate") + "|" + e->getParameter("colour") + "|" + e->getParameter("direction") +
               "|" + e->getParameter("velocity_min") + " " + e->getParameter("velocity_max") + "|" +
               e->getParameter("time_to_live_min") + " " + e->getParameter("time_to_live_max") + "|" +
               e->getParameter("width") + "|" + system->getAffector(0)->getParameter("force_vector") + "|" +
               system->getAffector(1)->getParameter("rate");
    };
    const std::string before = snapshot();
    const struct
    {
        // The row is looked up or used when the case runs, not when the table is made. The group
        // pointers fetched above stay in use because no case rebuilds the page.
        std::function<void()> type;
        // The full console line expected, including the refused value as it is written out.
        const char* line;
    } cases[] = {
        {[&] { change<PropFloat>(row("Speed"), inf); }, "The speed inf is not set: it must be a finite number"},
        {[&] { change<PropVector2>(row("Size"), Ogre::Vector2(-1, 2)); }, "The size -1 2 is not set: it cannot be negative"},
        {[&] { change<PropVector2>(row("Size"), Ogre::Vector2(1, nan)); }, "The size 1 nan is not set: it must be a finite number"},
        {[&] { change<PropFloat>(child(box, "Max angle"), nan); }, "The max angle nan is not set: it must be a finite number"},
        {[&] { change<PropFloat>(child(box, "Emission rate"), inf); },
         "The emission rate inf is not set: it must be a finite number"},
        {[&] { change<PropColorPicker>(child(box, "Start color"), Ogre::ColourValue(nan, 0, 0, 1)); },
         "The start color nan 0 0 1 is not set: it must be a finite number"},
        {[&] { change<PropVector3>(child(box, "Direction"), Ogre::Vector3(0, nan, 0)); },
         "The direction 0 nan 0 is not set: it must be a finite number"},
        {[&] { change<PropVector2>(child(box, "Velocity"), Ogre::Vector2(nan, 3)); },
         "The velocity nan 3 is not set: it must be a finite number"},
        {[&] { change<PropVector2>(child(box, "Life time"), Ogre::Vector2(-1, 3)); },
         "The life time -1 3 is not set: it cannot be negative"},
        {[&] { change<PropFloat>(child(child(box, "Box"), "Width"), inf); },
         "The width inf is not set: it must be a finite number"},
        {[&] { change<PropVector3>(child(force, "Force vector"), Ogre::Vector3(nan, 0, 0)); },
         "The force vector nan 0 0 is not set: it must be a finite number"},
        {[&] { change<PropFloat>(child(scaler, "Scale rate"), -inf); },
         "The scale rate -inf is not set: it must be a finite number"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        // Counted before the edit, so the check below demands exactly one new line and not merely
        // a matching older one.
        const size_t logged = consoleWindow->messages.size();
        c.type();
        ASSERT_EQ(consoleWindow->messages.size(), logged + 1);
        EXPECT_EQ(consoleWindow->messages.back().text, c.line);
        EXPECT_EQ(consoleWindow->messages.back().type, ConsoleWindow::Warning);
        // A refusal covers the whole row. For the size "1 nan" the width is a good number, yet it
        // must stay as it was too.
        EXPECT_EQ(snapshot(), before);
    }
    // A negative velocity is a direction of its own, and a size of 0 hides the particles: both are set.
    change<PropVector2>(child(box, "Velocity"), Ogre::Vector2(-2, 3));
    change<PropVector2>(row("Size"), Ogre::Vector2(0, 2));
    EXPECT_EQ(system->getEmitter(0)->getMinParticleVelocity(), -2.0f);
    EXPECT_EQ(system->getDefaultWidth(), 0.0f);
}

// As the user types it, keystroke by keystroke, into the Size row's first field.
TEST_F(ParticleEditor, aNegativeSizeTypedIntoItsFieldIsRefusedAndTheEditorGoesOn)
{
    Ogre::SceneNode* node = particles("Typed");
    Ogre::ParticleSystem* system = systemOf(node);
    // Known values to begin with, so a refused edit can be told from one that was half applied.
    system->setDefaultDimensions(3, 4);
    select({node});
    TreeNode* size = row("Size");
    const int y = rowLine(size);
    ASSERT_GE(y, 0) << "the Size row is not shown";
    // The search starts at the middle of the window, where the value fields are, and so passes
    // over the label.
    const std::vector<int> fields = itemsOn(size, y, int(inspector()->Pos.x + inspector()->Size.x / 2));
    ASSERT_FALSE(fields.empty());
    click(fields.front(), y);
    // The click has selected the field's text, so one Backspace empties it.
    pressKey(SDL_SCANCODE_BACKSPACE);
    // The two characters arrive in separate frames, so the row also meets the unfinished "-" on
    // its way to "-1".
    for (const char* key : {"-", "1"})
        typeText(key);
    pressKey(SDL_SCANCODE_RETURN);
    editor.turns(2);
    // The second field was not touched and still holds 4, which is why the message names the size
    // "-1 4".
    EXPECT_EQ(system->getDefaultWidth(), 3.0f);
    EXPECT_EQ(system->getDefaultHeight(), 4.0f);
    ASSERT_FALSE(consoleWindow->messages.empty());
    EXPECT_EQ(consoleWindow->messages.back().text, "The size -1 4 is not set: it cannot be negative");
}

TEST_F(ParticleEditor, emittersOfOneTypeEditTheirOwnAndRemovalRenumbers)
{
    Ogre::SceneNode* node = particles("Three");
    Ogre::ParticleSystem* system = systemOf(node);
    // The different rates mark the emitters, so they can be told apart after one has been removed
    // although they share a type and a group name.
    for (float rate : {10.0f, 20.0f, 30.0f})
        system->addEmitter("Box")->setEmissionRate(rate);
    select({node});
    ASSERT_EQ(row("Emitters")->children.size(), 3u);
    change<PropFloat>(child(member("Emitters", 1), "Box")->children.front(), 8.0f);
    EXPECT_EQ(system->getEmitter(1)->getParameter("width"), "8");
    EXPECT_NE(system->getEmitter(0)->getParameter("width"), "8");

    // With the first emitter gone, the one at rate 20 moves to index 0 and the one at 30 to index
    // 1.
    member("Emitters", 0)->onPopupItem(member("Emitters", 0), 0);
    rebuild();
    ASSERT_EQ(row("Emitters")->children.size(), 2u);
    EXPECT_FLOAT_EQ(dynamic_cast<PropFloat*>(child(member("Emitters", 0), "Emission rate"))->value, 20.0f);
    EXPECT_FLOAT_EQ(dynamic_cast<PropFloat*>(child(member("Emitters", 1), "Emission rate"))->value, 30.0f);
    // The last row now has to write index 1. A row that kept its old index 2 would point past the
    // end of the list.
    change<PropFloat>(child(member("Emitters", 1), "Emission rate"), 33.0f);
    EXPECT_EQ(system->getEmitter(1)->getEmissionRate(), 33.0f);
    EXPECT_EQ(system->getEmitter(0)->getEmissionRate(), 20.0f);
}

namespace
{
// One kind of affector: what to pick, which rows must appear in which order, and one edit with the
// parameter text it must leave behind.
struct AffectorCase
{
    int item;
    // The type name in OGRE's spelling, which is also the group's name; the menu says "Color Fade"
    // where this is "ColourFader".
    const char* type;
    std::vector<std::string> rows;
    const char* edited; // path below the affector's group
    const char* parameter;
    // The text of the value that suits the edited row's type: a number gets 1.5, a flag true and a
    // vector 0 -5 2.
    const char* written;
};
}

TEST_F(ParticleEditor, affectorsOfEveryKindAreAddedEditedAndRemoved)
{
    const std::vector<AffectorCase> cases = {
        {0, "LinearForce", {"Force application", "Force vector"}, "Force vector", "force_vector", "0 -5 2"},
        {1, "ColourFader", {"Red", "Green", "Blue", "Alpha"}, "Blue", "blue", "1.5"},
        {2, "ColourFader2", {"State 1", "State 2", "Change time"}, "State 2/Alpha", "alpha2", "1.5"},
        {3, "Scaler", {"Scale rate"}, "Scale rate", "rate", "1.5"},
        {4,
         "Rotator",
         {"Speed range start", "Speed range end", "Rotation range start", "Rotation range end"},
         "Speed range end",
         "rotation_speed_range_end",
         "1.5"},
        {5,
         "ColourInterpolator",
         {"State 1", "State 2", "State 3", "State 4", "State 5", "State 6"},
         "State 1/Time 1",
         "time0",
         "1.5"},
        {6, "DirectionRandomiser", {"Randomness", "Scope", "Keep velocity"}, "Keep velocity", "keep_velocity", "true"},
    };
    Ogre::SceneNode* node = particles("Affectors");
    Ogre::ParticleSystem* system = systemOf(node);
    select({node});
    for (const AffectorCase& entry : cases)
    {
        SCOPED_TRACE(entry.type);
        page()->addAffector(entry.item);
        rebuild();
        ASSERT_EQ(system->getNumAffectors(), 1u);
        ASSERT_EQ(system->getAffector(0)->getType(), entry.type);
        TreeNode* group = member("Affectors", 0);
        EXPECT_EQ(group->name, entry.type);
        EXPECT_EQ(names(group), entry.rows);

        // The path starts at the affector's group and may go down a level, as "State 2/Alpha"
        // does.
        TreeNode* edited = page()->treeView->getNodeByPath(entry.edited, group);
        ASSERT_NE(edited, nullptr) << entry.edited;
        // The row's class picks the value to send, since the callbacks take different types. A row
        // of another class would get no edit and fail the check below.
        if (auto* real = dynamic_cast<PropFloat*>(edited))
            real->onChangeCallback(real, 1.5f);
        else if (auto* flag = dynamic_cast<PropBool*>(edited))
            flag->onChangeCallback(flag, true);
        else if (auto* vector = dynamic_cast<PropVector3*>(edited))
            vector->onChangeCallback(vector, Ogre::Vector3(0, -5, 2));
        EXPECT_EQ(system->getAffector(0)->getParameter(entry.parameter), entry.written);

        rebuild();
        // The rebuild has made the rows anew, so the group is fetched again before its menu is
        // used.
        group = member("Affectors", 0);
        group->onPopupItem(group, 0);
        rebuild();
        EXPECT_EQ(system->getNumAffectors(), 0u);
        EXPECT_TRUE(row("Affectors")->children.empty()) << "removing the only affector leaves + alone";
    }
}

TEST_F(ParticleEditor, affectorRowsShowAndWriteTheirParameterTexts)
{
    Ogre::SceneNode* node = particles("Texts");
    Ogre::ParticleSystem* system = systemOf(node);
    Ogre::ParticleAffector* force = system->addAffector("LinearForce");
    // Set before the selection, so the combo box has to show the text stored in the affector.
    force->setParameter("force_application", "average");
    Ogre::ParticleAffector* colours = system->addAffector("ColourInterpolator");
    Ogre::ParticleAffector* random = system->addAffector("DirectionRandomiser");
    random->setParameter("keep_velocity", "true");
    select({node});

    auto* application = dynamic_cast<PropComboBox*>(child(member("Affectors", 0), "Force application"));
    EXPECT_EQ(application->items.at(size_t(application->currentItem)), "average");
    // The callback is given the chosen text itself, not its index in the list.
    application->onChangeCallback(application, "add");
    EXPECT_EQ(force->getParameter("force_application"), "add");

    TreeNode* interpolator = member("Affectors", 1);
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(names(child(interpolator, "State " + std::to_string(n))),
                  (std::vector<std::string>{"Time " + std::to_string(n), "Color " + std::to_string(n)}));
    // Rows count from 1 and parameters from 0, so "Color 6" writes "colour5".
    change<PropColorPicker>(child(child(interpolator, "State 6"), "Color 6"), Ogre::ColourValue(1, 0, 0, 1));
    EXPECT_EQ(colours->getParameter("colour5"), Ogre::StringConverter::toString(Ogre::ColourValue(1, 0, 0, 1)));
    EXPECT_EQ(colours->getParameter("colour5"), "1 0 0 1");

    auto* keep = dynamic_cast<PropBool*>(child(member("Affectors", 2), "Keep velocity"));
    EXPECT_TRUE(keep->value);
    keep->onChangeCallback(keep, false);
    EXPECT_EQ(random->getParameter("keep_velocity"), "false");
}

TEST_F(ParticleEditor, matchingSystemsAreEditedTogetherAndDifferingListsHideTheirGroup)
{
    Ogre::SceneNode* a = particles("A");
    Ogre::SceneNode* b = particles("B");
    Ogre::SceneNode* c = particles("C");
    for (Ogre::SceneNode* node : {a, b})
    {
        systemOf(node)->addEmitter("Point");
        systemOf(node)->addAffector("Scaler");
        systemOf(node)->addAffector("Rotator");
    }
    // Different rates show which system the row reads: 12 comes from the first one selected.
    systemOf(a)->getEmitter(0)->setEmissionRate(12);
    systemOf(b)->getEmitter(0)->setEmissionRate(99);
    systemOf(c)->addEmitter("Point");
    systemOf(c)->addAffector("Rotator");
    systemOf(c)->addAffector("Scaler");

    select({a, b});
    EXPECT_FLOAT_EQ(dynamic_cast<PropFloat*>(child(member("Emitters", 0), "Emission rate"))->value, 12.0f)
        << "the first system's values";
    // One edit replaces both rates, 12 and 99, with 7.
    change<PropFloat>(child(member("Emitters", 0), "Emission rate"), 7.0f);
    change<PropFloat>(child(member("Affectors", 1), "Speed range start"), 2.0f);
    for (Ogre::SceneNode* node : {a, b})
    {
        EXPECT_EQ(systemOf(node)->getEmitter(0)->getEmissionRate(), 7.0f);
        EXPECT_EQ(systemOf(node)->getAffector(1)->getParameter("rotation_speed_range_start"), "2");
    }
    // Menu item 1 is the box, and it has to be added to each selected system or the lists would no
    // longer match.
    page()->addEmitter(1);
    rebuild();
    for (Ogre::SceneNode* node : {a, b})
    {
        ASSERT_EQ(systemOf(node)->getNumEmitters(), 2u);
        EXPECT_EQ(systemOf(node)->getEmitter(1)->getType(), "Box");
    }
    EXPECT_EQ(row("Emitters")->children.size(), 2u) << "the lists still match after the add";

    // The same affectors in another order hide "Affectors" with its "+"; emitter counts that differ hide "Emitters".
    select({a, b, c});
    EXPECT_EQ(row("Affectors"), nullptr);
    EXPECT_EQ(row("Emitters"), nullptr);
    systemOf(c)->addEmitter("Box");
    // Removing the rotator at index 0 leaves the scaler, and adding a rotator puts it at the end,
    // which gives C the order of the other two.
    systemOf(c)->removeAffector(0);
    systemOf(c)->addAffector("Rotator");
    // The systems were changed directly, not through the page, so they are selected again to make
    // it compare the lists anew.
    select({a, b, c});
    EXPECT_NE(row("Emitters"), nullptr);
    EXPECT_NE(row("Affectors"), nullptr);
    // One type differing at one index is enough.
    systemOf(c)->removeEmitter(1);
    systemOf(c)->addEmitter("Ring");
    // C again has two emitters like the others, but a ring where they have a box. Only the emitter
    // group goes; the affectors still match.
    select({a, b, c});
    EXPECT_EQ(row("Emitters"), nullptr);
    EXPECT_NE(row("Affectors"), nullptr);
}

TEST_F(ParticleEditor, theSceneFileKeepsWhatTheRowsEdit)
{
    Ogre::SceneNode* node = particles("Kept");
    select({node});
    // Items 4 and 5 are the hollow ellipsoid and the colour interpolator. Both have nested groups,
    // so values from deeper rows go through the file as well.
    page()->addEmitter(4);
    page()->addAffector(5);
    rebuild();
    change<PropBool>(row("Local"), true);
    change<PropFloat>(row("Speed"), 0.5f);
    change<PropVector2>(row("Size"), Ogre::Vector2(2, 3));
    change<PropComboBox>(row("Billboard type"), std::string("oriented_common"));
    TreeNode* emitter = member("Emitters", 0);
    change<PropBool>(child(emitter, "Enabled"), false);
    change<PropFloat>(child(emitter, "Max angle"), 30.0f);
    change<PropVector2>(child(emitter, "Life time"), Ogre::Vector2(1, 6));
    change<PropFloat>(child(child(emitter, "HollowEllipsoid"), "Inner depth"), 0.25f);
    TreeNode* affector = member("Affectors", 0);
    change<PropFloat>(child(child(affector, "State 3"), "Time 3"), 0.75f);
    change<PropColorPicker>(child(child(affector, "State 3"), "Color 3"), Ogre::ColourValue(0, 1, 0, 0.5f));

    const std::string path = editor.project + "Assets/Particles.scene";
    ASSERT_TRUE(editor.window->writeSceneFile(path));
    // Opening the scene replaces its objects. Nothing fetched before this point is used again: the
    // node is found by its alias and the rows are looked up afresh.
    editor.window->openScene(path);
    editor.turns(2);
    Ogre::SceneNode* reopened = byAlias("Kept");
    ASSERT_NE(reopened, nullptr);
    select({reopened});
    ASSERT_NE(page(), nullptr);
    EXPECT_TRUE(rowAs<PropBool>("Local")->value);
    EXPECT_FLOAT_EQ(rowAs<PropFloat>("Speed")->value, 0.5f);
    EXPECT_EQ(rowAs<PropVector2>("Size")->value, Ogre::Vector2(2, 3));
    auto* billboard = rowAs<PropComboBox>("Billboard type");
    EXPECT_EQ(billboard->items.at(size_t(billboard->currentItem)), "oriented_common");
    emitter = member("Emitters", 0);
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->name, "HollowEllipsoid");
    EXPECT_FALSE(dynamic_cast<PropBool*>(child(emitter, "Enabled"))->value);
    // Compared with a tolerance, because the angle passes between degrees and radians on the way.
    EXPECT_NEAR(dynamic_cast<PropFloat*>(child(emitter, "Max angle"))->value, 30.0f, 1e-4);
    EXPECT_EQ(dynamic_cast<PropVector2*>(child(emitter, "Life time"))->value, Ogre::Vector2(1, 6));
    EXPECT_FLOAT_EQ(dynamic_cast<PropFloat*>(child(child(emitter, "HollowEllipsoid"), "Inner depth"))->value, 0.25f);
    affector = member("Affectors", 0);
    ASSERT_NE(affector, nullptr);
    EXPECT_FLOAT_EQ(dynamic_cast<PropFloat*>(child(child(affector, "State 3"), "Time 3"))->value, 0.75f);
    EXPECT_EQ(dynamic_cast<PropColorPicker*>(child(child(affector, "State 3"), "Color 3"))->value,
              Ogre::ColourValue(0, 1, 0, 0.5f));
}

TEST_F(ParticleEditor, realFramesPlayAddAnEmitterAndTypeItsWidth)
{
    // A short burst is run out on purpose, so that pressing "Play" has a visible effect: the
    // emitter is switched on again and particles appear.
    Ogre::SceneNode* node = particles("Live");
    Ogre::ParticleSystem* system = systemOf(node);
    Ogre::ParticleEmitter* burst = system->addEmitter("Point");
    burst->setEmissionRate(200);
    burst->setDuration(0.5f);
    burst->setTimeToLive(0.2f);
    select({node});
    // OGRE switches an emitter off when its duration has passed. Two steps of 0.6 seconds go well
    // past the 0.5 set above.
    system->_update(0.6f);
    system->_update(0.6f);
    ASSERT_FALSE(burst->getEnabled()) << "the burst has run out";
    const size_t before = system->getNumParticles();

    TreeNode* group = row("");
    const int groupY = rowLine(group);
    ASSERT_GE(groupY, 0) << "the Particle system row is not shown";
    // The row's own tree item is not among the results, so the first spot is the "Play" button.
    const std::vector<int> buttons = itemsOn(group, groupY, int(inspector()->Pos.x + 30));
    ASSERT_FALSE(buttons.empty()) << "no Play button on the group's line";
    click(buttons.front(), groupY);
    EXPECT_TRUE(burst->getEnabled()) << "Play restarts the emitter";
    // A tenth of a second at 200 a second asks for about 20 particles. With a life of 0.2 seconds
    // they are still there when counted.
    system->_update(0.1f);
    EXPECT_GT(system->getNumParticles(), before);

    TreeNode* emitters = row("Emitters");
    const int emittersY = rowLine(emitters);
    ASSERT_GE(emittersY, 0);
    const std::vector<int> plus = itemsOn(emitters, emittersY, int(inspector()->Pos.x + 30));
    ASSERT_FALSE(plus.empty()) << "no + on the Emitters line";
    click(plus.front(), emittersY);
    // Item 1, the second from the top, is the box.
    ASSERT_TRUE(clickInPopup(1)) << "the + menu did not open";
    editor.turns(2);
    ASSERT_EQ(system->getNumEmitters(), 2u);
    EXPECT_EQ(system->getEmitter(1)->getType(), "Box");

    // Looked up after the frames that follow the add, since the rows of the new emitter do not
    // exist before them.
    TreeNode* width = child(child(member("Emitters", 1), "Box"), "Width");
    ASSERT_NE(width, nullptr);
    const int widthY = rowLine(width);
    ASSERT_GE(widthY, 0) << "the Width row is not shown";
    const std::vector<int> fields = itemsOn(width, widthY, int(inspector()->Pos.x + inspector()->Size.x / 2));
    ASSERT_FALSE(fields.empty());
    click(fields.front(), widthY);
    typeText("1.5");
    // Return confirms the field, and the emitter is checked after that.
    pressKey(SDL_SCANCODE_RETURN);
    EXPECT_EQ(system->getEmitter(1)->getParameter("width"), "1.5");

    // A running system in the scene view beside the page, given a second of its own clock.
    burst->setDuration(0);
    // With a life of 3 seconds, particles made during the one second below are still alive for the
    // picture.
    burst->setTimeToLive(3);
    burst->setParticleVelocity(3);
    burst->setDirection(Ogre::Vector3::UNIT_Y);
    burst->setAngle(Ogre::Degree(30));
    burst->setColour(Ogre::ColourValue(1, 0.5f, 0.1f));
    // Taken out directly on the system, so the page still has rows for it until the rebuild below.
    system->removeEmitter(1);
    system->setDefaultDimensions(0.3f, 0.3f);
    system->setMaterialName("BaseWhiteNoLighting");
    page()->play();
    // Advances the system by a whole second at once, so the result does not depend on how long the
    // frames take.
    system->_update(1.0f);
    rebuild();
    // The clicks above may have left the page scrolled down; the picture is taken from its top.
    inspectorWindow->pendingScrollY = 0;
    editor.turns(3);
    editor.saveWindow(screenshotFolder() + "ParticleSystemEditor.png");
    EXPECT_GT(system->getNumParticles(), 0u);
}

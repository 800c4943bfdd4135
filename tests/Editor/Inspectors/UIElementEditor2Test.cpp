// The user-interface panels in the running editor: the shell's selection picks them, their rows edit every
// selected element at once, drops of assets and hierarchy rows, and the scene file keeps what they set.
#include "Support/Editor/EditorSession.h"

#include "Editor/Assets/AssetsWindow.h"
#include "Editor/Inspector/HierarchyWindow.h"
#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Inspector/ObjectEditor2.h"
#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspector/PropVectorRows.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/Inspectors/UIButtonEditor2.h"
#include "Editor/SceneTools/SceneObjectCreator.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/GUI/UIButton.h"
#include "Engine/GUI/UICanvas.h"
#include "Engine/GUI/UIImage.h"
#include "Engine/GUI/UIText.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scripting/ScriptInstance.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <type_traits>

namespace
{
// A 2 by 2 orange PNG.
const std::string orangePng("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00"
                            "\x00\x02\x08\x06\x00\x00\x00\x72\xb6\x0d\x24\x00\x00\x00\x11\x49\x44\x41\x54\x78\x9c\x63"
                            "\xf8\xdf\xc0\xf0\x1f\x84\x19\x60\x0c\x00\x5a\xca\x09\xf9\xef\xae\x6a\xa1\x00\x00\x00\x00"
                            "\x49\x45\x4e\x44\xae\x42\x60\x82",
                            74);

// Greeter mixes two engine callbacks with one plain public method, so the button test can tell
// them apart: of Start, Update and Other, the Function list must offer just "Greeter.Other".
const char* const greeterScript = "using OrvikEngine;\n"
                                  "public class Greeter : MonoBehaviour\n"
                                  "{\n"
                                  "    void Start() {}\n"
                                  "    void Update() {}\n"
                                  "    public void Other() {}\n"
                                  "}\n";

// Reads in binary mode so that the font's bytes arrive unchanged. A file that cannot be opened
// gives an empty string and reports nothing here.
std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Googletest builds a new fixture for each test, so every test has its own editor session and
// project folder. The helpers fall into three groups: those that create and select objects, those
// that work a panel row through its callbacks, and those that send real pointer and keyboard input
// through ImGui.
class UIPanels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The assets are written before the editor starts, so the project already holds an image,
        // a font and a script when it opens. The tests later look up their rows in the assets tree
        // and the compiled Greeter class.
        editor.folder.writeFile("Project/Assets/orange.png", orangePng);
        editor.folder.writeFile("Project/Assets/Sans.ttf",
                                fileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        editor.folder.writeFile("Project/Assets/Greeter.cs", greeterScript);
        // A failed start is a fatal failure in SetUp: googletest then skips the test body but
        // still runs TearDown, so stop() must also cope with an editor that did not start.
        ASSERT_TRUE(editor.start());
        editor.turns(2);
    }
    void TearDown() override { editor.stop(); }

    // The creator is passed as a function pointer, so one helper serves every kind of object. The
    // alias matters beyond display: it is how byAlias finds the object again once a reload has
    // replaced the nodes.
    Ogre::SceneNode* make(Ogre::SceneNode* (*create)(Ogre::SceneManager*), const std::string& alias)
    {
        Ogre::SceneNode* node = create(engine.sceneManager);
        asGameObject(node)->setAlias(alias);
        return node;
    }
    // Expects the element to be the node's first attached object. The cast gives null when T is
    // not the kind that was created, so T has to match the creator passed to make.
    template <class T> static T* element(Ogre::SceneNode* node) { return dynamic_cast<T*>(node->getAttachedObject(0)); }
    // The hierarchy is refreshed before selecting, because the nodes were just created by code
    // rather than through the window. Two turns then let the inspector switch panels. The
    // assertion at the end leaves only this helper, not the calling test, so a test that must stop
    // on a missing panel checks panel() again itself.
    void select(std::vector<Ogre::SceneNode*> nodes)
    {
        hierarchyWindow->refresh();
        selectionManager->selectObjects(nodes, nullptr, true, true);
        editor.turns(2);
        ASSERT_NE(nullptr, panel());
    }
    // Looked up on each use instead of being kept, since a new selection or a drop can replace the
    // panel or its rows. Gives null when the inspector shows no editor, or one that is not an
    // ObjectEditor2.
    ObjectEditor2* panel() { return dynamic_cast<ObjectEditor2*>(inspectorWindow->currentEditor); }
    // Finds a row by its slash-separated path below the tree's root, such as "UI Text/Font". The
    // template argument also checks the kind of row: a PropFloat where a PropString is asked for
    // counts as missing. Callers that need only the tree item ask for TreeNode. A miss records a
    // failure and returns null without ending the test.
    template <class Row> Row* row(const std::string& path)
    {
        ObjectEditor2* shown = panel();
        auto* found = shown ? dynamic_cast<Row*>(shown->treeView->getNodeByPath(path, shown->treeView->root)) : nullptr;
        EXPECT_NE(found, nullptr) << path;
        return found;
    }
    // A row's change as the widget makes it: the new value, its callback, then the edit notice.
    template <class Row, class Value> void change(const std::string& path, Value value)
    {
        Row* target = row<Row>(path);
        ASSERT_NE(target, nullptr);
        // Setting value alone would leave a vector row's separate editValue behind, so that type
        // goes through setValue. The choice is made at compile time from the row type.
        if constexpr (std::is_same_v<Row, PropVector2>)
            target->setValue(value); // a vector row shows its working copy
        else
            target->value = value;
        // The callback is what carries the value to the selected elements; assigning the row's own
        // value changes only what the row shows. The turn afterwards lets the editor react before
        // the test reads anything.
        target->onChangeCallback(target, value);
        target->reportEdited();
        editor.turns(1);
    }
    // Picks a combo item by its text and hands the callback that text, not an index. The item has
    // to be in the list, so a renamed or missing entry fails here with its name instead of showing
    // up later as an unchanged element.
    void choose(const std::string& path, const std::string& item)
    {
        auto* combo = row<PropComboBox>(path);
        ASSERT_NE(combo, nullptr);
        ASSERT_NE(std::find(combo->items.begin(), combo->items.end(), item), combo->items.end()) << item;
        combo->setCurrentItem(item);
        combo->onChangeCallback(combo, item);
        combo->reportEdited();
        editor.turns(1);
    }
    static std::string comboText(PropComboBox* combo)
    {
        return combo && combo->currentItem >= 0 && combo->currentItem < int(combo->items.size())
                   ? combo->items[size_t(combo->currentItem)]
                   : "<none>";
    }
    // The path is relative to the root of the assets tree, so a file directly in the Assets folder
    // is found by its bare name, such as "Sans.ttf".
    TreeNode* assetRow(const std::string& path)
    {
        TreeView* tree = assetsWindow->getTreeView();
        TreeNode* found = tree->getNodeByPath(path, tree->root);
        EXPECT_NE(found, nullptr) << path;
        return found;
    }
    // The hierarchy tree's rows carry the scene node's name as their alias. That differs from the
    // game object's alias set by make, so the lookup uses getName().
    TreeNode* hierarchyRow(Ogre::SceneNode* node)
    {
        TreeView& tree = *hierarchyWindow->treeView;
        TreeNode* found = tree.getNodeByAlias(node->getName(), tree.root, true);
        EXPECT_NE(found, nullptr) << node->getName();
        return found;
    }
    // Drops the row on the panel's row as the tree's drop does: refused unless the target takes its kind.
    bool drop(const std::string& path, TreeNode* dropped)
    {
        // A missing row gives false just as a refusal does, but row, assetRow and hierarchyRow
        // have already recorded a failure by then, so an expected refusal cannot pass because of a
        // mistyped path.
        TreeNode* target = row<TreeNode>(path);
        if (!target || !dropped || !target->acceptsDrop(dropped->dragFormat, dropped->tree))
            return false;
        target->onDrop(target, dropped);
        // Two turns, because a drop may make the panel rebuild its rows. Row pointers taken before
        // a drop should be looked up again afterwards.
        editor.turns(2);
        return true;
    }
    // Returns the first match in the order the nodes are collected, so aliases must be unique
    // within a test. Editor objects are skipped before asGameObject is asked for an alias.
    Ogre::SceneNode* byAlias(const std::string& alias)
    {
        std::vector<Ogre::SceneNode*> nodes;
        Engine::collectChildNodes(engine.sceneManager->getRootSceneNode(), nodes);
        for (Ogre::SceneNode* node : nodes)
            if (!Engine::isEditorObject(node) && asGameObject(node)->getAlias() == alias)
                return node;
        ADD_FAILURE() << "no object " << alias << " after the reload";
        return nullptr;
    }
    // Writes the scene through the main window and opens that same file, so later checks read what
    // was stored and not what was still in memory. Node, element and row pointers from before the
    // call must be fetched again, usually with byAlias.
    void saveAndReopen()
    {
        const std::string path = editor.project + "Assets/Saved.scene";
        ASSERT_TRUE(editor.window->writeSceneFile(path));
        editor.window->openScene(path);
        editor.turns(2);
    }

    // The real pointer and keyboard on the inspector: the middle line of a row's tree item, found by hovering.
    bool rowLine(TreeNode* target, int& atY)
    {
        ImGuiWindow* window = ImGui::FindWindowByName("Inspector");
        if (!window || !target)
            return false;
        // ImGui builds an item's id by hashing its label with its parent's id as the seed.
        // Starting from the window's id and following the same chain gives the id the row will
        // have when drawn, which can then be compared with HoveredId.
        ImGuiID id = window->ID;
        int depth = 0;
        std::vector<TreeNode*> chain;
        // Walks up from the target and inserts at the front, so the chain runs from the top-level
        // group down to the row. The root itself is left out because it takes no part in the id.
        for (TreeNode* at = target; at && at != at->tree->root; at = at->parent)
            chain.insert(chain.begin(), at);
        // The other groups closed, so that the row is in view without scrolling.
        for (TreeNode* top : target->tree->root->children)
            top->expanded = top == chain.front();
        for (TreeNode* link : chain)
        {
            // Every link has to be open for the next one to be drawn. For "UI Text/Text" the loop
            // hashes the group's alias, then the row's alias seeded with that result, and ends
            // with a depth of 2.
            link->expanded = true;
            id = ImHashStr(link->alias.c_str(), 0, id);
            ++depth;
        }
        // The new open and closed states change the layout, so the window is drawn again before
        // its rows are searched.
        editor.turns(2);
        int first = -1, last = -1;
        // Scans the visible part of the window downwards in steps of 3 pixels, fine enough to hit
        // a row of ordinary text height several times.
        for (int y = int(window->InnerRect.Min.y) + 1; y < int(window->InnerRect.Max.y); y += 3)
        {
            // The pointer moves right with the depth to stay on the indented label: 58 pixels from
            // the window's left edge for a depth of 2.
            editor.hover(int(window->Pos.x) + 30 + 14 * depth, y);
            // The first hit sets both first and last, later hits move only last, and the first
            // miss after a hit ends the scan. Hits from y = 100 to y = 115 give a middle of 107.
            if (ImGui::GetCurrentContext()->HoveredId == id)
                last = first < 0 ? (first = y) : y;
            else if (first >= 0)
                break;
        }
        // With no hit both bounds are still -1, so atY becomes -1 and the result is false. Callers
        // must check the result before clicking.
        atY = (first + last) / 2;
        return first >= 0;
    }
    // Sends text input rather than a key press, since that is how SDL delivers typed characters.
    // The event is zeroed first, so the single byte is followed by a terminator; this suits ASCII
    // only. One turn per character makes the field apply each keystroke separately.
    void typeCharacter(char c)
    {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.text[0] = c;
        SDL_PushEvent(&event);
        editor.turns(1);
    }

    EditorSession editor;
};
}

// The objects of all four cases stay in the scene, which lets the mixed selection at the end pick
// two of them by alias.
TEST_F(UIPanels, theSelectionOfEachKindGetsItsPanelWithItsGroups)
{
    struct Case
    {
        Ogre::SceneNode* (*create)(Ogre::SceneManager*);
        const char* panelName;
        std::vector<std::string> groups; // after the object rows
    };
    const Case cases[] = {
        {&SceneObjectCreator::createUICanvas, "UICanvasEditor", {"Canvas"}},
        {&SceneObjectCreator::createUIText, "UITextEditor", {"UI Element", "UI Text"}},
        {&SceneObjectCreator::createUIImage, "UIImageEditor", {"UI Element", "UI Image"}},
        {&SceneObjectCreator::createUIButton, "UIButtonEditor", {"UI Element", "UI Button"}},
    };
    for (const Case& c : cases)
    {
        Ogre::SceneNode* node = make(c.create, std::string("Of ") + c.panelName);
        select({node});
        // Repeated after select because a fatal failure inside a helper does not stop the test,
        // and the next line uses the panel.
        ASSERT_NE(panel(), nullptr) << c.panelName;
        EXPECT_EQ(panel()->name, c.panelName);
        std::vector<std::string> tail;
        for (TreeNode* top : panel()->treeView->root->children)
            tail.push_back(top->name);
        ASSERT_GE(tail.size(), c.groups.size());
        // Keeps just the last groups, so the object rows above them may change without breaking
        // the test: with five top rows and two expected groups, the first three are erased. The
        // size check before it keeps the iterator from moving past the beginning.
        tail.erase(tail.begin(), tail.end() - long(c.groups.size()));
        EXPECT_EQ(tail, c.groups) << c.panelName;
        EXPECT_NE(panel()->treeView->getNodeByPath("Transform", panel()->treeView->root), nullptr) << c.panelName;
    }
    // A mixed selection keeps the plain object panel.
    select({byAlias("Of UITextEditor"), byAlias("Of UIImageEditor")});
    EXPECT_EQ(panel()->name, "ObjectEditor");
}

// The two texts start with different values on purpose. That shows which element the rows read
// from, and it proves that an edit reaches the second one too instead of finding it already equal.
TEST_F(UIPanels, twoTextsShowTheFirstsValuesAndEveryRowEditsBoth)
{
    Ogre::SceneNode* a = make(&SceneObjectCreator::createUIText, "Title");
    Ogre::SceneNode* b = make(&SceneObjectCreator::createUIText, "Subtitle");
    element<UIText>(a)->setText("Hello");
    element<UIText>(a)->setFontSize(20);
    element<UIText>(b)->setText("Other");
    element<UIText>(b)->setHorizontalAlignment(UIText::AlignLeft);
    select({a, b});
    EXPECT_EQ(panel()->name, "UITextEditor");
    EXPECT_EQ(row<PropString>("UI Text/Text")->value, "Hello");
    EXPECT_FLOAT_EQ(row<PropFloat>("UI Text/Text size")->value, 20.0f);
    // The second text is aligned left, so "Center" can only come from the first.
    EXPECT_EQ(comboText(row<PropComboBox>("UI Text/Horizontal alignment")), "Center");
    EXPECT_EQ(comboText(row<PropComboBox>("UI Text/Vertical alignment")), "Middle");
    EXPECT_EQ(comboText(row<PropComboBox>("UI Element/Canvas alignment")), "Center");

    choose("UI Text/Horizontal alignment", "Right");
    choose("UI Text/Vertical alignment", "Bottom");
    choose("UI Element/Canvas alignment", "BottomRight");
    change<PropFloat>("UI Text/Text size", 30.0f);
    change<PropColorPicker>("UI Element/Color tint", Ogre::ColourValue(1, 0, 0, 0.5f));
    change<PropVector2>("UI Element/Size", Ogre::Vector2(4, 2));
    change<PropVector2>("UI Element/Anchor", Ogre::Vector2(0, 1));
    for (Ogre::SceneNode* node : {a, b})
    {
        SCOPED_TRACE(asGameObject(node)->getAlias());
        UIText* text = element<UIText>(node);
        // The stored number is the item's position in its list: Left, Center and Right are 0, 1
        // and 2, and so are Top, Middle and Bottom. "Right" and "Bottom" therefore both store 2.
        EXPECT_EQ(text->horizontalAlignment, 2);
        EXPECT_EQ(text->verticalAlignment, 2);
        EXPECT_EQ(text->alignment, UIElement::BottomRight);
        EXPECT_FLOAT_EQ(text->getFontSize(), 30.0f);
        EXPECT_EQ(text->color, Ogre::ColourValue(1, 0, 0, 0.5f));
        EXPECT_EQ(text->size, Ogre::Vector2(4, 2));
        EXPECT_EQ(text->anchor, Ogre::Vector2(0, 1));
    }

    // Typed into the real field: each keystroke reaches both texts at once.
    int y = 0;
    ASSERT_TRUE(rowLine(row<TreeNode>("UI Text/Text"), y)) << "the Text row is not shown";
    ImGuiWindow* window = ImGui::FindWindowByName("Inspector");
    // Three quarters of the way across lands in the value field, to the right of the row's label.
    const int x = int(window->Pos.x + window->Size.x * 0.75f);
    editor.hover(x, y);
    editor.press(SDL_BUTTON_LEFT, x, y);
    editor.release(SDL_BUTTON_LEFT, x, y);
    editor.turns(1);
    // The click leaves the caret wherever it hit the text. End moves it behind "Hello", so the
    // typed characters are appended and the expected string can grow in step.
    editor.key(SDL_SCANCODE_END, true);
    editor.key(SDL_SCANCODE_END, false);
    editor.turns(1);
    std::string expected = "Hello";
    for (char c : std::string("!?"))
    {
        typeCharacter(c);
        expected += c;
        EXPECT_EQ(element<UIText>(a)->text, expected);
        // The second text still held "Other" before the first keystroke. The field writes its
        // whole content, so that keystroke turns both texts into "Hello!".
        EXPECT_EQ(element<UIText>(b)->text, expected);
    }
    editor.saveWindow(screenshotFolder() + "UITextPanel.png");
    editor.turns(1);

    // A font asset is taken, an image is refused; the row shows the path.
    EXPECT_FALSE(drop("UI Text/Font", assetRow("orange.png")));
    EXPECT_TRUE(drop("UI Text/Font", assetRow("Sans.ttf")));
    EXPECT_EQ(row<PropString>("UI Text/Font")->value, "Sans.ttf");
    for (Ogre::SceneNode* node : {a, b})
        EXPECT_EQ(element<UIText>(node)->fontName, "Sans.ttf");

    saveAndReopen();
    for (const char* alias : {"Title", "Subtitle"})
    {
        SCOPED_TRACE(alias);
        Ogre::SceneNode* node = byAlias(alias);
        ASSERT_NE(node, nullptr);
        UIText* text = element<UIText>(node);
        EXPECT_EQ(text->text, "Hello!?");
        EXPECT_EQ(text->horizontalAlignment, 2);
        EXPECT_EQ(text->verticalAlignment, 2);
        EXPECT_EQ(text->alignment, UIElement::BottomRight);
        EXPECT_FLOAT_EQ(text->getFontSize(), 30.0f);
        EXPECT_EQ(text->size, Ogre::Vector2(4, 2));
        EXPECT_EQ(text->fontName, "Sans.ttf");
    }
}

// The values are written straight into the fields, as a scene could hold them. In the first case
// 12 lies above the last item and shows "Right", while -3 lies below the first and shows "Top";
// the second case uses the list's own ends, 0 and 2.
TEST_F(UIPanels, anAlignmentOutsideTheListShowsTheNearestItemAndStaysUntilTheUserPicks)
{
    struct Case
    {
        int32_t horizontal, vertical;
        const char* shownHorizontal;
        const char* shownVertical;
    };
    const Case cases[] = {
        {12, -3, "Right", "Top"},
        {0, 2, "Left", "Bottom"},
    };
    for (const Case& c : cases)
    {
        Ogre::SceneNode* node = make(&SceneObjectCreator::createUIText, "Label " + std::to_string(c.horizontal));
        element<UIText>(node)->horizontalAlignment = c.horizontal;
        element<UIText>(node)->verticalAlignment = c.vertical;
        // The canvas alignment behaves differently from the two text alignments: 40 matches no
        // item and is not moved to the nearest one, so the combo shows nothing.
        element<UIText>(node)->alignment = 40;
        select({node});
        // More frames than select already ran, so a panel that wrote its displayed item back while
        // drawing would be caught by the checks that follow.
        editor.turns(2);
        EXPECT_EQ(comboText(row<PropComboBox>("UI Text/Horizontal alignment")), c.shownHorizontal);
        EXPECT_EQ(comboText(row<PropComboBox>("UI Text/Vertical alignment")), c.shownVertical);
        EXPECT_EQ(comboText(row<PropComboBox>("UI Element/Canvas alignment")), "<none>");
        EXPECT_EQ(element<UIText>(node)->horizontalAlignment, c.horizontal) << "drawing the panel writes nothing";
        EXPECT_EQ(element<UIText>(node)->verticalAlignment, c.vertical);
        EXPECT_EQ(element<UIText>(node)->alignment, 40);
        choose("UI Text/Horizontal alignment", "Center");
        EXPECT_EQ(element<UIText>(node)->horizontalAlignment, 1);
        // Picking one alignment must not tidy up its neighbour: in the first case the vertical
        // value is still -3 after the horizontal one has become 1.
        EXPECT_EQ(element<UIText>(node)->verticalAlignment, c.vertical);
    }
}

TEST_F(UIPanels, theCanvasPanelTruncatesTheReferenceSizeAndShowsItsScaleMode)
{
    Ogre::SceneNode* node = make(&SceneObjectCreator::createUICanvas, "Canvas");
    UICanvas* canvas = element<UICanvas>(node);
    canvas->setScaleModeByName("Adjust with screen size");
    select({node});
    EXPECT_EQ(panel()->name, "UICanvasEditor");
    EXPECT_EQ(comboText(row<PropComboBox>("Canvas/Scale mode")), "Adjust with screen size");
    EXPECT_EQ(row<PropVector2>("Canvas/Reference screen size")->value, Ogre::Vector2(1280, 800));

    choose("Canvas/Scale mode", "Scale with screen size");
    EXPECT_EQ(canvas->scaleMode, UICanvas::ScaleWithScreenSize);
    struct SizeCase
    {
        Ogre::Vector2 typed;
        int32_t width, height;
    };
    // The fractions are chosen to tell truncation from rounding: 1919.9 must give 1919, not 1920,
    // and 480.99 must give 480. The last pair is also what the reopened scene is checked against.
    for (const SizeCase& c : {SizeCase{{1919.9f, 1080.2f}, 1919, 1080}, SizeCase{{640.5f, 480.99f}, 640, 480}})
    {
        change<PropVector2>("Canvas/Reference screen size", c.typed);
        EXPECT_EQ(canvas->referenceWidth, c.width);
        EXPECT_EQ(canvas->referenceHeight, c.height);
    }
    editor.saveWindow(screenshotFolder() + "UICanvasPanel.png");
    editor.turns(1);
    saveAndReopen();
    Ogre::SceneNode* reopened = byAlias("Canvas");
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(element<UICanvas>(reopened)->referenceWidth, 640);
    EXPECT_EQ(element<UICanvas>(reopened)->referenceHeight, 480);
    EXPECT_EQ(element<UICanvas>(reopened)->scaleMode, UICanvas::ScaleWithScreenSize);
}

TEST_F(UIPanels, anImageDroppedOnTwoImagesGivesBothTheTextureAndTheSceneKeepsIt)
{
    Ogre::SceneNode* a = make(&SceneObjectCreator::createUIImage, "Left");
    Ogre::SceneNode* b = make(&SceneObjectCreator::createUIImage, "Right");
    select({a, b});
    EXPECT_EQ(panel()->name, "UIImageEditor");
    EXPECT_EQ(row<PropString>("UI Image/Image")->value, "");
    // The row's text cannot be typed, so a texture reaches the element through a drop.
    EXPECT_TRUE(row<PropString>("UI Image/Image")->readOnly);
    EXPECT_FALSE(drop("UI Image/Image", assetRow("Sans.ttf"))) << "a font is no image";
    EXPECT_FALSE(drop("UI Image/Image", hierarchyRow(a))) << "nor is a game object";
    EXPECT_TRUE(drop("UI Image/Image", assetRow("orange.png")));
    EXPECT_EQ(row<PropString>("UI Image/Image")->value, "orange.png");
    for (Ogre::SceneNode* node : {a, b})
    {
        // Asserted before the name is read, because getName() on an empty texture pointer would
        // crash the test instead of failing it.
        ASSERT_TRUE(element<UIImage>(node)->imageTexture) << asGameObject(node)->getAlias();
        EXPECT_EQ(element<UIImage>(node)->imageTexture->getName(), "orange.png");
    }
    change<PropColorPicker>("UI Element/Color tint", Ogre::ColourValue(0, 1, 0, 1));
    for (TreeNode* top : panel()->treeView->root->children)
        top->expanded = top->name == "UI Element" || top->name == "UI Image";
    editor.turns(2);
    editor.saveWindow(screenshotFolder() + "UIImagePanel.png");
    editor.turns(1);
    saveAndReopen();
    for (const char* alias : {"Left", "Right"})
    {
        Ogre::SceneNode* node = byAlias(alias);
        ASSERT_NE(node, nullptr);
        ASSERT_TRUE(element<UIImage>(node)->imageTexture) << alias;
        EXPECT_EQ(element<UIImage>(node)->imageTexture->getName(), "orange.png");
        EXPECT_EQ(element<UIImage>(node)->color, Ogre::ColourValue(0, 1, 0, 1));
    }
}

TEST_F(UIPanels, buttonEventsBindADroppedObjectsScriptMethodsOnEverySelectedButton)
{
    Ogre::SceneNode* a = make(&SceneObjectCreator::createUIButton, "Play");
    Ogre::SceneNode* b = make(&SceneObjectCreator::createUIButton, "Quit");
    Ogre::SceneNode* host = make(&SceneObjectCreator::createEmpty, "Host");
    MonoClass* greeter = engine.scriptRuntime->findScriptClass("Greeter");
    ASSERT_NE(greeter, nullptr) << "the project's script did not compile";
    // The script is attached by hand: the class is set before createInstance, which needs it, and
    // the finished instance is then added to the host's list. The panel reads the method names for
    // the Function list from the dropped object's scripts.
    auto* script = new ScriptInstance(host);
    script->className = "Greeter";
    script->scriptClass = greeter;
    script->createInstance();
    asGameObject(host)->scriptInstances.push_back(script);
    // Only the second button has a pointer-down event. The rows show the first button's "None",
    // and the different values behind them reveal any edit of Pointer Up that spills over into the
    // other event.
    element<UIButton>(b)->pointerDownEvent = UIEvent{"Elsewhere", "Menu.Open"};
    select({a, b});
    EXPECT_EQ(panel()->name, "UIButtonEditor");

    // A new button: "None" everywhere, and nothing but "None" to choose.
    for (const char* event : {"Pointer Down", "Pointer Up"})
    {
        const std::string group = std::string("UI Button/Events/") + event;
        EXPECT_EQ(row<PropString>(group + "/Object")->value, "None") << event;
        EXPECT_EQ(row<PropComboBox>(group + "/Function")->items, std::vector<std::string>{"None"}) << event;
        EXPECT_EQ(comboText(row<PropComboBox>(group + "/Function")), "None") << event;
    }

    EXPECT_FALSE(drop("UI Button/Events/Pointer Up/Object", assetRow("orange.png"))) << "only game objects";
    EXPECT_TRUE(drop("UI Button/Events/Pointer Up/Object", hierarchyRow(host)));
    // The rebuilt rows show the stored node name and the object's own methods, Start and Update left out.
    EXPECT_EQ(row<PropString>("UI Button/Events/Pointer Up/Object")->value, host->getName());
    EXPECT_EQ(row<PropComboBox>("UI Button/Events/Pointer Up/Function")->items,
              (std::vector<std::string>{"None", "Greeter.Other"}));
    EXPECT_EQ(row<PropComboBox>("UI Button/Events/Pointer Down/Function")->items, std::vector<std::string>{"None"});
    choose("UI Button/Events/Pointer Up/Function", "Greeter.Other");
    for (Ogre::SceneNode* node : {a, b})
    {
        SCOPED_TRACE(asGameObject(node)->getAlias());
        // The event stores the scene node's name, not the alias "Host" that the user sees.
        EXPECT_EQ(element<UIButton>(node)->pointerUpEvent.objectName, host->getName());
        EXPECT_EQ(element<UIButton>(node)->pointerUpEvent.functionName, "Greeter.Other");
    }
    EXPECT_EQ(element<UIButton>(a)->pointerDownEvent.objectName, "None") << "the other event is left alone";
    EXPECT_EQ(element<UIButton>(b)->pointerDownEvent.functionName, "Menu.Open");
    for (TreeNode* top : panel()->treeView->root->children)
        top->expanded = top->name == "UI Button";
    // Closing the states group shortens the panel, so the events fit into the picture once it is
    // scrolled down.
    row<TreeNode>("UI Button/Button states")->expanded = false;
    editor.turns(1);
    inspectorWindow->pendingScrollY = 1000; // to the bottom, where the events are
    editor.turns(2);
    editor.saveWindow(screenshotFolder() + "UIButtonPanelEvents.png");
    editor.turns(1);

    saveAndReopen();
    a = byAlias("Play");
    b = byAlias("Quit");
    ASSERT_TRUE(a && b);
    host = byAlias("Host");
    ASSERT_NE(host, nullptr);
    // The host is looked up again first, so this compares the saved name with the one the host
    // carries after loading. The binding would be broken if the two differed.
    EXPECT_EQ(element<UIButton>(b)->pointerUpEvent.objectName, host->getName());
    EXPECT_EQ(element<UIButton>(b)->pointerUpEvent.functionName, "Greeter.Other");
    EXPECT_EQ(element<UIButton>(b)->pointerDownEvent.functionName, "Menu.Open");

    // "Clear" empties both strings of that event only.
    select({a, b});
    EXPECT_EQ(comboText(row<PropComboBox>("UI Button/Events/Pointer Up/Function")), "Greeter.Other");
    PropString* object = row<PropString>("UI Button/Events/Pointer Up/Object");
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->popupItems, std::vector<std::string>{"Clear"});
    // Index 0 is "Clear", the only item, as just checked. The row pointer is used before the next
    // turns and not after them, since clearing rebuilds the rows; the last checks look them up
    // again.
    object->onPopupItem(object, 0);
    editor.turns(2);
    for (Ogre::SceneNode* node : {a, b})
    {
        // A cleared event holds the word "None" in both fields, the same as a new button, and not
        // an empty string.
        EXPECT_EQ(element<UIButton>(node)->pointerUpEvent.objectName, "None");
        EXPECT_EQ(element<UIButton>(node)->pointerUpEvent.functionName, "None");
    }
    EXPECT_EQ(element<UIButton>(b)->pointerDownEvent.objectName, "Elsewhere");
    EXPECT_EQ(row<PropString>("UI Button/Events/Pointer Up/Object")->value, "None");
    EXPECT_EQ(row<PropComboBox>("UI Button/Events/Pointer Up/Function")->items, std::vector<std::string>{"None"});
}

TEST_F(UIPanels, buttonStatesChangeWhatTheButtonShowsOnlyForItsCurrentState)
{
    Ogre::SceneNode* a = make(&SceneObjectCreator::createUIButton, "On");
    Ogre::SceneNode* b = make(&SceneObjectCreator::createUIButton, "Off");
    select({a, b});
    const Ogre::ColourValue red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1), grey(0.5f, 0.5f, 0.5f, 1);

    // Hover and pressed colours are stored only: the shown colour stays.
    struct ColourCase
    {
        const char* row;
        Ogre::ColourValue value;
        // A pointer to member lets one loop check a different colour field in each case.
        Ogre::ColourValue UIButton::*stored;
        bool shown;
    };
    const ColourCase colours[] = {
        {"Hover color", red, &UIButton::hoverColor, false},
        {"Pressed color", green, &UIButton::pressedColor, false},
        {"Normal color", blue, &UIButton::normalColor, true},
    };
    for (const ColourCase& c : colours)
    {
        // Read again for every case, because it is the colour that must survive a change to a
        // state the button is not in. Both buttons start alike and get the same edits, so the
        // first one's value serves for both.
        const Ogre::ColourValue before = element<UIButton>(a)->currentColor;
        change<PropColorPicker>(std::string("UI Button/Button states/") + c.row, c.value);
        for (Ogre::SceneNode* node : {a, b})
        {
            SCOPED_TRACE(std::string(c.row) + " on " + asGameObject(node)->getAlias());
            EXPECT_EQ(element<UIButton>(node)->*c.stored, c.value);
            EXPECT_EQ(element<UIButton>(node)->currentColor, c.shown ? c.value : before);
        }
    }
    // A button that is not interactable shows the disabled colour.
    change<PropBool>("UI Button/Button states/Interactable", false);
    change<PropColorPicker>("UI Button/Button states/Disabled color", grey);
    for (Ogre::SceneNode* node : {a, b})
    {
        EXPECT_FALSE(element<UIButton>(node)->interactable);
        EXPECT_EQ(element<UIButton>(node)->disabledColor, grey);
        // The disabled colour reaches the material through the colour setter; the current colour is the one
        // that disabling made current, until the state changes again.
        EXPECT_EQ(element<UIButton>(node)->currentColor, Ogre::ColourValue::White);
    }
    // Enabling and disabling once more enters the disabled state again, which now picks up grey.
    // The last enabling returns the button to its normal blue, the state the image checks below
    // rely on.
    change<PropBool>("UI Button/Button states/Interactable", true);
    change<PropBool>("UI Button/Button states/Interactable", false);
    EXPECT_EQ(element<UIButton>(b)->currentColor, grey);
    change<PropBool>("UI Button/Button states/Interactable", true);
    EXPECT_EQ(element<UIButton>(a)->currentColor, blue);

    // An image on "Pressed image" is kept for the pressed state; one on "Normal image" is shown at once.
    EXPECT_FALSE(drop("UI Button/Button states/Pressed image", assetRow("Sans.ttf")));
    EXPECT_TRUE(drop("UI Button/Button states/Pressed image", assetRow("orange.png")));
    for (Ogre::SceneNode* node : {a, b})
    {
        ASSERT_TRUE(element<UIButton>(node)->pressedTexture);
        EXPECT_FALSE(element<UIButton>(node)->currentTexture) << "a pressed image is not what the button shows";
    }
    EXPECT_TRUE(drop("UI Button/Button states/Normal image", assetRow("orange.png")));
    EXPECT_EQ(row<PropString>("UI Button/Button states/Normal image")->value, "orange.png");
    for (Ogre::SceneNode* node : {a, b})
    {
        ASSERT_TRUE(element<UIButton>(node)->currentTexture);
        // Compares the texture pointers themselves: the button must show the very texture stored
        // for its normal state, not merely one with the same name.
        EXPECT_EQ(element<UIButton>(node)->currentTexture, element<UIButton>(node)->normalTexture);
        EXPECT_EQ(element<UIButton>(node)->currentTexture->getName(), "orange.png");
    }
    for (TreeNode* top : panel()->treeView->root->children)
        top->expanded = top->name == "UI Button";
    editor.turns(2);
    editor.saveWindow(screenshotFolder() + "UIButtonPanelStates.png");
    editor.turns(1);

    saveAndReopen();
    for (const char* alias : {"On", "Off"})
    {
        SCOPED_TRACE(alias);
        Ogre::SceneNode* node = byAlias(alias);
        ASSERT_NE(node, nullptr);
        UIButton* button = element<UIButton>(node);
        EXPECT_EQ(button->normalColor, blue);
        EXPECT_EQ(button->hoverColor, red);
        EXPECT_EQ(button->pressedColor, green);
        EXPECT_EQ(button->disabledColor, grey);
        ASSERT_TRUE(button->normalTexture);
        ASSERT_TRUE(button->pressedTexture);
        EXPECT_EQ(button->pressedTexture->getName(), "orange.png");
    }
}

// Typed with the real keyboard, every prefix applied: what is not finite is refused with the field showing what
// the widget holds, and a reference size beyond what a canvas uses is clamped before it becomes whole pixels.
TEST_F(UIPanels, typedNumbersThatAreNotFiniteAreRefusedAndAHugeReferenceSizeIsClamped)
{
    Ogre::SceneNode* canvasNode = make(&SceneObjectCreator::createUICanvas, "Canvas");
    Ogre::SceneNode* textNode = make(&SceneObjectCreator::createUIText, "Words");
    UICanvas* canvas = element<UICanvas>(canvasNode);
    UIText* text = element<UIText>(textNode);
    // Clicks into a row's field at a fraction of the window's width, empties it, types the text
    // and presses Return. A vector row has two fields side by side, so 0.6 reaches x and 0.9
    // reaches y; 0.75 suits a row with a single field. A failed assertion leaves only the lambda.
    const auto typeInto = [&](const std::string& path, float across, const std::string& typed)
    {
        SCOPED_TRACE(path + " typed " + typed);
        int y = 0;
        ASSERT_TRUE(rowLine(row<TreeNode>(path), y)) << "the row is not shown";
        ImGuiWindow* window = ImGui::FindWindowByName("Inspector");
        const int x = int(window->Pos.x + window->Size.x * across);
        editor.hover(x, y);
        editor.press(SDL_BUTTON_LEFT, x, y);
        editor.release(SDL_BUTTON_LEFT, x, y);
        editor.turns(1);
        // A slow machine may lay the window out again between the search and the click: three tries.
        for (int attempt = 0; attempt < 2 && ImGui::GetCurrentContext()->ActiveId == 0; ++attempt)
        {
            ASSERT_TRUE(rowLine(row<TreeNode>(path), y)) << "the row is not shown";
            editor.hover(x, y);
            editor.press(SDL_BUTTON_LEFT, x, y);
            editor.release(SDL_BUTTON_LEFT, x, y);
            editor.turns(1);
        }
        ASSERT_NE(ImGui::GetCurrentContext()->ActiveId, 0u) << "no field took three clicks";
        // A vector's field keeps its text on the click: emptied as a user would, each shorter text applied too.
        editor.key(SDL_SCANCODE_END, true);
        editor.key(SDL_SCANCODE_END, false);
        // Sixteen presses from the end empty a field of up to sixteen characters; on a field that
        // is already empty the extra ones do nothing.
        for (int i = 0; i < 16; ++i)
        {
            editor.key(SDL_SCANCODE_BACKSPACE, true);
            editor.key(SDL_SCANCODE_BACKSPACE, false);
        }
        for (char c : typed)
            typeCharacter(c);
        editor.key(SDL_SCANCODE_RETURN, true);
        editor.key(SDL_SCANCODE_RETURN, false);
        editor.turns(2);
    };
    const std::string refusedInfinity = "takes finite numbers only; the value typed is refused";
    // Gives an empty string while the console has no messages, so a missing refusal shows up as a
    // failed comparison and not as a read from an empty list.
    const auto lastLine = []() -> std::string { return consoleWindow->messages.empty() ? "" : consoleWindow->messages.back().text; };

    // A vector's fields take no exponent: forty nines overflow to an infinity on the way.
    const std::string overflowing(40, '9');
    select({canvasNode});
    // Eleven nines are finite as a float but far above 2147483647, the largest 32-bit integer. The
    // clamp has to come before the conversion, since converting such a float is undefined in C++.
    typeInto("Canvas/Reference screen size", 0.6f, "99999999999");
    EXPECT_EQ(canvas->referenceWidth, UICanvas::maxReferenceSize) << "clamped, not converted out of range";
    typeInto("Canvas/Reference screen size", 0.9f, overflowing);
    EXPECT_EQ(canvas->referenceHeight, UICanvas::maxReferenceSize) << "the last finite prefix, clamped";
    EXPECT_EQ(lastLine(), "Inspector: \"Reference screen size\" " + refusedInfinity);

    select({textNode});
    typeInto("UI Text/Text size", 0.75f, "1e39");
    // The prefix "1e3" is applied as 1000. The next key makes it 1e39, beyond a float, and is
    // refused, so 1000 stays.
    EXPECT_FLOAT_EQ(text->getFontSize(), 1000.0f) << "1e3 on the way; the infinity refused";
    EXPECT_FLOAT_EQ(row<PropFloat>("UI Text/Text size")->value, 1000.0f) << "the field shows what the text holds";
    EXPECT_EQ(lastLine(), "Inspector: \"Text size\" " + refusedInfinity);
    typeInto("UI Element/Size", 0.6f, overflowing);
    EXPECT_FLOAT_EQ(text->size.x, 1e38f);
    // editValue is the working copy that the vector's fields display, so this checks that the
    // refused text is gone from the field as well as from the element.
    EXPECT_FLOAT_EQ(row<PropVector2>("UI Element/Size")->editValue.x, text->size.x);
    typeInto("UI Element/Anchor", 0.9f, overflowing);
    EXPECT_FLOAT_EQ(text->anchor.y, 1e38f);
    EXPECT_FLOAT_EQ(row<PropVector2>("UI Element/Anchor")->editValue.y, text->anchor.y);
    EXPECT_EQ(lastLine(), "Inspector: \"Anchor\" " + refusedInfinity);

    saveAndReopen();
    // The clamped sizes and the last accepted font size are what the scene file must bring back.
    EXPECT_EQ(element<UICanvas>(byAlias("Canvas"))->referenceWidth, UICanvas::maxReferenceSize);
    EXPECT_EQ(element<UICanvas>(byAlias("Canvas"))->referenceHeight, UICanvas::maxReferenceSize);
    EXPECT_FLOAT_EQ(element<UIText>(byAlias("Words"))->getFontSize(), 1000.0f);
}

// The tree view driven through real ImGui frames with scripted mouse and keys (no renderer: nothing is drawn).
#include "Editor/Inspector/TreeNode.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Services/Engine.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <map>

namespace
{
// A row that remembers where its tree item was drawn in the last frame.
class RecordingRow : public TreeNode
{
public:
    using TreeNode::TreeNode;
    // Runs right after the tree has submitted this row's item, so ImGui's last item is still the
    // row. The rectangle must be read before the base update, which may submit items of its own.
    void update(bool opened) override
    {
        min = ImGui::GetItemRectMin();
        max = ImGui::GetItemRectMax();
        drawnInFrame = ImGui::GetFrameCount();
        TreeNode::update(opened);
    }
    // Not the true middle: 60 pixels from the left edge, well clear of the arrow, at half the
    // row's height.
    ImVec2 center() const { return ImVec2(min.x + 60, (min.y + max.y) * 0.5f); }
    // Stay at -1 until the first drawing and afterwards keep the last drawn place. After anything
    // that moves rows, a frame has to run before a position is read.
    ImVec2 min{-1, -1}, max{-1, -1};
    int drawnInFrame = -1; // the last frame that drew the row in full
};

// Each selection notice in order of arrival. It lies outside the fixture because the callback is a
// plain function; SetUp empties it for every test.
std::vector<std::vector<std::string>> notices;
void recordNotice(std::vector<std::string> aliases, void* userData)
{
    EXPECT_EQ(nullptr, userData) << "the tree's own clicks notify with null user data";
    notices.push_back(std::move(aliases));
}

// Gives each test its own ImGui context and tree, and plays input frame by frame. The tree is a
// member, so it is destroyed only after TearDown has destroyed the context.
class TreeFrames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The queue is global, so actions left over from another test would otherwise run in this
        // one's first frame.
        deferredActions.clear();
        notices.clear();
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(500, 600);
        // Without a settings file ImGui neither loads nor saves window state, so each run starts
        // alike.
        io.IniFilename = nullptr;
        // KeyMap tells ImGui which index of KeysDown stands for a key. The tests press Escape and
        // Enter by setting KeysDown[27] and KeysDown[13].
        io.KeyMap[ImGuiKey_Escape] = 27;
        io.KeyMap[ImGuiKey_Enter] = 13;
        unsigned char* pixels;
        int width, height;
        // Asking for the pixels builds the font atlas, which a renderer would normally do.
        // NewFrame requires a built atlas; the pixels themselves are not used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        tree.setSelectCallback(&recordNotice);
    }
    void TearDown() override
    {
        ImGui::DestroyContext(context);
        deferredActions.clear();
        // The engine object is global too; the last frame's time must not leak into other tests.
        engine.deltaTime = 0;
    }

    // Name and alias are the same, so selections, which hold aliases, can be compared with row
    // names. Names therefore have to be unique within a tree.
    RecordingRow* add(TreeNode* parent, const std::string& name)
    {
        RecordingRow* row = new RecordingRow(&tree);
        row->name = row->alias = name;
        parent->addChild(row);
        return row;
    }

    // One frame with the mouse at `mouse`, then the actions queued after it.
    void frame(ImVec2 mouse, bool down, float seconds = 1.0f / 60)
    {
        // All input is set before NewFrame, which is where ImGui reads it and works out clicks and
        // drags.
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        io.KeyCtrl = ctrl;
        io.KeyShift = shift;
        io.DeltaTime = seconds;
        // ImGui's clock and the engine's advance together, so code timing itself by either one
        // sees the same pause.
        engine.deltaTime = seconds;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        // Smaller than the 500 by 600 display, which leaves room beside and below the window for a
        // second window or a release outside it.
        ImGui::SetNextWindowSize(ImVec2(400, 500));
        ImGui::Begin("Tree", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        // With window-level drops the rows sit in a child window, and updateDragDrop has to run
        // after EndChild, in the surrounding window. Otherwise the tree is drawn directly.
        if (tree.windowDrop)
        {
            ImGui::BeginChild("##TreeVS");
            tree.update();
            ImGui::EndChild();
            tree.updateDragDrop();
        }
        else
            tree.update();
        ImGui::End();
        ImGui::Render();
        std::vector<std::function<void()>> actions;
        // The queue is swapped out before it runs, so an action may queue another one without
        // changing the list being walked. The new one waits for the next frame.
        actions.swap(deferredActions);
        for (auto& action : actions)
            action();
    }
    // Keeps the mouse where it was, with the button up. The time counts per frame: idle(1, 5.0f)
    // is a single frame of five seconds.
    void idle(int frames = 1, float seconds = 1.0f / 60)
    {
        for (int i = 0; i < frames; ++i)
            frame(ImGui::GetIO().MousePos, false, seconds);
    }
    // The first frame only hovers, so the press comes as a change of the button over an item
    // already under the mouse. The whole click lasts three frames, 0.05 seconds, which hardly
    // counts against the rename times below.
    void click(ImVec2 at)
    {
        frame(at, false);
        frame(at, true);
        frame(at, false);
    }
    // Presses at `from`, moves in steps past ImGui's drag threshold to `to`, releases there.
    void drag(ImVec2 from, ImVec2 to)
    {
        frame(from, false);
        frame(from, true);
        for (int step = 1; step <= 8; ++step)
            frame(ImVec2(from.x + (to.x - from.x) * step / 8, from.y + (to.y - from.y) * step / 8), true);
        // The last step already reached the target. One more frame with the button held lets the
        // tree settle on the drop place before the release.
        frame(to, true);
        frame(to, false);
        idle(1);
    }

    // Writes the rows below one row as text, children in braces: "A B{B1 B2} C". Without an
    // argument it starts at the root, whose own name is left out.
    std::string layout(const TreeNode* row = nullptr) const
    {
        if (!row)
            row = tree.root;
        std::string text;
        for (const TreeNode* child : row->children)
        {
            text += text.empty() ? "" : " ";
            text += child->name;
            if (!child->children.empty())
                text += "{" + layout(child) + "}";
        }
        return text;
    }

    ImGuiContext* context = nullptr;
    TreeView tree;
    // Held in every frame until a test sets them back, so they apply to whole clicks.
    bool ctrl = false, shift = false;
};

// Starts each test with the visible rows A, B, B1, B2, C from top to bottom. Ranges in the tests
// follow that order.
class TreeSelection : public TreeFrames
{
protected:
    void SetUp() override
    {
        // The context and font atlas must exist before the first frame, which idle runs below.
        TreeFrames::SetUp();
        a = add(tree.root, "A");
        b = add(tree.root, "B");
        b1 = add(b, "B1");
        b2 = add(b, "B2");
        c = add(tree.root, "C");
        // Rows below a closed one are not drawn and would have no position to click.
        b->expanded = true;
        idle(2);
    }
    RecordingRow *a, *b, *b1, *b2, *c;
};
}

TEST_F(TreeSelection, plainCtrlAndShiftClicksBuildTheSelection)
{
    click(b1->center());
    EXPECT_EQ((std::vector<std::string>{"B1"}), tree.selection);
    ASSERT_EQ(1u, notices.size());
    EXPECT_EQ(tree.selection, notices.back());
    // A static member, shared by all trees, unlike the selection and its anchor.
    EXPECT_EQ(b1, TreeView::lastClickedNode);

    // Ctrl toggles a single row: B1 and then A gives "B1 A", a second click on B1 leaves "A", and
    // a second one on A leaves nothing.
    ctrl = true;
    click(a->center());
    EXPECT_EQ((std::vector<std::string>{"B1", "A"}), tree.selection) << "a tree of another name keeps click order";
    click(b1->center());
    EXPECT_EQ((std::vector<std::string>{"A"}), tree.selection);
    click(a->center());
    EXPECT_TRUE(tree.selection.empty());
    EXPECT_TRUE(notices.back().empty()) << "the owner hears of the empty selection";
    ctrl = false;

    // Shift ranges run from the anchor of the last plain click; the lower row comes first.
    click(c->center());
    shift = true;
    click(b1->center());
    EXPECT_EQ((std::vector<std::string>{"C", "B1", "B2"}), tree.selection);
    shift = false;
    // A plain click moves the anchor to A. The range down to B2 covers A, B, B1, B2; the lowest
    // row is put first and the others follow from the top.
    click(a->center());
    shift = true;
    click(b2->center());
    EXPECT_EQ((std::vector<std::string>{"B2", "A", "B", "B1"}), tree.selection) << "the same rows from above";

    // Rows hidden by the filter stay out of a range.
    tree.setFilter("1");
    shift = false;
    // The filter "1" matches only B1; B stays visible as its parent while A, B2 and C go. The
    // frame is needed because the remaining rows have moved.
    idle(1);
    click(b->center());
    shift = true;
    click(b1->center());
    EXPECT_EQ((std::vector<std::string>{"B1", "B"}), tree.selection);
    tree.setFilter("");
    idle(1);
    // Shift is still held and the anchor is still B, as a shift click does not move it. With the
    // filter gone, the range from B to C takes in B2 again.
    click(c->center());
    EXPECT_EQ((std::vector<std::string>{"C", "B", "B1", "B2"}), tree.selection);
}

TEST_F(TreeSelection, shiftWithoutAnchorAndClicksOnTheArrowSelectNothing)
{
    // No plain click has set an anchor yet, so there is no range: nothing is selected and the
    // owner is not notified.
    shift = true;
    click(a->center());
    EXPECT_TRUE(tree.selection.empty());
    EXPECT_TRUE(notices.empty());
    shift = false;

    // The arrow of an open row closes it, and is no selection.
    const ImVec2 arrow(b->min.x + 5, (b->min.y + b->max.y) * 0.5f);
    click(arrow);
    EXPECT_FALSE(b->expanded);
    EXPECT_TRUE(tree.selection.empty());
    EXPECT_TRUE(notices.empty());
    // A second click at the same place opens the row again, so the arrow works both ways without
    // touching the selection.
    click(arrow);
    EXPECT_TRUE(b->expanded);

    tree.deleteNode(b);
    tree.selectionAnchor = nullptr;
    shift = true;
    click(c->center());
    EXPECT_TRUE(tree.selection.empty());
}

TEST_F(TreeSelection, aDeletedAnchorLeavesNoRange)
{
    click(b1->center());
    // B1 is the anchor and goes with its parent. The selection holds aliases, not rows, so the
    // text "B1" stays in it.
    tree.deleteNode(b);
    // C moves up once the rows of B are gone; this frame records its new place for the click.
    idle(1);
    shift = true;
    click(c->center());
    EXPECT_EQ((std::vector<std::string>{"B1"}), tree.selection) << "nothing new selected";
}

TEST_F(TreeSelection, aClickOnEmptySpaceClearsTheSelectionUnlessAModifierIsHeld)
{
    // Inside the 400 by 500 window, but below its five rows.
    const ImVec2 empty(200, 400);
    click(b1->center());
    ctrl = true;
    click(empty);
    EXPECT_EQ((std::vector<std::string>{"B1"}), tree.selection);
    ctrl = false;
    shift = true;
    click(empty);
    EXPECT_EQ((std::vector<std::string>{"B1"}), tree.selection);
    shift = false;
    // Only the click without a modifier clears, and the owner must hear of it through a notice
    // with an empty list.
    click(empty);
    EXPECT_TRUE(tree.selection.empty());
    EXPECT_TRUE(notices.back().empty());

    // Also with the window-level part, as the hierarchy draws it.
    tree.windowDrop = true;
    click(a->center());
    click(empty);
    EXPECT_TRUE(tree.selection.empty());
}

TEST_F(TreeSelection, aSlowSecondClickRenamesAndAQuickOrLateOneDoesNot)
{
    std::vector<std::string> ended;
    b1->setOnEndEditCallback(
        [&](TreeNode* row, std::string oldName)
        {
            // When the callback runs, the row already has its new name; the old one comes only as
            // the argument.
            ended.push_back(oldName + ">" + row->name);
            return true;
        });
    int doubleClicks = 0;
    b1->setOnDoubleClickCallback([&](TreeNode*) { ++doubleClicks; });

    click(b1->center());
    // The timer stops at 4, beyond the 3 seconds up to which a second click renames. The next
    // click is therefore too late, but starts the count anew.
    idle(1, 5.0f); // long pause: the timer stops at 4 seconds
    click(b1->center());
    EXPECT_FALSE(b1->editing) << "after a long pause the click only restarts the timer";
    // 1.5 seconds plus a few frames of the clicks lies between 1 and 3, so the following click
    // starts the rename.
    idle(1, 1.5f);
    click(b1->center());
    ASSERT_TRUE(b1->editing) << "1 to 3 seconds after the previous check";
    EXPECT_EQ(1u, tree.selection.size());

    // Type a new name; Enter applies it and the callback runs after the frame.
    ImGuiIO& io = ImGui::GetIO();
    // The field needs frames to appear and take the keyboard before characters are sent.
    idle(2);
    // A slash and a character of more than one byte must both survive. The typed text replaces
    // "B1" because the whole name is selected at the start.
    io.AddInputCharactersUTF8("x/é");
    idle(1);
    io.KeysDown[13] = true;
    idle(1);
    // The key goes up again after one frame, so that a later press would count as new.
    io.KeysDown[13] = false;
    idle(1);
    EXPECT_FALSE(b1->editing);
    ASSERT_EQ(1u, ended.size());
    EXPECT_EQ("B1>x/é", ended.front()) << "the field opens with its text selected";

    // A double click calls its callback after the frame and keeps the next click from renaming.
    frame(b1->center(), false);
    frame(b1->center(), true);
    frame(b1->center(), false);
    frame(b1->center(), true);
    frame(b1->center(), false);
    EXPECT_EQ(1, doubleClicks);
    EXPECT_FALSE(b1->editing);
    // The same wait that led to a rename above. Here the double click came before it, so the click
    // may only start the timer again.
    idle(1, 1.5f);
    click(b1->center());
    EXPECT_FALSE(b1->editing) << "after a double click the next click only restarts the timer";
}

TEST_F(TreeSelection, aClickIntoTheRenameFieldKeepsTheRowsOwnLayoutForAfterTheRename)
{
    // Taken before the rename, which gives the row another layout for its field. If the click into
    // the field began a second rename, that temporary layout could be stored as the row's own.
    const ImGuiTreeNodeFlags flags = b1->treeNodeFlags;
    const bool fullRow = b1->fullRow;
    click(b1->center());
    idle(1, 1.5f);
    click(b1->center());
    ASSERT_TRUE(b1->editing);
    idle(2);
    // 1 to 3 seconds after the rename began, a click into its field.
    idle(1, 1.5f);
    // The place and the pause are those that began the rename, so only the row already being
    // edited keeps this click from starting another.
    click(b1->center());
    idle(2);
    ASSERT_TRUE(b1->editing) << "a click into the field keeps the rename";
    ImGuiIO& io = ImGui::GetIO();
    io.AddInputCharactersUTF8("Z");
    idle(1);
    io.KeysDown[13] = true;
    idle(1);
    io.KeysDown[13] = false;
    idle(2);
    EXPECT_FALSE(b1->editing);
    // The click put the cursor somewhere in the text, so where the Z lands is left open; it only
    // has to be there.
    EXPECT_NE(std::string::npos, b1->name.find('Z')) << b1->name;
    EXPECT_EQ(flags, b1->treeNodeFlags) << "the row's own layout comes back";
    EXPECT_EQ(fullRow, b1->fullRow);
}

TEST_F(TreeSelection, escapeCancelsAndAClickElsewhereApplies)
{
    std::vector<std::string> ended;
    a->setOnEndEditCallback(
        [&](TreeNode* row, std::string oldName)
        {
            ended.push_back(oldName + ">" + row->name);
            // Returning false refuses the name. This callback refuses an empty one.
            return !row->name.empty();
        });
    ImGuiIO& io = ImGui::GetIO();
    // Starts the rename directly, without the two timed clicks.
    a->setEditMode(true, false);
    idle(2);
    io.AddInputCharactersUTF8("zz");
    idle(1);
    io.KeysDown[27] = true;
    idle(1);
    io.KeysDown[27] = false;
    idle(1);
    // The typed "zz" is dropped. The callback then sees the same name twice, which is how it can
    // tell that nothing changed.
    EXPECT_EQ("A", a->name);
    ASSERT_EQ(1u, ended.size());
    EXPECT_EQ("A>A", ended.back()) << "a cancel still calls back";

    // An emptied name that the callback refuses goes back to the old one.
    a->setEditMode(true, false);
    // editName is the text in the field; emptying it stands for the user deleting the name.
    a->editName.clear();
    idle(2);
    click(ImVec2(200, 400));
    EXPECT_FALSE(a->editing);
    ASSERT_EQ(2u, ended.size());
    // The empty name is applied first, so the callback sees "A>" with nothing after it. Its
    // refusal then brings "A" back.
    EXPECT_EQ("A>", ended.back());
    EXPECT_EQ("A", a->name);
}

TEST_F(TreeFrames, tickingARowCascadesToAncestorsAndDescendants)
{
    tree.checkCascade = true;
    RecordingRow* top = add(tree.root, "Top");
    RecordingRow* middle = add(top, "Middle");
    RecordingRow* leaf = add(middle, "Leaf");
    RecordingRow* sibling = add(top, "Sibling");
    for (TreeNode* row : std::vector<TreeNode*>{top, middle, leaf, sibling})
        row->showCheckbox = true;
    // Both must be open, or Middle, Leaf and Sibling would not be drawn and would have no box to
    // click.
    top->expanded = middle->expanded = true;
    idle(2);
    // The check box lies left of the tree item, so the point is 12 pixels before the recorded
    // rectangle.
    const auto box = [](const RecordingRow* row) { return ImVec2(row->min.x - 12, (row->min.y + row->max.y) / 2); };

    click(box(middle));
    EXPECT_TRUE(middle->checked);
    EXPECT_TRUE(top->checked);
    EXPECT_TRUE(leaf->checked);
    // Ticking goes straight up to Top and down to Leaf, but not sideways to another child of Top.
    EXPECT_FALSE(sibling->checked);
    click(box(middle));
    EXPECT_FALSE(middle->checked);
    EXPECT_FALSE(leaf->checked);
    EXPECT_TRUE(top->checked) << "unticking never unticks ancestors";
}

namespace
{
// One drag from the rows A, B{B1 B2}, C, with the layout and the callbacks it must lead to.
struct DropCase
{
    const char* what;
    const char* dragged;
    const char* onto; // row whose position is the target; empty: the empty area
    float offsetY;    // pixels from the row's top (negative: above) or bottom (positive)
    // Chooses the edge offsetY is counted from: true for the bottom of the row, false for its top.
    bool fromBottom;
    const char* layout; // expected rows afterwards
    // "drop target<row" and "reorder row index", joined by "; ". Empty when no callback may run.
    const char* calls;  // drop and reorder callbacks in order
};
}

TEST_F(TreeFrames, dropPositionsReparentOrReorderAsTheHierarchyDoes)
{
    // A release 1 pixel under an open row lies above its first child: C under B becomes B's child
    // at index 0, so a drop is reported before the reorder. 8 pixels into a row means onto it.
    // Drops on the row's own parent or descendant still call back but move nothing, so a drop
    // callback cannot take a move for granted.
    const DropCase cases[] = {
        {"above the first row", "C", "A", -5, false, "C A B{B1 B2}", "reorder C 0"},
        {"below a row", "C", "A", 1, true, "A C B{B1 B2}", "reorder C 1"},
        {"below an expanded row", "C", "B", 1, true, "A B{C B1 B2}", "drop B<C; reorder C 0"},
        {"below the last child", "C", "B2", 1, true, "A B{B1 B2 C}", "drop B<C; reorder C 2"},
        {"onto a row", "C", "A", 8, false, "A{C} B{B1 B2}", "drop A<C"},
        {"onto empty space", "B1", "", 0, false, "A B{B2} C B1", "drop root<B1"},
        {"onto its own descendant", "B", "B1", 8, false, "A B{B1 B2} C", "drop B1<B"},
        {"onto its own parent", "B1", "B", 8, false, "A B{B1 B2} C", "drop B<B1"},
        // A source is no drop target of its own: the release over it must not fall through to the empty area.
        {"onto itself", "B1", "B1", 8, false, "A B{B1 B2} C", ""},
        {"a top-level row onto itself", "A", "A", 8, false, "A B{B1 B2} C", ""},
    };
    for (const DropCase& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        tree.clear();
        // The same names return in each case, so aliases left in the selection would select the
        // new rows and change what a drag takes along.
        tree.selection.clear();
        tree.name = "Rows";
        tree.allowMove = tree.windowDrop = tree.allowReorder = true;
        std::string calls;
        const auto note = [&calls](const std::string& text) { calls += (calls.empty() ? "" : "; ") + text; };
        tree.root->setSupportedFormats({"*.", "::SceneNode"});
        // The callbacks only take notes. The moves that layout() shows are made by the tree
        // itself.
        tree.root->setOnDropCallback(
            [&](TreeNode* target, TreeNode* dropped)
            { note("drop " + (target == tree.root ? std::string("root") : target->name) + "<" + dropped->name); });
        tree.onReorder = [&](TreeNode* row, int index) { note("reorder " + row->name + " " + std::to_string(index)); };
        std::map<std::string, RecordingRow*> rows;
        // Parents come before their children, as the row to add to is looked up in the map.
        for (const auto& [name, parent] : std::vector<std::pair<std::string, std::string>>{
                 {"A", ""}, {"B", ""}, {"B1", "B"}, {"B2", "B"}, {"C", ""}})
        {
            RecordingRow* row = add(parent.empty() ? tree.root : rows[parent], name);
            row->draggable = true;
            row->dragFormat = "::SceneNode";
            row->setSupportedFormats({"::SceneNode"});
            row->onDrop = tree.root->onDrop;
            rows[name] = row;
        }
        rows["B"]->expanded = true;
        // The target point is worked out from recorded rectangles, so the new rows have to be
        // drawn first.
        idle(2);

        const RecordingRow* onto = entry.onto[0] ? rows[entry.onto] : nullptr;
        const ImVec2 to = !onto              ? ImVec2(200, 450)
                          : entry.fromBottom ? ImVec2(onto->min.x + 30, onto->max.y + entry.offsetY)
                                             : ImVec2(onto->min.x + 30, onto->min.y + entry.offsetY);
        drag(rows[entry.dragged]->center(), to);
        EXPECT_EQ(entry.layout, layout());
        EXPECT_EQ(entry.calls, calls);
        // Both flags must be down after every drag, also one that ended without a drop; the next
        // case starts from here.
        EXPECT_FALSE(tree.dragging);
        EXPECT_FALSE(tree.reorderDropPending);
    }
}

// A drag over a long tree draws in full only the rows in view and the dragged one, as other frames do; a row out
// of view still takes a reorder when the pointer is released by it (below the window, here).
TEST_F(TreeFrames, aDragOverALongTreeDrawsTheRowsInViewAndStillReordersByARowOutOfView)
{
    tree.allowMove = tree.windowDrop = tree.allowReorder = true;
    std::string calls;
    tree.onReorder = [&](TreeNode* row, int index) { calls += row->name + " " + std::to_string(index); };
    std::vector<RecordingRow*> rows;
    for (int i = 0; i < 80; ++i)
    {
        rows.push_back(add(tree.root, "R" + std::to_string(i)));
        rows.back()->draggable = true;
        rows.back()->dragFormat = "::SceneNode";
        rows.back()->setSupportedFormats({"::SceneNode"});
    }
    idle(2);
    // The distance from row to row, spacing included. Rows out of view record no new position, so
    // theirs are calculated from this.
    const float pitch = rows[1]->min.y - rows[0]->min.y;
    ASSERT_GT(pitch, 0);
    // The first row whose top lies below the window (500 pixels high) but still on the display (600).
    size_t below = 0;
    while (below < rows.size() && rows[0]->min.y + pitch * float(below) < 505)
        ++below;
    // The release comes just under that row and must still lie on the 600 pixel high display.
    ASSERT_LT(rows[0]->min.y + pitch * float(below) + pitch, 590) << "the display has room below the window";

    const ImVec2 from = rows[0]->center();
    frame(from, false);
    frame(from, true);
    // Ten pixels a frame, enough to pass ImGui's drag threshold and make this a drag.
    for (int step = 1; step <= 4; ++step)
        frame(ImVec2(from.x, from.y + 10.0f * float(step)), true);
    ASSERT_TRUE(tree.dragging);
    const int drawFrame = ImGui::GetFrameCount();
    size_t drawn = 0;
    for (const RecordingRow* row : rows)
        drawn += row->drawnInFrame == drawFrame;
    // `below` is the index of the first row under the window, so about as many rows are in view.
    // Two either way allow for rows cut by the edge and for the dragged one.
    EXPECT_LE(drawn, below + 2) << "rows out of view are not drawn in full during a drag";
    EXPECT_GE(drawn, below - 2);

    // Released one pixel below the bottom of a row out of view: the reorder after it, as before.
    const float bottom = rows[0]->max.y + pitch * float(below);
    const ImVec2 to(from.x, bottom + 1);
    for (int step = 1; step <= 4; ++step)
        frame(ImVec2(from.x, from.y + (to.y - from.y) * float(step) / 4), true);
    frame(to, false);
    idle(1);
    // Taking R0 out moves the other rows up by one. If `below` were 25, R25 would move to 24, so
    // the place after it is 25, not 26.
    EXPECT_EQ("R0 " + std::to_string(below), calls);
    ASSERT_GT(tree.root->children.size(), below);
    EXPECT_EQ("R0", tree.root->children[below]->name);
    EXPECT_FALSE(tree.dragging);
}

TEST_F(TreeFrames, aDraggedSelectionMovesTogetherAndAnUnselectedRowAlone)
{
    tree.name = "Rows";
    tree.allowMove = tree.windowDrop = true;
    std::map<std::string, RecordingRow*> rows;
    for (const char* name : {"A", "B", "C", "D", "Target"})
    {
        rows[name] = add(tree.root, name);
        rows[name]->draggable = true;
        rows[name]->dragFormat = "::SceneNode";
        rows[name]->setSupportedFormats({"::SceneNode"});
    }
    idle(2);
    std::vector<std::string> savedDuringDrop;
    // Copies the saved selection while the drop is running, as it cannot be seen in that state
    // once the drag is over.
    rows["Target"]->onDrop = [&](TreeNode*, TreeNode*) { savedDuringDrop = tree.savedSelection; };

    tree.selectNodes({"A", "B", "C"}, false, nullptr);
    // D is not part of the selection. The tree sets A, B, C aside in savedSelection for the drag,
    // moves D alone and puts the selection back.
    drag(rows["D"]->center(), rows["Target"]->center());
    EXPECT_EQ("A B C Target{D}", layout()) << "an unselected row moves alone";
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), tree.selection) << "the selection comes back";
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), savedDuringDrop);

    drag(rows["B"]->center(), rows["Target"]->center());
    // The three rows arrive in the order of the selection, after D, although B was the one under
    // the mouse.
    EXPECT_EQ("Target{D A B C}", layout()) << "a selected row brings the selection";
}

TEST_F(TreeFrames, aRowOfAnotherTreeIsIgnoredByTheWindowDrop)
{
    // The other tree's row is dragged from a second window, as the assets window's would be.
    TreeView other;
    other.name = "Assets";
    TreeNode* file = new TreeNode(&other);
    file->name = file->alias = "Crate.prefab";
    file->draggable = true;
    // Neither the root nor row A of the other tree lists this format, so no drop callback may run.
    file->dragFormat = "prefab";
    other.root->addChild(file);
    tree.windowDrop = tree.allowMove = true;
    tree.root->setSupportedFormats({"*.", "::SceneNode"});
    int drops = 0;
    tree.root->onDrop = [&](TreeNode*, TreeNode*) { ++drops; };
    RecordingRow* row = add(tree.root, "A");
    row->setSupportedFormats({"::SceneNode"});
    row->onDrop = tree.root->onDrop;

    // Like frame(), but with a second window to the right of the first. Both trees have to be
    // drawn within the same ImGui frame for a drag to pass from one to the other.
    const auto otherFrame = [&](ImVec2 mouse, bool down)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        io.DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 500));
        ImGui::Begin("Tree", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        ImGui::BeginChild("##TreeVS");
        tree.update();
        ImGui::EndChild();
        tree.updateDragDrop();
        ImGui::End();
        ImGui::SetNextWindowPos(ImVec2(410, 0));
        ImGui::SetNextWindowSize(ImVec2(80, 100));
        ImGui::Begin("Other", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        other.update();
        ImGui::End();
        ImGui::Render();
        std::vector<std::function<void()>> actions;
        actions.swap(deferredActions);
        for (auto& action : actions)
            action();
    };
    const ImVec2 from(430, 12);
    for (const ImVec2 to : {ImVec2(200, 400), row->center()})
    {
        otherFrame(from, false);
        otherFrame(from, true);
        for (int step = 1; step <= 8; ++step)
            otherFrame(ImVec2(from.x + (to.x - from.x) * step / 8, from.y + (to.y - from.y) * step / 8), true);
        otherFrame(to, true);
        otherFrame(to, false);
    }
    EXPECT_EQ(0, drops) << "neither the empty area nor a row that lists another kind takes it";
    EXPECT_EQ("A", layout());
    // The file row also has to remain in its own tree.
    EXPECT_EQ(1u, other.root->children.size());
}

TEST_F(TreeFrames, theDragTooltipNamesTheFirstFourSelectedRows)
{
    std::map<std::string, RecordingRow*> rows;
    for (const char* name : {"A", "B", "C", "D", "E", "F", "G"})
    {
        rows[name] = add(tree.root, name);
        rows[name]->draggable = true;
    }
    idle(2);
    // Six selected rows give four names and then dots. An alias without a row is skipped, and
    // below the limit no dots follow.
    const struct
    {
        std::vector<std::string> selected;
        const char* tooltip;
    } cases[] = {
        {{"A", "B", "C", "D", "E", "F"}, "A\nB\nC\nD\n..."},
        {{"A", "gone", "B"}, "A\nB\n"},
    };
    for (const auto& entry : cases)
    {
        tree.selectNodes(entry.selected, false, nullptr);
        const ImVec2 from = rows["A"]->center();
        frame(from, false);
        frame(from, true);
        // Moves past the drag threshold, so the tooltip is due in the next frame.
        frame(ImVec2(from.x + 20, from.y + 30), true);
        // ImGui's log takes the text drawn from here on; the tooltip's window ends it and puts it on the clipboard.
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(from.x + 24, from.y + 34);
        io.MouseDown[0] = true;
        // This frame is written out by hand because the log has to start inside the window, just
        // before the tree is drawn.
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 500));
        ImGui::Begin("Tree", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        ImGui::LogToClipboard();
        tree.update();
        ImGui::End();
        ImGui::Render();
        const std::string logged = ImGui::GetClipboardText() ? ImGui::GetClipboardText() : "";
        // Searched as a part, since the log may hold other text drawn in the frame as well.
        EXPECT_NE(std::string::npos, logged.find(entry.tooltip)) << logged;
        // Releases over empty space, so that the drag is over before the next case selects its
        // rows.
        frame(ImVec2(300, 450), false);
        idle(1);
    }
}

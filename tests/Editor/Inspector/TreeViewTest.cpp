/*
 * Builds small inspector trees by hand and checks what TreeView and TreeNode promise about them:
 * lookups, paths, filtering, selection, deletion, ordering, drops, renames and drag payloads. Most
 * cases share one fixture whose rows carry short aliases, change it step by step and compare the
 * row names or pointers that result. Where an operation has two implementations, the slower one is
 * the reference: turning indexByAlias off gives the plain walk, turning it on the alias index, and
 * both must agree. Rename callbacks wait in the global deferredActions queue, so a test has to run
 * that queue itself before it can see them. Rows belong to the tree they are linked into, so
 * pointers held by a test dangle once their row is deleted or the tree cleared.
 */
#include "Editor/Inspector/TreeView.h"
#include "Editor/Inspector/TreeNode.h"
#include "Editor/Shell/MainWindow.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

namespace
{
// Links a new row as the last child of the parent and returns a borrowed pointer. An empty alias
// falls back to the name, so rows made with two arguments can be looked up by their name.
TreeNode* addRow(TreeView& tree, TreeNode* parent, const std::string& name, const std::string& alias = "")
{
    TreeNode* row = new TreeNode(&tree);
    row->name = name;
    row->alias = alias.empty() ? name : alias;
    parent->addChild(row);
    return row;
}

// Runs the actions queued after a frame, as the main loop does (no main window in these tests).
void runDeferredActions()
{
    std::vector<std::function<void()>> actions;
    // The queue is emptied before anything runs, so an action that queues another one appends to
    // deferredActions and not to the vector being walked. Such an action waits for the next call.
    actions.swap(deferredActions);
    for (auto& action : actions)
        action();
}

// 8-4-4-4-12 lower-case hexadecimal digits, version 4, RFC 4122 variant.
bool isUuidText(const std::string& text)
{
    // The length comes first because the checks below read fixed positions up to index 35.
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = text[i];
        // Comparing the two conditions catches both a missing hyphen at the four fixed places and
        // a stray one elsewhere. Upper-case digits are refused.
        if (hyphen != (c == '-') || (!hyphen && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))))
            return false;
    }
    // Index 14 opens the third group and holds the version, index 19 opens the fourth and holds
    // the variant. In "123e4567-e89b-12d3-a456-426614174000" they are '1' and 'a', so only the
    // version fails.
    return text[14] == '4' && std::string("89ab").find(text[19]) != std::string::npos;
}

// Keeps order and repeats, so comparing its result with a literal list checks the order of the
// rows as well as which ones are there.
std::vector<std::string> names(const std::vector<TreeNode*>& rows)
{
    std::vector<std::string> result;
    for (const TreeNode* row : rows)
        result.push_back(row->name);
    return result;
}

// A row of an inspector shown inside another: its path continues at the host row of the outer inspector.
class HostedRow : public TreeNode
{
public:
    // The class name matters: getHostRow is heeded for a "Property" row, while the nested test
    // shows it ignored once the name is "TreeNode".
    HostedRow(TreeView* tree, TreeNode* host) : TreeNode(tree), host(host) { className = "Property"; }
    TreeNode* getHostRow() const override { return host; }
    TreeNode* host;
};

// The other end of the link: a path lookup that reaches this row goes on in the tree it hosts. The
// hosted tree is borrowed, and the test that makes both keeps it alive.
class HostRow : public TreeNode
{
public:
    HostRow(TreeView* tree, TreeView* hosted) : TreeNode(tree), hosted(hosted) { className = "PropEditorHost"; }
    TreeView* getHostedTree() const override { return hosted; }
    TreeView* hosted;
};

// What recordNotice last received. These are globals that the fixture does not reset, so a test
// that counts notices has to zero the counter first.
std::vector<std::string> lastNotice;
void* lastNoticeData = nullptr;
int notices = 0;
void recordNotice(std::vector<std::string> aliases, void* userData)
{
    lastNotice = std::move(aliases);
    lastNoticeData = userData;
    ++notices;
}

// Gives each test a fresh tree, written here as aliases: t holds p and r, l holds ls, which holds
// p2, and c stands alone. In pre-order that is t, p, r, l, ls, p2, c. Two rows are named
// "Position" (p and p2), so lookups by name are ambiguous while lookups by alias are not.
class TreeViewStructure : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The queue is global and outlives each test, so it is emptied before and after to keep
        // actions from running in another test.
        deferredActions.clear();
        transform = addRow(tree, tree.root, "Transform", "t");
        position = addRow(tree, transform, "Position", "p");
        addRow(tree, transform, "Rotation", "r");
        light = addRow(tree, tree.root, "Point Light", "l");
        lights = addRow(tree, light, "LIGHTS", "ls");
        twin = addRow(tree, lights, "Position", "p2");
        addRow(tree, tree.root, "Camera", "c");
    }
    void TearDown() override { deferredActions.clear(); }

    TreeView tree;
    // Borrowed from the tree. After clear() or the deletion of a row they must not be followed.
    TreeNode *transform, *position, *light, *lights, *twin;
};
}

TEST(TreeNodeText, uuidIsVersionFourInLowerCaseGroupsAndFreshEachTime)
{
    const std::string a = generateUuidString(), b = generateUuidString();
    EXPECT_TRUE(isUuidText(a)) << a;
    EXPECT_FALSE(isUuidText("123e4567-e89b-12d3-a456-426614174000")) << "version 1";
    EXPECT_NE(a, b);
    TreeView tree;
    // This row is never added to the tree, so it can live on the stack. It is declared after the
    // tree and therefore destroyed before it.
    TreeNode row(&tree);
    EXPECT_TRUE(isUuidText(row.getUuid()));
    EXPECT_TRUE(isUuidText(tree.root->alias));
    row.setNameWithNewAlias("Mass");
    EXPECT_EQ("Mass", row.name);
    EXPECT_TRUE(isUuidText(row.alias));
}

TEST_F(TreeViewStructure, lookupsByNameAndAliasSearchDepthFirstFromTheStart)
{
    // Both p and p2 match. The subtree of Transform is searched before Point Light, so p is met
    // first; starting at Point Light finds p2 instead.
    EXPECT_EQ(position, tree.getNodeByName("Position", tree.root, true)) << "the first met depth first";
    EXPECT_EQ(twin, tree.getNodeByName("Position", light, true));
    EXPECT_EQ(nullptr, tree.getNodeByName("Position", tree.root, false)) << "only the root's children";
    EXPECT_EQ(light, tree.getNodeByName("Point Light", tree.root, false));
    EXPECT_EQ(transform, tree.getNodeByAlias("t", transform, true)) << "a recursive lookup compares the start";
    // Without recursion only the children of the start are compared, here p and r, and the start
    // itself is left out.
    EXPECT_EQ(nullptr, tree.getNodeByAlias("t", transform, false));
    EXPECT_EQ(twin, tree.getNodeByAlias("p2", tree.root, true));
    EXPECT_EQ(nullptr, tree.getNodeByAlias("missing", tree.root, true));
    // A null start is accepted and finds nothing.
    EXPECT_EQ(nullptr, tree.getNodeByAlias("t", nullptr, true));
}

TEST_F(TreeViewStructure, pathsJoinNamesBelowTheRootAndLookupsSplitAtEitherSlash)
{
    EXPECT_EQ("Transform", transform->getPath());
    EXPECT_EQ("Transform/Position", position->getPath());
    EXPECT_EQ("Point Light/LIGHTS/Position", tree.getNodePath(twin));
    // The root's own name takes no part in paths, which is why the path of a top-level row is just
    // its name.
    EXPECT_EQ("", tree.root->getPath());
    TreeNode loose(&tree);
    loose.name = "Loose";
    EXPECT_EQ("", loose.getPath()) << "a row without parent";

    // Paths split at each slash and every part must name a child exactly. A doubled or trailing
    // slash leaves an empty part that matches no row, and letter case counts. The empty path finds
    // nothing, although it is what the root reports as its own path.
    const struct
    {
        const char* path;
        TreeNode* expected;
    } cases[] = {
        {"Transform/Position", position}, {"Transform\\Position", position},     {"Transform//Position", nullptr},
        {"Transform", transform},         {"Point Light/LIGHTS/Position", twin}, {"", nullptr},
        {"Transform/Position/", nullptr}, {"transform/position", nullptr},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(entry.expected, tree.getNodeByPath(entry.path, tree.root)) << entry.path;
    // Lookups are relative to the start, so the last part alone is enough when the search begins
    // at the parent.
    EXPECT_EQ(twin, tree.getNodeByPath("Position", lights));
}

TEST(TreeViewNested, rowsOfAHostedInspectorHavePathsThroughTheirHostRow)
{
    TreeView outer, inner;
    HostRow* host = new HostRow(&outer, &inner);
    host->name = "Rigidbody";
    outer.root->addChild(host);
    // The row is linked under the root of the inner tree but names a row of the outer tree as its
    // host. That is the only way up from one tree to the other.
    HostedRow* mass = new HostedRow(&inner, host);
    mass->name = "Mass";
    inner.root->addChild(mass);
    HostedRow* axis = new HostedRow(&inner, host);
    axis->name = "X";
    mass->addChild(axis);

    EXPECT_EQ("Rigidbody/Mass", mass->getPath());
    // Both rows return the same host. Were it used at every level, X would lose "Mass" from its
    // path, so only a row directly below the inner root may continue there.
    EXPECT_EQ("Rigidbody/Mass/X", axis->getPath()) << "only top-level rows continue at the host";
    // The first part is matched in the outer tree and the remaining "Mass/X" inside the hosted
    // one, so the row returned belongs to a different tree than the one asked.
    EXPECT_EQ(axis, outer.getNodeByPath("Rigidbody/Mass/X", outer.root));
    EXPECT_EQ(nullptr, outer.getNodeByPath("Rigidbody/Missing", outer.root));

    // The same hooks are ignored on rows whose kind is not an inspector row's.
    HostedRow* plain = new HostedRow(&inner, host);
    plain->className = "TreeNode";
    plain->name = "Plain";
    inner.root->addChild(plain);
    EXPECT_EQ("Plain", plain->getPath());
}

TEST_F(TreeViewStructure, filterKeepsMatchesWithTheirAncestorsAndIgnoresAsciiCase)
{
    tree.setFilter("lig");
    // Both rows match by themselves. LIGHTS is also below Point Light, yet each is listed once.
    EXPECT_EQ((std::vector<std::string>{"Point Light", "LIGHTS"}), names(tree.filteredNodes));
    EXPECT_FALSE(tree.passesFilter(transform));

    tree.setFilter("pos");
    // The list is not in display order. For p it gains Transform, then Position; for p2 it gains
    // LIGHTS, then Point Light, then Position. The two Position entries are different rows.
    EXPECT_EQ((std::vector<std::string>{"Transform", "Position", "LIGHTS", "Point Light", "Position"}),
              names(tree.filteredNodes))
        << "ancestors first, the parent before the grandparent, each once";

    // An empty list means "everything passes" when there is no filter, so passesFilter has to be
    // asked and not the list itself.
    tree.setFilter("");
    EXPECT_TRUE(tree.filteredNodes.empty()) << "no list is kept without a filter";
    EXPECT_TRUE(tree.passesFilter(transform));
    EXPECT_TRUE(tree.passesFilter(position));

    addRow(tree, tree.root, "Ärmel", "a1");
    addRow(tree, tree.root, "ärmel", "a2");
    tree.setFilter("ärm");
    // Only ASCII letters are folded. Upper-case and lower-case "ä" differ in their bytes, so the
    // row with the capital is left out.
    EXPECT_EQ((std::vector<std::string>{"ärmel"}), names(tree.filteredNodes)) << "non-ASCII bytes compare as they are";
}

TEST_F(TreeViewStructure, deletingRowsForgetsReferencesAndReappliesTheFilter)
{
    tree.setFilter("pos");
    // Three references point into the doomed subtree, one of them at a child and not at the
    // deleted row itself. The fourth, scrollToNode, points outside and must survive.
    tree.selectionAnchor = position;
    tree.dragSource = transform;
    tree.scrollToNode = light;
    // A static member, shared by all trees, so a deletion has to clear it too or it would dangle
    // for the others.
    TreeView::lastClickedNode = position;
    tree.deleteNode(transform);
    EXPECT_EQ(nullptr, tree.selectionAnchor) << "the anchor was in the deleted subtree";
    EXPECT_EQ(nullptr, tree.dragSource);
    EXPECT_EQ(nullptr, TreeView::lastClickedNode);
    EXPECT_EQ(light, tree.scrollToNode);
    // No new setFilter call is made: the deletion itself reapplies "pos", which drops Transform
    // and its Position from the list.
    EXPECT_EQ((std::vector<std::string>{"LIGHTS", "Point Light", "Position"}), names(tree.filteredNodes));
    EXPECT_EQ(nullptr, tree.getNodeByAlias("p", tree.root, true));

    // The selection holds aliases and not pointers, so it can outlast the rows, even with an alias
    // that names none. References to rows have to be dropped.
    tree.selection = {"l", "gone"};
    tree.clear();
    EXPECT_TRUE(tree.root->children.empty());
    EXPECT_TRUE(tree.filteredNodes.empty());
    EXPECT_EQ(nullptr, tree.scrollToNode);
    EXPECT_EQ((std::vector<std::string>{"l", "gone"}), tree.selection) << "the selection survives a rebuild";
    EXPECT_EQ("pos", tree.filter);

    // Deleting the root is allowed but must leave a usable one. The check asks for a root that
    // belongs to this tree, not for the same object.
    tree.deleteNode(tree.root);
    ASSERT_NE(nullptr, tree.root) << "the tree keeps its root";
    EXPECT_EQ(&tree, tree.root->tree);
}

TEST_F(TreeViewStructure, selectingExpandsAncestorsAndNotifiesWhenAsked)
{
    tree.setSelectCallback(&recordNotice);
    notices = 0;
    int marker = 0;
    // "gone" names no row, yet it stays in the selection. Only p2 has ancestors to open: LIGHTS
    // and Point Light.
    tree.selectNodes({"p2", "gone"}, false, nullptr);
    EXPECT_EQ(0, notices);
    EXPECT_TRUE(light->expanded);
    EXPECT_TRUE(lights->expanded);
    EXPECT_FALSE(twin->expanded) << "the selected row itself is not opened";
    EXPECT_EQ((std::vector<std::string>{"p2", "gone"}), tree.selection);

    tree.selectNodes({"p2", "gone"}, true, &marker);
    EXPECT_EQ(1, notices) << "even when nothing changed";
    // The callback receives the whole selection, unknown aliases included, and the caller's
    // pointer as it was given.
    EXPECT_EQ(tree.selection, lastNotice);
    EXPECT_EQ(&marker, lastNoticeData);

    tree.selectCallback = nullptr;
    // Asking for a notice without a callback set is harmless, and the count stays at 1.
    tree.selectNodes({}, true, nullptr);
    EXPECT_EQ(1, notices);
}

TEST_F(TreeViewStructure, expandedStatesRoundTripByAlias)
{
    light->expanded = true;
    position->expanded = true;
    const std::map<std::string, bool> states = tree.getExpandedStates();
    // Seven states for the seven rows of the fixture: the root is not among them.
    EXPECT_EQ(7u, states.size());
    tree.clear();
    // Same alias but a new object, so the state can only have come back through the alias. Saved
    // aliases without a row and a row without a saved state are both accepted.
    TreeNode* again = addRow(tree, tree.root, "Point Light", "l");
    addRow(tree, tree.root, "New", "n");
    tree.setExpandedStates(states);
    EXPECT_TRUE(again->expanded);
}

// The walk that applies saved states and the per-state search it replaced agree on every row: nested rows, states
// for rows that are gone, and an alias that two rows share (only the first row in pre-order takes its state).
TEST_F(TreeViewStructure, expandedStatesReachTheSameRowsAsASearchPerState)
{
    // Below Point Light, this row comes before "Shared later" in pre-order, so it alone takes the
    // state of "dup".
    TreeNode* shared = addRow(tree, light, "Shared", "dup");
    TreeNode* sharedLater = addRow(tree, tree.root, "Shared later", "dup");
    // Opened here so that the saved false for "ls" has something to close. Otherwise a walk that
    // ignored false states would pass.
    lights->expanded = true;
    const std::map<std::string, bool> states{{"l", true}, {"ls", false}, {"dup", true}, {"p", true}, {"gone", true}};

    std::vector<TreeNode*> rows;
    // Collects every row with an explicit stack. The last child is visited first, which does not
    // matter as the rows are only used as keys.
    for (std::vector<TreeNode*> pending{tree.root}; !pending.empty();)
    {
        rows.push_back(pending.back());
        pending.pop_back();
        pending.insert(pending.end(), rows.back()->children.begin(), rows.back()->children.end());
    }
    // Starts from the present states, since rows that no saved state mentions have to keep theirs.
    std::map<const TreeNode*, bool> expected;
    for (const TreeNode* row : rows)
        expected[row] = row->expanded;
    for (const auto& [alias, expanded] : states)
        if (TreeNode* row = tree.getNodeByAlias(alias, tree.root, true))
            expected[row] = expanded;

    tree.setExpandedStates(states);
    for (const TreeNode* row : rows)
        EXPECT_EQ(expected[row], row->expanded) << row->name << " (" << row->alias << ")";
    EXPECT_TRUE(shared->expanded);
    EXPECT_FALSE(sharedLater->expanded);
}

// The alias index finds what the search from the root finds, through each kind of change of rows: rows made,
// moved (the index keeps their entries), destroyed singly or in a batch, given a new alias, an alias that two rows
// share (the first in pre-order wins, also after the later one moves in front), and aliases of no row.
TEST_F(TreeViewStructure, theAliasIndexFindsTheRowsTheSearchFinds)
{
    std::vector<std::string> aliases{"t", "p", "r", "l", "ls", "p2", "c", "dup", "new", "gone", ""};
    // Compares index and walk for lookup, row order and selection. It captures by reference, so
    // aliases appended later are covered by the calls that follow.
    const auto agree = [&](const char* after)
    {
        for (const std::string& alias : aliases)
        {
            tree.indexByAlias = false;
            TreeNode* searched = tree.getNodeByAlias(alias, tree.root, true);
            tree.indexByAlias = true;
            EXPECT_EQ(searched, tree.getNodeByAlias(alias, tree.root, true)) << alias << " after " << after;
        }
        // Row order from the index's rows and their places among siblings is the order of a walk, aliases without
        // a row last in their own order, an alias given twice kept twice.
        std::vector<std::string> mixed(aliases.rbegin(), aliases.rend());
        // The list is reversed and its first alias repeated in the middle, so the input is neither
        // sorted nor free of duplicates.
        mixed.insert(mixed.begin() + long(mixed.size() / 2), aliases.front());
        tree.indexByAlias = false;
        const std::vector<std::string> walked = tree.inRowOrder(mixed);
        tree.indexByAlias = true;
        EXPECT_EQ(walked, tree.inRowOrder(mixed)) << "row order after " << after;
        // Selecting opens the rows above the selected ones: the same rows either way, from the same start.
        const auto openRows = [&]
        {
            std::map<TreeNode*, bool> open;
            for (std::vector<TreeNode*> pending{tree.root}; !pending.empty();)
            {
                TreeNode* row = pending.back();
                pending.pop_back();
                open[row] = row->expanded;
                pending.insert(pending.end(), row->children.begin(), row->children.end());
            }
            return open;
        };
        // Selecting opens rows, so the states are recorded and put back. Otherwise the second
        // selection would start from rows the first had already opened and the comparison would
        // prove little.
        const std::map<TreeNode*, bool> before = openRows();
        tree.indexByAlias = true;
        tree.selectNodes(aliases, false, nullptr);
        const std::map<TreeNode*, bool> indexed = openRows();
        for (const auto& [row, open] : before)
            row->expanded = open;
        // Only the way of finding rows changes here; the aliases and the starting states are the
        // same as for the indexed run.
        tree.indexByAlias = false;
        tree.selectNodes(aliases, false, nullptr);
        EXPECT_EQ(indexed, openRows()) << "selecting opens the same rows after " << after;
        for (const auto& [row, open] : before)
            row->expanded = open;
        // The index is left on so that it has to follow the changes made between two calls.
        tree.indexByAlias = true;
    };
    tree.indexByAlias = true;
    agree("the first look-up");
    // The root can be found by alias as well, because a recursive lookup compares its start.
    aliases.push_back(tree.root->alias);

    TreeNode* shared = addRow(tree, lights, "Shared", "dup");
    // Added last, so in pre-order it comes after the row below LIGHTS that shares its alias.
    // Moving it to the front swaps which of the two a lookup returns.
    TreeNode* sharedFirst = addRow(tree, tree.root, "Shared first", "dup");
    agree("two rows took one alias");
    tree.root->removeChild(sharedFirst);
    // Inserted by hand because addChild appends, and the point here is a row in first place.
    tree.root->children.insert(tree.root->children.begin(), sharedFirst);
    agree("the later row with the shared alias moved in front");
    tree.deleteNode(sharedFirst);
    agree("one of them went");
    // With the front row gone the alias must fall back to the remaining one and not become
    // unknown.
    EXPECT_EQ(shared, tree.getNodeByAlias("dup", tree.root, true));

    transform->removeChild(position);
    light->addChild(position);
    agree("a row moved");
    addRow(tree, position, "New", "new");
    agree("a row made below a moved one");
    twin->setNameWithNewAlias("Renamed");
    aliases.push_back(twin->alias);
    agree("a row got a new alias");
    // Unlinking does not destroy the row. It must no longer be found, and it now belongs to the
    // test, which deletes it below.
    lights->removeChild(twin);
    agree("a row was unlinked");
    delete twin;
    // By now light holds position, which holds the "new" row, and light is given twice. Each row
    // may be destroyed only once, although several entries cover it.
    tree.deleteNodes({position, light, tree.getNodeByAlias("new", tree.root, true), light});
    agree("a batch of rows, one inside another and one twice, went");
    EXPECT_EQ((std::vector<std::string>{"Transform", "Camera"}), names(tree.root->children));
}

// Thousands of rows made and destroyed in a scrambled order, as rebuilds and deletions do: after each round every
// row is found by its alias, every destroyed one is not, and the index counts the rows there are.
TEST(TreeViewIndex, rowsStayFoundThroughThousandsMadeAndDestroyed)
{
    TreeView tree;
    tree.indexByAlias = true;
    std::vector<TreeNode*> groups;
    for (int i = 0; i < 7; ++i)
        groups.push_back(addRow(tree, tree.root, "Group " + std::to_string(i)));
    // The reference: which row each alias should lead to. Its keys and the aliases in "gone" are
    // kept apart.
    std::map<std::string, TreeNode*> live;
    for (TreeNode* group : groups)
        live[group->alias] = group;
    ASSERT_EQ(8u, tree.indexedRows()) << "the groups and the root";
    std::vector<std::string> gone;
    // A fixed seed makes each run use the same sequence, so a failure can be repeated.
    uint32_t random = 12345;
    // Steps a linear congruential generator, whose unsigned overflow wraps by definition, then
    // returns a value from 0 to 1000002. The lowest eight bits are dropped because they repeat
    // after short periods.
    const auto next = [&random] { return random = random * 1103515245u + 12345u, (random >> 8) % 1000003u; };
    int made = 0;
    for (int round = 0; round < 6; ++round)
    {
        for (int i = 0; i < 1500; ++i)
        {
            // Some rows take back an alias a destroyed row had.
            std::string alias =
                !gone.empty() && next() % 4 == 0 ? gone[next() % gone.size()] : "Object " + std::to_string(made++);
            if (live.count(alias))
                continue;
            // An alias in use again must leave the list, or the check for destroyed aliases would
            // fail on a row that exists.
            gone.erase(std::remove(gone.begin(), gone.end(), alias), gone.end());
            live[alias] = addRow(tree, groups[next() % groups.size()], alias);
        }
        // The victims are gathered first, since erasing from the map while walking it would
        // invalidate the iterator.
        std::vector<TreeNode*> doomed;
        for (const auto& [alias, row] : live)
            if (row->parent != tree.root && next() % 3 == 0)
                doomed.push_back(row);
        for (TreeNode* row : doomed)
        {
            // The alias is copied out before the row, and the string in it, is destroyed.
            gone.push_back(row->alias);
            live.erase(row->alias);
            tree.deleteNode(row);
        }
        for (const auto& [alias, row] : live)
            ASSERT_EQ(std::optional<TreeNode*>(row), tree.rowOfAlias(alias)) << alias << " in round " << round;
        // The expected value is an optional that holds a null pointer, which differs from an empty
        // optional.
        for (const std::string& alias : gone)
            ASSERT_EQ(std::optional<TreeNode*>(nullptr), tree.rowOfAlias(alias)) << alias << " in round " << round;
        // The extra one is the root, which the map does not list.
        ASSERT_EQ(live.size() + 1, tree.indexedRows()) << "round " << round;
    }
    // The index made anew from the tree agrees.
    tree.root->children.front()->setNameWithNewAlias("Group renamed");
    // The first child of the root is still "Group 0", as groups are not deleted. Its entry moves
    // to the new alias.
    live.erase("Group 0");
    live[tree.root->children.front()->alias] = tree.root->children.front();
    for (const auto& [alias, row] : live)
        ASSERT_EQ(std::optional<TreeNode*>(row), tree.rowOfAlias(alias)) << alias << " after the index was made anew";
    EXPECT_EQ(std::optional<TreeNode*>(nullptr), tree.rowOfAlias("Group 0"));
}

// A drop orders the same aliases twice with the rows found once: each ordering still follows the rows as they
// stand now, after a move, an unlinked row, a row that went and one whose alias was changed in place.
TEST_F(TreeViewStructure, orderingTheSameAliasesAgainFollowsTheRowsAsTheyStandNow)
{
    tree.indexByAlias = true;
    const std::vector<std::string> aliases{"c", "p2", "r", "t", "ls", "p", "l"};
    // Gives the order by a plain walk and turns the index on again before returning.
    const auto walked = [&](const std::vector<std::string>& given)
    {
        tree.indexByAlias = false;
        std::vector<std::string> order = tree.inRowOrder(given);
        tree.indexByAlias = true;
        return order;
    };
    // The second ordering repeats the first with nothing changed between, so rows remembered from
    // the first must give the same result. The expected order is returned for comparison with a
    // literal list.
    const auto agreeTwice = [&](const char* after)
    {
        const std::vector<std::string> expected = walked(aliases);
        EXPECT_EQ(expected, tree.inRowOrder(aliases)) << "first ordering after " << after;
        EXPECT_EQ(expected, tree.inRowOrder(aliases)) << "second ordering after " << after;
        return expected;
    };
    EXPECT_EQ((std::vector<std::string>{"t", "p", "r", "l", "ls", "p2", "c"}), agreeTwice("the set-up"));

    // Moves count as no change of rows: the places must be read again all the same.
    tree.root->removeChild(light);
    tree.root->addChild(light);
    transform->removeChild(position);
    twin->addChild(position);
    EXPECT_EQ((std::vector<std::string>{"t", "r", "c", "l", "ls", "p2", "p"}), tree.inRowOrder(aliases));
    agreeTwice("rows moved");

    tree.root->removeChild(transform);
    // Taking out Transform also takes r out of the tree. Both go last as given, so r comes before
    // t although t is its parent.
    EXPECT_EQ((std::vector<std::string>{"c", "l", "ls", "p2", "p", "r", "t"}), tree.inRowOrder(aliases))
        << "rows taken out of the tree go last in their given order, as the walk has them";
    // Inserting into the list directly restores the first place but bypasses addChild, so the test
    // clears the unlinked flag itself.
    tree.root->children.insert(tree.root->children.begin(), transform);
    transform->unlinked = false;
    agreeTwice("the row came back");

    TreeNode* camera = tree.getNodeByAlias("c", tree.root, true);
    // Writing the field directly tells the tree nothing, unlike setNameWithNewAlias. A row found
    // earlier under "c" must therefore not be taken for "c" any more.
    camera->alias = "c2";
    EXPECT_EQ(walked(aliases), tree.inRowOrder(aliases)) << "an alias changed in place names no row";
    camera->alias = "c";
    // The result is not needed: the call makes an ordering that includes Camera just before that
    // row is destroyed, so the next one must not rely on the old pointer.
    tree.inRowOrder(aliases);
    tree.deleteNode(camera);
    addRow(tree, transform, "Camera", "c");
    EXPECT_EQ((std::vector<std::string>{"t", "r", "c", "l", "ls", "p2", "p"}), agreeTwice("a row went and came anew"));
    EXPECT_EQ(agreeTwice("the same again"), walked(aliases));
}

// Deleting a batch leaves the same tree, filter and row references as deleting the rows one by one.
TEST_F(TreeViewStructure, aBatchDeleteEndsAsDeletingRowByRow)
{
    TreeView single;
    // Fills both trees alike. The anchor and the drop target are set on rows that will go,
    // scrollToNode on one that stays.
    const auto build = [](TreeView& into)
    {
        TreeNode* a = addRow(into, into.root, "Alpha", "a");
        TreeNode* a1 = addRow(into, a, "Alpha one", "a1");
        addRow(into, a1, "Alpha deep", "a2");
        TreeNode* b = addRow(into, into.root, "Beta", "b");
        addRow(into, b, "Alpha in beta", "b1");
        addRow(into, into.root, "Gamma", "g");
        into.setFilter("alpha");
        into.selectionAnchor = a1;
        into.scrollToNode = b;
        into.dropTarget = into.root->children.back();
    };
    TreeView batch;
    build(single);
    build(batch);
    // Children appear both before and after their parent: a2 ahead of a, a1 behind it.
    const std::vector<std::string> doomed{"a2", "a", "g", "a1"};
    for (const std::string& alias : doomed)
        single.deleteNode(single.getNodeByAlias(alias, single.root, true));
    // All rows are found before the first deletion, so the batch receives a1 and a2 together with
    // the row a that contains them.
    std::vector<TreeNode*> rows;
    for (const std::string& alias : doomed)
        rows.push_back(batch.getNodeByAlias(alias, batch.root, true));
    batch.deleteNodes(rows);

    EXPECT_EQ(single.getExpandedStates(), batch.getExpandedStates());
    EXPECT_EQ(names(single.filteredNodes), names(batch.filteredNodes));
    // Beta does not match "alpha" itself; it stays as the ancestor of a match.
    EXPECT_EQ((std::vector<std::string>{"Beta", "Alpha in beta"}), names(batch.filteredNodes));
    for (TreeView* tree : {&single, &batch})
    {
        EXPECT_EQ(nullptr, tree->selectionAnchor);
        EXPECT_EQ(nullptr, tree->dropTarget);
        // The name is read only if the reference is set, so a lost reference shows as a failed
        // comparison and not as a crash.
        EXPECT_EQ("Beta", tree->scrollToNode ? tree->scrollToNode->name : "");
    }
    batch.deleteNodes({batch.root});
    EXPECT_TRUE(batch.root->children.empty()) << "the root empties the tree";
}

TEST_F(TreeViewStructure, visibleRowsFollowTheExpandedRows)
{
    std::vector<TreeNode*> rows;
    tree.root->collectVisibleRows(rows);
    EXPECT_EQ((std::vector<std::string>{"Transform", "Point Light", "Camera"}), names(rows));
    light->expanded = lights->expanded = true;
    // collectVisibleRows appends to the given vector, so it has to be emptied between calls.
    rows.clear();
    tree.root->collectVisibleRows(rows);
    // The root is not listed, and Transform is still closed, so its two children stay out.
    EXPECT_EQ((std::vector<std::string>{"Transform", "Point Light", "LIGHTS", "Position", "Camera"}), names(rows));
}

TEST_F(TreeViewStructure, ancestryAndChildLists)
{
    EXPECT_TRUE(twin->isChildOf(light));
    EXPECT_TRUE(twin->isChildOf(tree.root));
    // Ancestry is strict: it spans several levels, but a row is not its own ancestor.
    EXPECT_FALSE(twin->isChildOf(twin));
    EXPECT_FALSE(light->isChildOf(twin));
    light->removeChild(position);
    EXPECT_EQ(1u, light->children.size()) << "not a child: nothing changes";
    transform->removeChild(position);
    EXPECT_EQ(1u, transform->children.size());
    // A parent pointer that is set does not prove that the parent still lists the row.
    EXPECT_EQ(transform, position->parent) << "the parent link stays";
    delete position;
}

TEST(TreeViewOrder, assetsSortDescendingAndOtherTreesKeepTheirOrder)
{
    TreeView assets;
    // The tree's name decides the ordering, so the two trees here differ in nothing else that
    // matters.
    assets.name = "Assets";
    assets.selection = {"a", "b/c", "b"};
    assets.sortSelection();
    // Descending text order puts "b/c" before its prefix "b", so an entry inside a folder comes
    // ahead of the folder.
    EXPECT_EQ((std::vector<std::string>{"b/c", "b", "a"}), assets.selection);

    TreeView panel;
    panel.name = "TransformEditor";
    panel.selection = {"b", "a", "c"};
    panel.sortSelection();
    EXPECT_EQ((std::vector<std::string>{"b", "a", "c"}), panel.selection);
    // False in both directions makes the two aliases equivalent, which leaves the given order as
    // it is.
    EXPECT_FALSE(panel.selectionLess("a", "b"));
    EXPECT_FALSE(panel.selectionLess("b", "a"));
}

// The table fixes the rules by pairs of cases: no formats accept nothing, and an exact,
// case-sensitive match is accepted from whichever tree. "*." first in the list takes anything from
// "Hierarchy", and "::Asset" first takes anything from "Assets". In second place, as in {"cs",
// "::Asset"}, neither acts as a wildcard.
TEST(TreeNodeDrops, acceptedKindsAndWildcards)
{
    TreeView hierarchy, assets, other;
    hierarchy.name = "Hierarchy";
    assets.name = "Assets";
    TreeNode target(&hierarchy);
    const struct
    {
        std::vector<std::string> formats;
        std::string format;
        TreeView* source;
        bool accepted;
    } cases[] = {
        {{}, "::SceneNode", &hierarchy, false},
        {{"*."}, "anything", &hierarchy, true},
        {{"*."}, "anything", &other, false},
        {{"*."}, "*.", &other, true},
        {{"::SceneNode", "*."}, "anything", &hierarchy, false},
        {{"::SceneNode", "*."}, "::SceneNode", &other, true},
        {{"::Asset"}, "fbx", &assets, true},
        {{"::Asset"}, "fbx", &other, false},
        {{"cs", "::Asset"}, "fbx", &assets, false},
        {{"fbx"}, "FBX", &assets, false},
    };
    for (const auto& entry : cases)
    {
        // One target serves all cases, so setting the formats has to replace those of the case
        // before.
        target.setSupportedFormats(entry.formats);
        EXPECT_EQ(entry.accepted, target.acceptsDrop(entry.format, entry.source))
            << entry.format << " from " << entry.source->name;
    }
}

TEST(TreeNodeRename, endingQueuesTheCallbackWhichMayRefuseTheName)
{
    deferredActions.clear();
    TreeView tree;
    TreeNode* row = addRow(tree, tree.root, "Crate", "crate");
    std::vector<std::pair<std::string, std::string>> calls; // new name, old name
    // Captured by reference, so the test can change the answer between renames without setting a
    // new callback.
    bool allow = true;
    row->setOnEndEditCallback(
        [&](TreeNode* edited, std::string oldName)
        {
            calls.emplace_back(edited->name, oldName);
            return allow;
        });
    // A recognisable value: editing replaces the flags, and ending it must bring exactly this one
    // back.
    row->treeNodeFlags = 32;

    row->setEditMode(true, false);
    EXPECT_TRUE(row->editing);
    EXPECT_EQ(ImGuiTreeNodeFlags_AllowItemOverlap, row->treeNodeFlags);
    EXPECT_FALSE(row->fullRow);
    EXPECT_EQ("Crate", row->editName);
    // Typing changes editName only. The row's name follows when editing ends without a cancel.
    row->editName = "Box";
    row->setEditMode(false, false);
    EXPECT_FALSE(row->editing);
    EXPECT_EQ(32, row->treeNodeFlags);
    EXPECT_TRUE(row->fullRow);
    EXPECT_EQ("Box", row->name) << "shown at once";
    EXPECT_TRUE(calls.empty()) << "the callback runs after the frame";
    runDeferredActions();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(std::make_pair(std::string("Box"), std::string("Crate")), calls[0]);

    allow = false;
    row->setEditMode(true, false);
    row->editName = "Barrel";
    row->setEditMode(false, false);
    runDeferredActions();
    // "Barrel" was the name until the queue ran; the callback's false then restored the old one.
    EXPECT_EQ("Box", row->name) << "a refused name goes back";

    allow = true;
    row->setEditMode(true, false);
    row->editName = "Ignored";
    // The second argument cancels: the typed text is dropped. The callback still runs, with "Box"
    // as both new and old name, as the third call after "Box" and "Barrel".
    row->setEditMode(false, true);
    EXPECT_EQ("Box", row->name);
    runDeferredActions();
    ASSERT_EQ(3u, calls.size()) << "a cancel still calls back";
    EXPECT_EQ(std::make_pair(std::string("Box"), std::string("Box")), calls[2]);

    row->editable = false;
    // On a row that is not editable the request is ignored.
    row->setEditMode(true, false);
    EXPECT_FALSE(row->editing);
}

TEST(TreeNodeRename, theCallbackIsSkippedWhenTheRowOrTreeIsGone)
{
    deferredActions.clear();
    int calls = 0;
    const auto count = [&calls](TreeNode*, std::string)
    {
        ++calls;
        return true;
    };
    {
        TreeView tree;
        TreeNode* row = addRow(tree, tree.root, "Crate", "crate");
        row->setOnEndEditCallback(count);
        row->setEditMode(true, false);
        row->setEditMode(false, false);
        // The action is already queued when its row is destroyed, so it has to find out for itself
        // that the row is gone.
        tree.deleteNode(row);
        runDeferredActions();
        EXPECT_EQ(0, calls) << "deleted row";

        // A rebuilt row under the same alias is the one renamed.
        TreeNode* first = addRow(tree, tree.root, "Crate", "crate");
        first->setOnEndEditCallback(count);
        first->setEditMode(true, false);
        first->setEditMode(false, false);
        // The callback is emptied after queueing, so the action must look at the row's callback
        // when it runs and not at a copy taken earlier.
        first->onEndEdit = nullptr;
        runDeferredActions();
        EXPECT_EQ(0, calls) << "callback emptied meanwhile";

        first->setOnEndEditCallback(count);
        first->setEditMode(true, false);
        // Left in the queue on purpose: the tree is destroyed at the end of this block and the
        // action runs only afterwards.
        first->setEditMode(false, false);
    }
    runDeferredActions();
    EXPECT_EQ(0, calls) << "destroyed tree";
}

TEST(TreeNodeData, userDataIsOwnedWithItsRealType)
{
    auto counter = std::make_shared<int>(0);
    {
        TreeView tree;
        TreeNode* row = addRow(tree, tree.root, "Folder");
        // The pair holds a copy of the shared pointer, which raises the count from 1 to 2. The
        // count then shows whether the stored object is really destroyed along with the tree and
        // its row.
        row->userData = std::make_pair(std::string(200, 'x'), counter);
        EXPECT_EQ(2, counter.use_count());
        using Stored = std::pair<std::string, std::shared_ptr<int>>;
        ASSERT_NE(nullptr, std::any_cast<Stored>(&row->userData));
        // The pointer form of any_cast returns null for a wrong type, where the reference form
        // would throw.
        EXPECT_EQ(nullptr, std::any_cast<int>(&row->userData)) << "a wrong type reads as nothing";
    }
    EXPECT_EQ(1, counter.use_count()) << "the destructor of the stored object ran";
}

TEST(TreeViewPayload, aDraggedRowTravelsAsACopyAndIsFoundWhileItExists)
{
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // ImGui needs a display size and a built font atlas before NewFrame, even without a window on
    // screen. A null IniFilename keeps it from reading or writing a settings file.
    io.DisplaySize = ImVec2(400, 300);
    io.IniFilename = nullptr;
    unsigned char* pixels;
    int width, height;
    // Called for its side effect of building the atlas; the pixels are not used.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);

    // Held by pointer so that the tree can be destroyed while the payload that was read from it
    // lives on.
    auto tree = std::make_unique<TreeView>();
    tree->name = "Hierarchy";
    TreeNode* parent = addRow(*tree, tree->root, "Crates", "crates");
    TreeNode* row = addRow(*tree, parent, "Crate/1 é", "crate1");
    row->dragFormat = "::SceneNode";

    // Declared outside the frame because it is examined after the ImGui context is gone, so what
    // it holds must be its own copy.
    std::optional<TreeView::DragPayload> read;
    ImGui::NewFrame();
    ImGui::Begin("source");
    ImGui::Button("drag");
    // A source without a mouse drag: the payload is set as a drag source sets it.
    if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceExtern))
    {
        TreeView::setDragPayload(row);
        read = TreeView::readDragPayload(ImGui::GetDragDropPayload());
        ImGui::EndDragDropSource();
    }
    ImGui::End();
    ImGui::EndFrame();
    ImGui::DestroyContext(context);

    ASSERT_TRUE(read);
    EXPECT_EQ(tree->id, read->treeId);
    EXPECT_EQ("Hierarchy", read->treeName);
    EXPECT_EQ("crate1", read->alias);
    EXPECT_EQ("Crate/1 é", read->name);
    EXPECT_EQ("::SceneNode", read->dragFormat);
    EXPECT_EQ("crates", read->parentAlias);
    // The slash in the name is not escaped, so this path has three parts for two rows.
    EXPECT_EQ("Crates/Crate/1 é", read->path);
    EXPECT_EQ(row, read->findRow());
    tree->deleteNode(row);
    // The payload must look the row up each time and give null once it is gone, first without the
    // row and then without the tree.
    EXPECT_EQ(nullptr, read->findRow());
    tree.reset();
    EXPECT_EQ(nullptr, read->findRow()) << "the tree is gone";
    EXPECT_FALSE(TreeView::readDragPayload(nullptr));
}

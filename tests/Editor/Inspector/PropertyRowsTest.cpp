/*
 * Rows of an inspector panel are put under simulated mouse and keyboard input, and what they
 * report is compared with what they should report. Each driven test builds rows on a
 * heap-allocated panel, hands that panel to the window of an InspectorFrames, and runs frames so
 * the rows are laid out. It then scans a column for hoverable spots, clicks or types at the
 * positions found, and checks the log its callbacks filled or the fields of the row. Scanning has
 * to follow the layout frames, because the click positions come from it. Tests of keys, paths,
 * links and choice by text need no frames and use a panel on the stack.
 */
#include "InspectorFrames.h"

#include "Editor/Inspector/PropEditorHost.h"
#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspector/PropVectorRows.h"
#include "Editor/Inspector/PropertyEditor.h"
#include "Editor/Inspector/TreeView.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Joins the first count floats with single spaces. %g drops trailing zeros, so a vector (-1.5, 2,
// 3) becomes "-1.5 2 3", the form the expected logs are written in.
std::string floatsText(const float* values, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
    {
        // Enough for one separator and one %g number: at six significant digits even
        // "-1.17549e-38" takes 12 characters. snprintf would cut anything longer instead of
        // overrunning.
        char number[32];
        std::snprintf(number, sizeof number, "%s%g", i ? " " : "", values[i]);
        text += number;
    }
    return text;
}

// A panel of one row under test, shown by the inspector window of the frames.
PropertyEditor* showRow(InspectorFrames& frames, Property* row)
{
    // A row knows the panel it was constructed with, so callers pass only the row and may create
    // the panel inline in the row's constructor call.
    PropertyEditor* panel = row->editor;
    panel->addProperty(row);
    frames.window.setEditor(panel);
    // The frames run before the function returns, so callers can scan at once and find the row
    // already laid out.
    frames.frames(2);
    return panel;
}

// The widgets of the shown row at the value column, top first.
std::vector<InspectorFrames::Spot> valueWidgets(InspectorFrames& frames)
{
    // Here a spot's `at` is a height on the screen, to be paired with ValueX; scanAcross gives
    // spots whose `at` is a horizontal position instead.
    return frames.scan(InspectorFrames::ValueX);
}
}

// Every kind of row reports the user's edit to its callback, with the value after the edit.
TEST(PropertyRows, eachKindReportsTheUsersEditToItsCallback)
{
    using Log = std::vector<std::string>;
    // One table entry: make builds a row whose callback writes to the log, act plays the user, and
    // expected is compared with the whole log. A missing, repeated or additional report therefore
    // fails the case.
    struct Case
    {
        const char* label;
        std::function<Property*(PropertyEditor*, Log&)> make;
        // Acts on the row whose widgets the scan found at the value column.
        std::function<void(InspectorFrames&, const std::vector<InspectorFrames::Spot>&)> act;
        // Empty for rows that must stay silent whatever the user does to them.
        Log expected;
    };
    const float x = InspectorFrames::ValueX;
    // ASSERT_ macros need a function returning void and leave only that function. After a failed
    // scan the loop below therefore still runs its comparison for this case and goes on with the
    // next one.
    const auto clickFirst = [x](InspectorFrames& f, const std::vector<InspectorFrames::Spot>& spots)
    {
        ASSERT_FALSE(spots.empty());
        f.click(x, spots[0].at);
    };
    // Builds an action instead of performing one. The text is captured by value because the action
    // runs long after this call has returned.
    const auto typeInFirst = [x](const std::string& text)
    {
        return [x, text](InspectorFrames& f, const std::vector<InspectorFrames::Spot>& spots)
        {
            ASSERT_FALSE(spots.empty());
            // The click has to come first, as it gives the field the keyboard. The expected logs
            // also show that typing replaces the old content: 3 followed by "42" must give "42",
            // not "342", and no report for the "4" alone.
            f.click(x, spots[0].at);
            f.type(text);
        };
    };
    const Case cases[] = {
        {"bool",
         [](PropertyEditor* e, Log& log)
         {
             auto* row = new PropBool(e, "Enabled", false);
             row->setOnChangeCallback([&log](Property*, bool v) { log.push_back(v ? "true" : "false"); });
             return row;
         },
         clickFirst,
         {"true"}},
        {"int typed",
         [](PropertyEditor* e, Log& log)
         {
             auto* row = new PropInt(e, "Count", 3);
             row->setOnChangeCallback([&log](Property*, int v) { log.push_back(std::to_string(v)); });
             return row;
         },
         typeInFirst("42"),
         {"42"}},
        {"int step button",
         [](PropertyEditor* e, Log& log)
         {
             // Starts at 3 so that one press of "+" gives 4. A report of 2 would mean the wrong
             // button was hit.
             auto* row = new PropInt(e, "Count", 3);
             row->setOnChangeCallback([&log](Property*, int v) { log.push_back(std::to_string(v)); });
             return row;
         },
         [](InspectorFrames& f, const std::vector<InspectorFrames::Spot>& spots)
         {
             ASSERT_FALSE(spots.empty());
             // The "+" button closes the field on the right.
             const std::vector<InspectorFrames::Spot> across = f.scanAcross(spots[0].at);
             // The text field and its two step buttons make at least three items on this line.
             // With fewer, the last one might not be "+".
             ASSERT_GE(across.size(), 3u);
             f.click(across.back().at, spots[0].at);
         },
         {"4"}},
        {"float",
         [](PropertyEditor* e, Log& log)
         {
             auto* row = new PropFloat(e, "Range", 1.0f);
             // The value arrives as a copy; its address makes it an array of one float for
             // floatsText.
             row->setOnChangeCallback([&log](Property*, float v) { log.push_back(floatsText(&v, 1)); });
             return row;
         },
         typeInFirst("2.5"),
         {"2.5"}},
        {"string",
         [](PropertyEditor* e, Log& log)
         {
             auto* row = new PropString(e, "Tag", "");
             row->setOnChangeCallback([&log](Property*, std::string v) { log.push_back(v); });
             return row;
         },
         typeInFirst("Ab"),
         {"Ab"}},
        {"multi-line string",
         [](PropertyEditor* e, Log& log)
         {
             auto* row = new PropString(e, "Notes", "");
             // Set before the row is shown. The expected text is exactly "x", so whatever ends the
             // typing must not leave a line break in it.
             row->multiline = true;
             row->setOnChangeCallback([&log](Property*, std::string v) { log.push_back(v); });
             return row;
         },
         typeInFirst("x"),
         {"x"}},
        {"read-only string",
         [](PropertyEditor* e, Log& log)
         {
             auto* row = new PropString(e, "Path", "fixed");
             // Gets the same click and typing as the editable string, but must log nothing. The
             // field still has to be hoverable, or the action's own assertion fails.
             row->readOnly = true;
             row->setOnChangeCallback([&log](Property*, std::string v) { log.push_back(v); });
             return row;
         },
         typeInFirst("zz"),
         {}},
        {"button",
         [](PropertyEditor* e, Log& log)
         {
             auto* row = new PropButton(e, "Bake", "Bake now");
             row->setOnClickCallback([&log](Property*) { log.push_back("clicked"); });
             return row;
         },
         clickFirst,
         {"clicked"}},
        {"vector2",
         [](PropertyEditor* e, Log& log)
         {
             // Only the first field is edited, yet the callback receives the whole vector: (1, 2)
             // with 7 typed gives "7 2".
             auto* row = new PropVector2(e, "Size", Ogre::Vector2(1, 2));
             row->setOnChangeCallback([&log](Property*, Ogre::Vector2 v) { log.push_back(floatsText(v.ptr(), 2)); });
             return row;
         },
         typeInFirst("7"),
         {"7 2"}},
        {"vector3",
         [](PropertyEditor* e, Log& log)
         {
             // The components start out different, so an edit landing in the wrong field or a
             // swapped order shows in the log.
             auto* row = new PropVector3(e, "Position", Ogre::Vector3(1, 2, 3));
             row->setOnChangeCallback([&log](Property*, Ogre::Vector3 v) { log.push_back(floatsText(v.ptr(), 3)); });
             return row;
         },
         typeInFirst("-1.5"),
         {"-1.5 2 3"}},
        {"vector4",
         [](PropertyEditor* e, Log& log)
         {
             auto* row = new PropVector4(e, "Plane", Ogre::Vector4(1, 2, 3, 4));
             row->setOnChangeCallback([&log](Property*, Ogre::Vector4 v) { log.push_back(floatsText(v.ptr(), 4)); });
             return row;
         },
         typeInFirst("0"),
         {"0 2 3 4"}},
        {"matrix3, second line",
         [](PropertyEditor* e, Log& log)
         {
             auto* row = new PropMatrix3(e, "Basis", Ogre::Matrix3::IDENTITY);
             // Logs only the second matrix row, which is "0 1 0" in the identity. Typing 5 into
             // its first column gives "5 1 0"; an edit to another line would log "0 1 0".
             row->setOnChangeCallback([&log](Property*, Ogre::Matrix3 m) { log.push_back(floatsText(m[1], 3)); });
             return row;
         },
         [x](InspectorFrames& f, const std::vector<InspectorFrames::Spot>& spots)
         {
             // Each matrix row is a line of its own, so the scan down the value column meets three
             // fields and index 1 is the second line.
             ASSERT_EQ(3u, spots.size());
             f.click(x, spots[1].at);
             f.type("5");
         },
         {"5 1 0"}},
        {"matrix4, last line",
         [](PropertyEditor* e, Log& log)
         {
             auto* row = new PropMatrix4(e, "World", Ogre::Matrix4::IDENTITY);
             // The last row of the identity is "0 0 0 1", so 9 typed into its first column is
             // reported as "9 0 0 1".
             row->setOnChangeCallback([&log](Property*, Ogre::Matrix4 m) { log.push_back(floatsText(m[3], 4)); });
             return row;
         },
         [x](InspectorFrames& f, const std::vector<InspectorFrames::Spot>& spots)
         {
             ASSERT_EQ(4u, spots.size());
             f.click(x, spots[3].at);
             f.type("9");
         },
         {"9 0 0 1"}},
        {"game object, read-only",
         [](PropertyEditor* e, Log& log)
         {
             // The row holds no node. Clicking it and typing a name must not count as a change.
             auto* row = new PropGameObject(e, "Target", nullptr);
             row->setOnChangeCallback([&log](Property*, Ogre::SceneNode*) { log.push_back("changed"); });
             return row;
         },
         typeInFirst("Lamp"),
         {}},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.label);
        // New frames for each case, so the focus and widget state of one row cannot reach the
        // next.
        InspectorFrames frames;
        Log log;
        showRow(frames, entry.make(new PropertyEditor(), log));
        entry.act(frames, valueWidgets(frames));
        // Gives a late or repeated report time to reach the log before the comparison, which
        // matters most for the cases that expect silence.
        frames.frames(2);
        EXPECT_EQ(entry.expected, log);
    }
}

TEST(PropertyRows, theThreeBoxesOfABool3RowReportAllThreeValues)
{
    InspectorFrames frames;
    const bool initial[3] = {true, false, true};
    auto* row = new PropBool3(new PropertyEditor(), "Freeze", "X", "Y", "Z", initial);
    std::vector<std::string> log;
    // The callback gets a pointer to all three values, not just the one that changed. They are
    // turned into text at once, so each entry keeps the state of its own click.
    row->setOnChangeCallback(
        [&log](Property*, bool* v)
        { log.push_back(std::string(v[0] ? "1" : "0") + (v[1] ? "1" : "0") + (v[2] ? "1" : "0")); });
    showRow(frames, row);
    // The row's line: the check boxes are the hoverable items right of the name column.
    std::vector<InspectorFrames::Spot> spots = frames.scan(InspectorFrames::ValueX + 20);
    ASSERT_FALSE(spots.empty());
    const float y = spots[0].at;
    // The first scan only finds the height of the line. This one runs along it, so the `at` of
    // each box is its horizontal position.
    std::vector<InspectorFrames::Spot> boxes = frames.scanAcross(y, InspectorFrames::ValueX - 10);
    ASSERT_EQ(3u, boxes.size());
    frames.click(boxes[1].at, y);
    frames.click(boxes[1].at, y);
    frames.click(boxes[2].at, y);
    // From 1,0,1: the middle box turns on (111), then off again (101), then the last box turns off
    // (100). Each click changes one value and reports all three.
    EXPECT_EQ((std::vector<std::string>{"111", "101", "100"}), log);
}

TEST(PropertyRows, aComboReportsTheTextBeforeTheIndexAndShowsTheChoice)
{
    InspectorFrames frames;
    auto* row = new PropComboBox(new PropertyEditor(), "Shadows", {"Off", "Hard", "Soft"});
    std::vector<std::string> log;
    // Both callbacks write to the same log, so the comparison also fixes their order: text first,
    // index second.
    row->setOnChangeCallback([&log](Property*, std::string text) { log.push_back("text " + text); });
    row->setOnChangeIndexCallback([&log](Property*, int index) { log.push_back("index " + std::to_string(index)); });
    showRow(frames, row);
    std::vector<InspectorFrames::Spot> combo = frames.scan(InspectorFrames::ValueX);
    ASSERT_EQ(1u, combo.size());
    frames.click(InspectorFrames::ValueX, combo[0].at);
    // The open list lies below the field: its items are the other hovered items there.
    std::vector<InspectorFrames::Spot> items = frames.scan(InspectorFrames::ValueX, combo[0].at + 8, combo[0].at + 120);
    // The scan starts 8 pixels below the field's own spot, so the field is not counted and the
    // three spots are the three choices. Index 2 is then "Soft".
    ASSERT_EQ(3u, items.size());
    frames.click(InspectorFrames::ValueX, items[2].at);
    EXPECT_EQ((std::vector<std::string>{"text Soft", "index 2"}), log);
    EXPECT_EQ(2, row->currentItem);
}

TEST(PropertyRows, comboChoiceByTextTakesTheFirstEqualItemAndIgnoresAnAbsentOne)
{
    PropertyEditor panel;
    // "B" stands at 1 and 2, so the choice by text has to stop at 1. The absent text afterwards
    // must leave that 1 as it is, not reset it.
    auto* row = new PropComboBox(&panel, "Mode", {"A", "B", "B"});
    panel.addProperty(row);
    row->setCurrentItem("B");
    EXPECT_EQ(1, row->currentItem);
    row->setCurrentItem("missing");
    EXPECT_EQ(1, row->currentItem);
}

TEST(PropertyRows, aComboOutsideItsListShowsAnEmptyPreviewAndStillOpens)
{
    for (const std::vector<std::string>& items : {std::vector<std::string>{"One"}, std::vector<std::string>{}})
    {
        SCOPED_TRACE(items.size());
        InspectorFrames frames;
        auto* row = new PropComboBox(new PropertyEditor(), "Mode", items);
        // Written straight into the field, past setCurrentItem, to get an index that lies outside
        // both the list of one and the empty list.
        row->currentItem = 5;
        int calls = 0;
        row->setOnChangeIndexCallback([&calls](Property*, int) { ++calls; });
        showRow(frames, row);
        std::vector<InspectorFrames::Spot> combo = frames.scan(InspectorFrames::ValueX);
        ASSERT_EQ(1u, combo.size());
        frames.click(InspectorFrames::ValueX, combo[0].at);
        // The open list offers exactly the items there are: one in the first round, none in the
        // second.
        EXPECT_EQ(items.size(), frames.scan(InspectorFrames::ValueX, combo[0].at + 8, combo[0].at + 120).size());
        // Opening the list is not a choice, so nothing may be reported even though the current
        // index matches no item.
        EXPECT_EQ(0, calls);
    }
}

TEST(PropertyRows, settingAVectorWhileTheUserTypesReplacesWhatIsShown)
{
    InspectorFrames frames;
    auto* row = new PropVector3(new PropertyEditor(), "Position", Ogre::Vector3(1, 2, 3));
    std::vector<Ogre::Vector3> reported;
    row->setOnChangeCallback([&reported](Property*, Ogre::Vector3 v) { reported.push_back(v); });
    showRow(frames, row);
    std::vector<InspectorFrames::Spot> fields = frames.scan(InspectorFrames::ValueX);
    ASSERT_EQ(1u, fields.size());
    frames.click(InspectorFrames::ValueX, fields[0].at);
    frames.type("8");
    // Checked before the program sets a value, so this one report surely comes from the typing.
    ASSERT_EQ(1u, reported.size());
    EXPECT_EQ(Ogre::Vector3(8, 2, 3), reported[0]);
    // The node moved meanwhile (a gizmo drag): the program's value wins from the next frame on.
    row->setValue(Ogre::Vector3(4, 5, 6));
    frames.frames(2);
    // editValue is what the fields work on and value is what the row holds. Both have to follow
    // the program, or the typed 8 would remain in one of them.
    EXPECT_EQ(Ogre::Vector3(4, 5, 6), row->editValue);
    EXPECT_EQ(Ogre::Vector3(4, 5, 6), row->value);
}

TEST(PropertyRows, twoVectorRowsOfOneNameAreEditedApart)
{
    InspectorFrames frames;
    PropertyEditor* panel = new PropertyEditor();
    // Same name and same value on purpose: only the alias can tell the two rows apart.
    auto* first = new PropVector3(panel, "Offset", Ogre::Vector3::ZERO);
    auto* second = new PropVector3(panel, "Offset", Ogre::Vector3::ZERO);
    panel->addProperty(first);
    panel->addProperty(second);
    EXPECT_NE(first->alias, second->alias);
    frames.window.setEditor(panel);
    frames.frames(2);
    std::vector<InspectorFrames::Spot> fields = frames.scan(InspectorFrames::ValueX);
    ASSERT_EQ(2u, fields.size());
    // ImGui recognises a widget by its id. With equal ids the two fields would share focus and
    // typed text.
    EXPECT_NE(fields[0].id, fields[1].id);
    frames.click(InspectorFrames::ValueX, fields[1].at);
    frames.type("3");
    EXPECT_EQ(Ogre::Vector3::ZERO, first->editValue);
    EXPECT_EQ(Ogre::Vector3(3, 0, 0), second->editValue);
}

TEST(PropertyRows, aGameObjectRowShowsTheNodeOrNone)
{
    PropertyEditor panel;
    auto* row = new PropGameObject(&panel, "Target", nullptr);
    panel.addProperty(row);
    EXPECT_EQ("None [GameObject]", row->displayText());
}

TEST(PropertyRows, rowsAreKeyedApartFromTheirNamesAndLookLikeTheirKind)
{
    PropertyEditor panel;
    auto* group = new Property(&panel, "Transform");
    auto* value = new PropFloat(&panel, "Transform", 0.0f);
    auto* host = new PropEditorHost(&panel, "Rigidbody", nullptr);
    // The casts give the three different row types one common type, which the braced list needs
    // for the loop.
    for (Property* row : {static_cast<Property*>(group), static_cast<Property*>(value), static_cast<Property*>(host)})
    {
        panel.addProperty(row);
        // The names have 9 characters and the aliases 36, so an alias cannot simply be the name.
        EXPECT_EQ(36u, row->alias.size());
        EXPECT_TRUE(row->expanded);
        EXPECT_FALSE(row->editable);
        EXPECT_EQ(panel.treeView, row->tree);
    }
    EXPECT_NE(group->alias, value->alias);
    EXPECT_EQ("Property", group->className);
    EXPECT_TRUE(group->fullRow);
    // A value row keeps the class name of a plain row; what sets it apart here is that it does not
    // take the full row.
    EXPECT_EQ("Property", value->className);
    EXPECT_FALSE(value->fullRow);
    EXPECT_EQ("PropEditorHost", host->className);
    // Without a nested panel the host has no open arrow.
    EXPECT_FALSE(host->alwaysOpenable);
}

TEST(PropertyRows, aHostRowOwnsAndLinksItsNestedPanel)
{
    PropertyEditor panel;
    PropertyEditor* nested = new PropertyEditor();
    nested->addProperty(new PropFloat(nested, "Mass", 1.0f));
    auto* host = new PropEditorHost(&panel, "Rigidbody", nested);
    panel.addProperty(host);
    EXPECT_TRUE(host->alwaysOpenable);
    EXPECT_EQ(host, nested->host);
    EXPECT_EQ(&panel, nested->parentEditor);
    // The path crosses the border between the panels: the host row's name comes before that of the
    // nested row.
    EXPECT_EQ("Rigidbody/Mass", nested->treeView->root->children[0]->getPath());
    // The lookup works the other way round. From the outer tree's root it goes through the host
    // into the nested tree and must return the same node, not just one of equal name.
    EXPECT_EQ(nested->treeView->root->children[0],
              panel.treeView->getNodeByPath("Rigidbody/Mass", panel.treeView->root));
}

TEST(PropertyRows, aCollapsedHostRowDrawsNothingOfItsPanel)
{
    InspectorFrames frames;
    PropertyEditor* panel = new PropertyEditor();
    PropertyEditor* nested = new PropertyEditor();
    nested->addProperty(new PropFloat(nested, "Mass", 1.0f));
    nested->addProperty(new PropFloat(nested, "Drag", 0.0f));
    auto* host = new PropEditorHost(panel, "Rigidbody", nested);
    panel->addProperty(host);
    frames.window.setEditor(panel);
    frames.frames(2);
    EXPECT_EQ(3u, frames.scan(InspectorFrames::NamesX).size()); // the header and two rows
    // Set directly instead of clicking the arrow; the next frames must then leave out both nested
    // rows, so the count falls from 3 to 1.
    host->expanded = false;
    frames.frames(2);
    EXPECT_EQ(1u, frames.scan(InspectorFrames::NamesX).size());
}

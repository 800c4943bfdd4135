/*
 * Checks that the inspector window remembers which rows of a panel are open, scrolls where it is
 * told to and swaps panels without losing state. A test gives a heap-allocated panel to setEditor,
 * flips expanded flags on its rows, then sets the next panel or null. That call saves the old
 * panel's rows under its name, and the window deletes the panel. Results are read from the next
 * panel's rows, from the states held in memory and from a fresh EditorSettings loaded from disk.
 * Scroll requests and queued rebuilds take effect while frames run, so those tests run frames
 * before they look.
 */
#include "InspectorFrames.h"

#include "Editor/Inspector/InspectorTreeStates.h"
#include "Editor/Inspector/PropEditorHost.h"
#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspector/PropertyEditor.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/EditorSettings.h"
#include "Engine/Scene/RecordArchive.h"
#include "Platform/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// A global that the test of the unreadable settings file points at a console on its own stack. It
// has to be null again before that console goes out of scope.
extern ConsoleWindow* consoleWindow;

namespace
{
// The rows of a light's panel: a "Light" group of two values, and a "Shadows" group of one.
class LightPanel : public PropertyEditor
{
public:
    // The flag is optional and must outlive the panel, because the destructor writes through it.
    explicit LightPanel(bool* deleted = nullptr) : deleted(deleted)
    {
        // The name is the key for the saved rows, so two LightPanels share their states. Tests
        // that want a separate entry change it after construction, before setEditor.
        name = "LightEditor";
        // The group goes into the panel with addProperty and its values into the group with
        // addChild. This nesting gives the paths used below, such as "Light/Colour", and five rows
        // in all.
        Property* light = new Property(this, "Light");
        light->addChild(new PropColorPicker(this, "Colour", Ogre::ColourValue::White));
        light->addChild(new PropFloat(this, "Range", 10.0f));
        addProperty(light);
        Property* shadows = new Property(this, "Shadows");
        shadows->addChild(new PropBool(this, "Cast", true));
        addProperty(shadows);
    }
    ~LightPanel() override
    {
        // The window deletes the panel, so a test cannot look at the object afterwards. This flag
        // is how it learns of the deletion.
        if (deleted)
            *deleted = true;
    }
    // The path joins the row names with slashes from the root. Callers use the result without a
    // null check, so the row has to exist.
    TreeNode* row(const std::string& path) { return treeView->getNodeByPath(path, treeView->root); }

    bool* deleted;
};

// Appends the lowest byte first: the value 6 in size 4 becomes 06 00 00 00. The size may be at
// most 8, as a shift of a 64-bit value by 64 bits or more is undefined.
void appendNumber(std::string& bytes, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes += char((value >> (8 * i)) & 0xff);
}

// A string is laid out as an 8-byte length and then its characters, without a terminator. "Light"
// takes 13 bytes: 05, seven zero bytes and five letters.
std::string text(const std::string& value)
{
    std::string bytes;
    appendNumber(bytes, value.size(), 8);
    return bytes + value;
}
}

// "Editor.settings" keeps the saved rows under the panel's name: the states before the name, each state's flag
// before its path, as a record file lays them out.
TEST(InspectorWindow, theOpenRowsLandInTheSettingsFileUnderThePanelsName)
{
    InspectorFrames frames;
    LightPanel* panel = new LightPanel();
    frames.window.setEditor(panel);
    frames.frames(2);
    // Closing the row by its flag alone is enough, since the save reads the flags of the rows when
    // the panel leaves the window.
    panel->row("Light")->expanded = false;
    frames.window.setEditor(nullptr);

    // The expected start is spelled out by hand. A changed width, order or class version then
    // fails here, even when saving and loading still agree with each other.
    std::string expected = RecordArchive::header();
    appendNumber(expected, 0, 1); // the settings record: not tracked,
    appendNumber(expected, 6, 4); // class version 6
    expected += text("");         // no last scene
    appendNumber(expected, 0, 1); // the list's class: not tracked,
    appendNumber(expected, 0, 4); // version 0
    appendNumber(expected, 1, 8); // one panel
    appendNumber(expected, 1, 4); // its item version
    appendNumber(expected, 0, 1); // the panel record's class: not tracked,
    appendNumber(expected, 1, 4); // version 1
    appendNumber(expected, 0, 1); // the state list's class: not tracked,
    appendNumber(expected, 0, 4); // version 0
    appendNumber(expected, 5, 8); // five states
    appendNumber(expected, 1, 4); // their item version
    appendNumber(expected, 0, 1); // the state record's class: not tracked,
    appendNumber(expected, 1, 4); // version 1
    // A group comes before its children, and value rows are saved as well as groups. Rows start
    // open, so the one closed by the test is the only false.
    for (const auto& state : std::vector<std::pair<bool, std::string>>{{false, "Light"},
                                                                       {true, "Light/Colour"},
                                                                       {true, "Light/Range"},
                                                                       {true, "Shadows"},
                                                                       {true, "Shadows/Cast"}})
    {
        appendNumber(expected, state.first ? 1 : 0, 1);
        expected += text(state.second);
    }
    expected += text("LightEditor");

    const std::string file = frames.folder.readFile("Editor.settings");
    // A file that is too short stops the test here with both sizes, before the prefix is compared.
    ASSERT_GE(file.size(), expected.size());
    EXPECT_EQ(expected, file.substr(0, expected.size()));
    // The rest of the file holds the other settings, as a fresh record has them.
    EditorSettings read;
    ASSERT_TRUE(read.load(frames.settingsFile));
    EXPECT_TRUE(read.showInspector);
    ASSERT_EQ(1u, read.propertyEditors.size());
}

TEST(InspectorWindow, aPanelOpensWithTheRowsTheUserLeftOpenUnderItsName)
{
    InspectorFrames frames;
    LightPanel* first = new LightPanel();
    frames.window.setEditor(first);
    frames.frames(2);
    // The user closes the group with a click on its header.
    std::vector<InspectorFrames::Spot> rows = frames.scan(InspectorFrames::NamesX);
    ASSERT_EQ(5u, rows.size()); // Light, Colour, Range, Shadows, Cast
    frames.click(16, rows[0].at);
    frames.frames(2);
    ASSERT_FALSE(first->row("Light")->expanded);

    // Another light: the group opens closed; the other group as built.
    LightPanel* second = new LightPanel();
    // This call saves the first panel and applies the saved states to the second. The next two
    // checks hold without a frame in between. The first panel is deleted here, so its pointer is
    // not used again.
    frames.window.setEditor(second);
    EXPECT_FALSE(second->row("Light")->expanded);
    EXPECT_TRUE(second->row("Shadows")->expanded);
    frames.frames(2);
    // The two children of the closed "Light" group are not drawn, which leaves 3 of the 5 rows.
    EXPECT_EQ(3u, frames.scan(InspectorFrames::NamesX).size()); // Light, Shadows, Cast

    // A panel of another name keeps its own.
    LightPanel* camera = new LightPanel();
    camera->name = "CameraEditor";
    frames.window.setEditor(camera);
    EXPECT_TRUE(camera->row("Light")->expanded);

    // Also after a restart of the editor: a new window reads the file.
    frames.window.setEditor(nullptr);
    // The second window has its own states and has seen none of the panels above. A closed "Light"
    // can therefore come only from the file.
    InspectorWindow restarted;
    LightPanel* again = new LightPanel();
    restarted.setEditor(again);
    EXPECT_FALSE(again->row("Light")->expanded);
    restarted.setEditor(nullptr);
}

TEST(InspectorWindow, aNestedPanelsRowsAreSavedThroughTheirHostRow)
{
    InspectorFrames frames;
    // Builds the same panel twice under one name, so that the second one picks up what was saved
    // from the first.
    const auto makePanel = []
    {
        PropertyEditor* panel = new PropertyEditor();
        panel->name = "ObjectEditor";
        PropertyEditor* rigidbody = new PropertyEditor();
        Property* constraints = new Property(rigidbody, "Constraints");
        constraints->addChild(new PropFloat(rigidbody, "Mass", 1.0f));
        rigidbody->addProperty(constraints);
        // The host row carries the nested panel, so the paths of the nested rows begin with the
        // host's name: "Rigidbody/Constraints/Mass".
        panel->addProperty(new PropEditorHost(panel, "Rigidbody", rigidbody));
        return panel;
    };
    PropertyEditor* panel = makePanel();
    frames.window.setEditor(panel);
    TreeView& tree = *panel->treeView;
    TreeNode* constraints = tree.getNodeByPath("Rigidbody/Constraints", tree.root);
    ASSERT_NE(nullptr, constraints);
    constraints->expanded = false;
    // The first panel goes away here, and with it the tree and the constraints row taken from it.
    // The checks below fetch the rows again from the new panel.
    frames.window.setEditor(makePanel());
    TreeView& again = *frames.window.currentEditor->treeView;
    EXPECT_FALSE(again.getNodeByPath("Rigidbody/Constraints", again.root)->expanded);
    EXPECT_TRUE(again.getNodeByPath("Rigidbody", again.root)->expanded);

    const PropertyEditorData* saved = frames.window.treeStates().find("ObjectEditor");
    ASSERT_NE(nullptr, saved);
    std::vector<std::string> paths;
    for (const PropertyState& state : saved->states)
        paths.push_back(state.path);
    // The host row has a state of its own, and parents come before their children.
    EXPECT_EQ((std::vector<std::string>{"Rigidbody", "Rigidbody/Constraints", "Rigidbody/Constraints/Mass"}), paths);
}

TEST(InspectorWindow, siblingsOfOneNameShareOneStateTheLastOneSaved)
{
    InspectorFrames frames;
    PropertyEditor* panel = new PropertyEditor();
    Property* first = new Property(panel, "Script");
    Property* second = new Property(panel, "Script");
    panel->addProperty(first);
    panel->addProperty(second);
    frames.window.setEditor(panel);
    // Both rows have the path "Script". They are saved in order into one state, so the closed
    // second row overwrites the open first one.
    first->expanded = true;
    second->expanded = false;
    PropertyEditor* next = new PropertyEditor();
    next->addProperty(new Property(next, "Script"));
    next->addProperty(new Property(next, "Script"));
    frames.window.setEditor(next);
    // On restoring, the one state goes to the first row with that path. The second row finds none
    // left and stays open as built.
    EXPECT_FALSE(next->properties[0]->expanded);
    EXPECT_TRUE(next->properties[1]->expanded);
    EXPECT_EQ(1u, frames.window.treeStates().find("PropertyEditor")->states.size());
}

TEST(InspectorWindow, theSettingsAreReadOnceAndWrittenWhenAStateChangesOrAPanelMovesToTheEnd)
{
    InspectorFrames frames;
    // The first call reads the settings. The second saves the first panel, which is a new entry
    // and so a write. The third saves the same states again, which writes nothing.
    for (int i = 0; i < 3; ++i)
        frames.window.setEditor(new LightPanel());
    InspectorTreeStates& states = frames.window.treeStates();
    EXPECT_EQ(1, states.getReadCount());
    EXPECT_EQ(1, states.getWriteCount()); // the panel's first save
    const std::string before = frames.folder.readFile("Editor.settings");

    // Selecting objects of two kinds in turn changes no state.
    for (int i = 0; i < 4; ++i)
    {
        LightPanel* panel = new LightPanel();
        panel->name = i % 2 ? "LightEditor" : "CameraEditor";
        frames.window.setEditor(panel);
    }
    // The camera panel's first save, then two saves that only move a panel to the end of the list: the file
    // keeps the order in memory, the most recently saved last.
    EXPECT_EQ(4, states.getWriteCount());
    EXPECT_EQ("CameraEditor", states.getPanels().back().name);
    {
        // Loading into a separate record checks the order on disk, independent of the list in
        // memory.
        EditorSettings read;
        ASSERT_TRUE(read.load(frames.settingsFile));
        ASSERT_EQ(2u, read.propertyEditors.size());
        EXPECT_EQ("LightEditor", read.propertyEditors[0].name);
        EXPECT_EQ("CameraEditor", read.propertyEditors[1].name);
    }
    // The light panel moves to the end once; saved again without a change it neither moves nor writes.
    frames.window.setEditor(new LightPanel());
    EXPECT_EQ(5, states.getWriteCount());
    frames.window.setEditor(new LightPanel());
    EXPECT_EQ(5, states.getWriteCount());
    static_cast<LightPanel*>(frames.window.currentEditor)->row("Shadows")->expanded = false;
    frames.window.setEditor(nullptr);
    EXPECT_EQ(6, states.getWriteCount());
    EXPECT_EQ(1, states.getReadCount());
    EXPECT_NE(before, frames.folder.readFile("Editor.settings"));
}

TEST(InspectorWindow, theSavedStatesAreBounded)
{
    InspectorFrames frames;
    InspectorTreeStates& states = frames.window.treeStates();
    // Six more panels than fit are saved. The oldest entries, Panel0 to Panel5, are dropped, so
    // Panel6 is now the first.
    for (size_t i = 0; i < InspectorTreeStates::MaxPanels + 6; ++i)
        states.save("Panel" + std::to_string(i), {PropertyState{true, "Row"}});
    const std::vector<PropertyEditorData>& panels = states.getPanels();
    ASSERT_EQ(InspectorTreeStates::MaxPanels, panels.size());
    EXPECT_EQ("Panel6", panels.front().name);
    EXPECT_EQ(nullptr, states.find("Panel5"));

    std::vector<PropertyState> many;
    // Ten states too many: the first ten are dropped and the last ones kept, so the list starts at
    // Row10.
    for (size_t i = 0; i < InspectorTreeStates::MaxStatesPerPanel + 10; ++i)
        many.push_back(PropertyState{false, "Row" + std::to_string(i)});
    // The list of panels is already full, so this save also pushes out the oldest panel and the
    // count stays at the limit.
    states.save("Big", many);
    const PropertyEditorData* big = states.find("Big");
    ASSERT_NE(nullptr, big);
    ASSERT_EQ(InspectorTreeStates::MaxStatesPerPanel, big->states.size());
    EXPECT_EQ("Row10", big->states.front().path);
    EXPECT_EQ(many.back().path, big->states.back().path);

    // The file holds what the memory holds.
    EditorSettings read;
    ASSERT_TRUE(read.load(frames.settingsFile));
    EXPECT_EQ(InspectorTreeStates::MaxPanels, read.propertyEditors.size());
    EXPECT_EQ("Big", read.propertyEditors.back().name);
}

TEST(InspectorWindow, anUnreadableSettingsFileFallsBackToTheDefaultsWithOneMessage)
{
    InspectorFrames frames;
    ConsoleWindow console;
    consoleWindow = &console;
    std::vector<std::string> boxes;
    // The recorder holds a reference to the local vector, which is why it is reset at the end of
    // the test.
    Platform::MessageBox::setRecorder([&boxes](const std::string&, const std::string& text) { boxes.push_back(text); });
    frames.folder.writeFile("Editor.settings", "not a record file at all");
    // Five panels in a row show that the failed read is not repeated for each one, which would
    // give up to five messages.
    for (int i = 0; i < 5; ++i)
    {
        LightPanel* panel = new LightPanel();
        frames.window.setEditor(panel);
        EXPECT_TRUE(panel->row("Light")->expanded);
    }
    size_t messages = 0;
    for (const ConsoleMessage& message : console.messages)
        if (message.text.find("cannot be read") != std::string::npos)
            ++messages;
    EXPECT_EQ(1u, messages);
    EXPECT_LE(boxes.size(), 1u);
    // The next saved state mends the file.
    static_cast<LightPanel*>(frames.window.currentEditor)->row("Light")->expanded = false;
    frames.window.setEditor(nullptr);
    EditorSettings read;
    EXPECT_TRUE(read.load(frames.settingsFile));
    ASSERT_EQ(1u, read.propertyEditors.size());
    EXPECT_EQ("LightEditor", read.propertyEditors[0].name);
    consoleWindow = nullptr;
    Platform::MessageBox::setRecorder(nullptr);
}

TEST(InspectorWindow, showingNothingSavesAndDeletesThePanel)
{
    InspectorFrames frames;
    bool deleted = false;
    LightPanel* panel = new LightPanel(&deleted);
    frames.window.setEditor(panel);
    frames.frames(2);
    panel->row("Shadows")->expanded = false;
    frames.window.setEditor(nullptr);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(nullptr, frames.window.currentEditor);
    frames.frames(2);
    EXPECT_TRUE(frames.scan(InspectorFrames::NamesX).empty());
    // Without this flag the loop would pass unnoticed when no state with the path "Shadows" was
    // saved.
    bool shadowsSaved = false;
    for (const PropertyState& state : frames.window.treeStates().find("LightEditor")->states)
        if (state.path == "Shadows")
        {
            shadowsSaved = true;
            EXPECT_FALSE(state.expanded);
        }
    EXPECT_TRUE(shadowsSaved);
}

// A row's callback that shows another panel must not pull its own panel away under the drawing.
TEST(InspectorWindow, aPanelReplacedFromItsOwnRowIsDeletedAfterItsDrawing)
{
    InspectorFrames frames;
    bool deleted = false;
    LightPanel* panel = new LightPanel(&deleted);
    // Added after the two groups, so its button is the last spot the scan of the value column
    // finds.
    PropButton* next = new PropButton(panel, "Next", "Next");
    // The callback runs while the window draws this very panel. Deleting the panel inside
    // setEditor would leave the drawing code on freed rows, so the deletion has to wait until the
    // drawing is done.
    next->setOnClickCallback([&frames](Property*) { frames.window.setEditor(new LightPanel()); });
    panel->addProperty(next);
    frames.window.setEditor(panel);
    frames.frames(2);
    std::vector<InspectorFrames::Spot> rows = frames.scan(InspectorFrames::ValueX);
    ASSERT_FALSE(rows.empty());
    frames.click(InspectorFrames::ValueX, rows.back().at);
    EXPECT_TRUE(deleted);
    EXPECT_NE(nullptr, frames.window.currentEditor);
    // The new panel is allocated while the old one still exists, so the two addresses cannot be
    // equal by chance.
    EXPECT_NE(panel, static_cast<PropertyEditor*>(frames.window.currentEditor));
}

TEST(InspectorWindow, aPendingScrollPositionOfZeroIsAppliedWhenTheWindowIsNextOpen)
{
    InspectorFrames frames;
    PropertyEditor* panel = new PropertyEditor();
    // Sixty rows make the content taller than the window, without which a scroll position of 300
    // could not be reached.
    for (int i = 0; i < 60; ++i)
        panel->addProperty(new PropFloat(panel, "Value " + std::to_string(i), float(i)));
    frames.window.setEditor(panel);
    frames.frames(2);
    frames.window.pendingScrollY = 300;
    frames.frames(2);
    EXPECT_FLOAT_EQ(300, frames.window.scrollY);

    frames.window.visible = false;
    // Zero is a real position, the top. The mark for "nothing pending" is therefore -1, and a test
    // for a positive value would lose this request.
    frames.window.pendingScrollY = 0;
    frames.frames(2);
    // A hidden window leaves the request pending. It is used up, and set to -1, once the window is
    // drawn again.
    EXPECT_FLOAT_EQ(0, frames.window.pendingScrollY);
    frames.window.visible = true;
    frames.frames(2);
    EXPECT_FLOAT_EQ(-1, frames.window.pendingScrollY);
    EXPECT_FLOAT_EQ(0, frames.window.scrollY);
}

TEST(InspectorWindow, aQueuedRebuildKeepsScrollAndOpenRowsAndSkipsAPanelThatHasGone)
{
    InspectorFrames frames;
    LightPanel* panel = new LightPanel();
    for (int i = 0; i < 60; ++i)
        panel->addProperty(new PropFloat(panel, "Value " + std::to_string(i), float(i)));
    frames.window.setEditor(panel);
    frames.window.pendingScrollY = 200;
    frames.frames(2);
    panel->row("Light")->expanded = false;
    int builds = 0;
    // Leaves out "Shadows", so a rebuilt panel has 61 top rows (one group and 60 values) where the
    // original had 62. The count below thus proves that the old rows were replaced.
    const auto buildRows = [&builds](PropertyEditor& editor)
    {
        ++builds;
        Property* light = new Property(&editor, "Light");
        light->addChild(new PropFloat(&editor, "Range", 1.0f));
        editor.addProperty(light);
        for (int i = 0; i < 60; ++i)
            editor.addProperty(new PropFloat(&editor, "Value " + std::to_string(i), float(i)));
    };
    // The rebuild refills the same panel object, so the pointer stays good while its rows are new.
    // The closed group has to be carried over by path.
    frames.window.queueRebuild(*panel, buildRows);
    frames.frames(3);
    EXPECT_EQ(1, builds);
    EXPECT_FALSE(panel->row("Light")->expanded);
    EXPECT_EQ(61u, panel->properties.size());
    EXPECT_FLOAT_EQ(200, frames.window.scrollY);

    // Another selection comes before the rebuild runs: the action finds no panel and does nothing.
    frames.window.queueRebuild(*panel, buildRows);
    // Deletes the panel before a frame can run the queued action. The action must notice this
    // instead of using the reference it was queued with.
    frames.window.setEditor(new LightPanel());
    frames.frames(2);
    EXPECT_EQ(1, builds);
}

#include "InspectorFrames.h"

#include "Editor/Inspector/PropEditorHost.h"
#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspector/PropertyEditor.h"
#include "Editor/Inspector/TreeView.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

namespace
{
// What a panel edits: plain objects standing for selected lights.
struct Lamp
{
    Ogre::ColourValue colour = Ogre::ColourValue(0.2f, 0.2f, 0.2f, 1.0f);
    float range = 10.0f;
};

// A panel as the object and component panels build theirs: each row writes its value into every edited object.
class LampPanel : public PropertyEditor
{
public:
    void init(std::vector<Lamp*> lamps)
    {
        edited = lamps;
        Property* group = new Property(this, "Light");
        colour = new PropColorPicker(this, "Colour", lamps.front()->colour);
        colour->setOnChangeCallback(
            [this](Property*, Ogre::ColourValue value)
            {
                for (Lamp* lamp : edited)
                    lamp->colour = value;
                colourEdits.push_back(value);
            });
        range = new PropFloat(this, "Range", lamps.front()->range);
        range->setOnChangeCallback(
            [this](Property*, float value)
            {
                for (Lamp* lamp : edited)
                    lamp->range = value;
            });
        group->addChild(colour);
        group->addChild(range);
        addProperty(group);
    }

    std::vector<Lamp*> edited;
    PropColorPicker* colour = nullptr;
    PropFloat* range = nullptr;
    std::vector<Ogre::ColourValue> colourEdits;
};

std::vector<std::vector<std::string>> selectionNotices;
void recordSelection(std::vector<std::string> aliases, void*)
{
    selectionNotices.push_back(aliases);
}
}

// A drag on the red channel changes every selected lamp in each frame of the drag; on release the lamps hold
// the value the field shows.
TEST(PropertyEditor, aDragOfAValueChangesEverySelectedObjectAsItGoes)
{
    InspectorFrames frames;
    Lamp a, b, c;
    LampPanel* panel = new LampPanel();
    panel->init({&a, &b, &c});
    frames.window.setEditor(panel);
    frames.frames(2);
    std::vector<InspectorFrames::Spot> rows = frames.scan(InspectorFrames::NamesX);
    ASSERT_EQ(3u, rows.size()); // the group header, the colour, the range
    const float y = rows[1].at;
    std::vector<InspectorFrames::Spot> fields = frames.valueWidgets(y);
    ASSERT_GE(fields.size(), 4u); // red, green, blue, alpha, and the colour button
    const float x = fields[0].at;
    frames.hover(x, y);
    frames.press(x, y);
    std::vector<float> redWhileDragging;
    for (int step = 1; step <= 5; ++step)
    {
        ImGui::GetIO().MousePos = ImVec2(x + step * 6.0f, y);
        frames.frame();
        redWhileDragging.push_back(b.colour.r);
        EXPECT_EQ(a.colour, b.colour);
        EXPECT_EQ(a.colour, c.colour);
    }
    frames.release(x + 30.0f, y);
    for (size_t i = 1; i < redWhileDragging.size(); ++i)
        EXPECT_GT(redWhileDragging[i], redWhileDragging[i - 1]) << "step " << i;
    EXPECT_GE(panel->colourEdits.size(), 5u);
    // Released: the objects hold what the row holds, green, blue and alpha untouched.
    EXPECT_EQ(panel->colour->value, a.colour);
    EXPECT_EQ(panel->colour->value, c.colour);
    EXPECT_NEAR(0.2f + 30.0f / 255.0f, a.colour.r, 1e-6f);
    EXPECT_FLOAT_EQ(0.2f, a.colour.g);
    EXPECT_FLOAT_EQ(1.0f, a.colour.a);
    // Nothing more arrives once the button is up.
    const size_t edits = panel->colourEdits.size();
    frames.hover(x + 60.0f, y);
    EXPECT_EQ(edits, panel->colourEdits.size());
}

TEST(PropertyEditor, oneTypedValueChangesEverySelectedObject)
{
    InspectorFrames frames;
    Lamp a, b;
    LampPanel* panel = new LampPanel();
    panel->init({&a, &b});
    frames.window.setEditor(panel);
    frames.frames(2);
    std::vector<InspectorFrames::Spot> rows = frames.scan(InspectorFrames::NamesX);
    ASSERT_EQ(3u, rows.size());
    std::vector<InspectorFrames::Spot> field = frames.valueWidgets(rows[2].at);
    ASSERT_EQ(1u, field.size());
    frames.click(field[0].at, rows[2].at);
    frames.type("25");
    EXPECT_FLOAT_EQ(25.0f, a.range);
    EXPECT_FLOAT_EQ(25.0f, b.range);
}

TEST(PropertyEditor, topLevelRowsAreListedInOrderAndRemovedFirstEntryFirst)
{
    PropertyEditor panel;
    auto* first = new Property(&panel, "First");
    auto* second = new Property(&panel, "Second");
    auto* nested = new PropFloat(&panel, "Nested", 0.0f);
    panel.addProperty(first);
    panel.addProperty(second);
    second->addChild(nested);
    EXPECT_EQ((std::vector<Property*>{first, second}), panel.properties);
    EXPECT_EQ((std::vector<TreeNode*>{first, second}), panel.treeView->root->children);

    // A nested row, never listed, is deleted all the same.
    panel.removeProperty(nested);
    EXPECT_TRUE(second->children.empty());
    EXPECT_EQ(2u, panel.properties.size());

    panel.removeProperty(first);
    EXPECT_EQ((std::vector<Property*>{second}), panel.properties);
    EXPECT_EQ((std::vector<TreeNode*>{second}), panel.treeView->root->children);
}

TEST(PropertyEditor, aPanelUsesOneColumnTreeWithoutMultipleSelection)
{
    PropertyEditor panel;
    EXPECT_TRUE(panel.treeView->columns);
    EXPECT_FALSE(panel.treeView->multiSelect);
    EXPECT_EQ("PropertyEditor", panel.name);
    EXPECT_EQ(nullptr, panel.host);
    EXPECT_EQ(nullptr, panel.parentEditor);
}

TEST(PropertyEditor, aClickOnEmptySpaceOrOnANestedPanelsRowDeselectsThePanelsRows)
{
    InspectorFrames frames;
    PropertyEditor* panel = new PropertyEditor();
    panel->addProperty(new Property(panel, "Light"));
    PropertyEditor* nested = new PropertyEditor();
    nested->addProperty(new PropFloat(nested, "Mass", 1.0f));
    panel->addProperty(new PropEditorHost(panel, "Rigidbody", nested));
    panel->treeView->setSelectCallback(recordSelection);
    frames.window.setEditor(panel);
    frames.frames(2);
    // The names' column: the header "Light", the header "Rigidbody", the nested row "Mass".
    const float namesX = InspectorFrames::NamesX;
    std::vector<InspectorFrames::Spot> rows = frames.scan(namesX);
    ASSERT_EQ(3u, rows.size());

    selectionNotices.clear();
    frames.click(namesX, rows[0].at);
    frames.frames(2);
    ASSERT_FALSE(selectionNotices.empty());
    EXPECT_EQ(std::vector<std::string>{panel->properties[0]->alias}, selectionNotices.back());
    EXPECT_EQ(std::vector<std::string>{panel->properties[0]->alias}, panel->treeView->selection);

    // A row of the nested panel takes the selection there and clears it here.
    selectionNotices.clear();
    frames.click(namesX, rows[2].at);
    frames.frames(2);
    EXPECT_TRUE(panel->treeView->selection.empty());
    EXPECT_EQ(std::vector<std::string>{nested->properties[0]->alias}, nested->treeView->selection);
    ASSERT_FALSE(selectionNotices.empty());
    EXPECT_TRUE(selectionNotices.back().empty());

    frames.click(namesX, rows[0].at);
    frames.frames(2);
    ASSERT_EQ(1u, panel->treeView->selection.size());
    selectionNotices.clear();
    frames.click(namesX, InspectorFrames::WindowHeight - 40);
    frames.frames(2);
    ASSERT_FALSE(selectionNotices.empty());
    EXPECT_TRUE(selectionNotices.back().empty());
    EXPECT_TRUE(panel->treeView->selection.empty());
}

namespace
{
// Value rows that count their drawing.
class CountedFloat : public PropFloat
{
public:
    using PropFloat::PropFloat;
    void update(bool opened) override
    {
        ++draws;
        PropFloat::update(opened);
    }
    int draws = 0;
};
class CountedText : public PropString
{
public:
    using PropString::PropString;
    void update(bool opened) override
    {
        ++draws;
        PropString::update(opened);
    }
    int draws = 0;
};
}

// A long panel costs only its rows in view: the others take the height they had when last drawn, so the window
// scrolls over the same content, and a field being typed in stays drawn (and takes the keys) out of view.
TEST(PropertyEditor, valueRowsOutOfViewTakeTheirHeightUndrawnAndAFieldBeingTypedInStaysDrawn)
{
    InspectorFrames frames;
    PropertyEditor* panel = new PropertyEditor();
    std::vector<CountedFloat*> numbers;
    std::vector<CountedText*> texts; // taller rows among them
    std::vector<float> typed;
    for (int i = 0; i < 300; ++i)
    {
        if (i % 10 == 5)
        {
            auto* text = new CountedText(panel, "Text " + std::to_string(i), "two\nlines");
            text->multiline = true;
            texts.push_back(text);
            panel->addProperty(text);
            continue;
        }
        auto* number = new CountedFloat(panel, "Number " + std::to_string(i), float(i));
        number->setOnChangeCallback([&typed](Property*, float value) { typed.push_back(value); });
        numbers.push_back(number);
        panel->addProperty(number);
    }
    frames.window.setEditor(panel);
    frames.frame(); // every row drawn once: each has its height
    frames.frame(); // ImGui measures a frame's content in the next one
    const ImGuiWindow* window = ImGui::FindWindowByName("Inspector");
    ASSERT_NE(window, nullptr);
    const float fullHeight = window->ContentSize.y;
    ASSERT_GT(fullHeight, 300 * 15.0f);
    const auto drawsNow = [&]
    {
        for (CountedFloat* row : numbers)
            row->draws = 0;
        for (CountedText* row : texts)
            row->draws = 0;
        frames.frame();
        int drawn = 0;
        for (CountedFloat* row : numbers)
            drawn += row->draws;
        for (CountedText* row : texts)
            drawn += row->draws;
        return drawn;
    };
    const int drawnAtTop = drawsNow();
    EXPECT_GT(drawnAtTop, 10);
    EXPECT_LT(drawnAtTop, 40) << "rows out of view are drawn";
    // A tail of rows out of view ends without the last row's item spacing.
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    EXPECT_NEAR(window->ContentSize.y, fullHeight, spacing) << "the rows out of view take another height";
    EXPECT_EQ(numbers.front()->draws, 1);
    EXPECT_EQ(numbers.back()->draws, 0);

    frames.window.pendingScrollY = 1e6f;
    frames.frames(2);
    EXPECT_LT(drawsNow(), 40);
    EXPECT_EQ(numbers.front()->draws, 0);
    EXPECT_EQ(numbers.back()->draws, 1) << "the last row shows at the end of the same content";
    EXPECT_NEAR(window->ContentSize.y, fullHeight, spacing);

    // Typing into the first field, then scrolled away from it with the keyboard still in it.
    frames.window.pendingScrollY = 0;
    frames.frames(2);
    const std::vector<InspectorFrames::Spot> rows = frames.scan(InspectorFrames::NamesX);
    ASSERT_FALSE(rows.empty());
    const std::vector<InspectorFrames::Spot> field = frames.valueWidgets(rows.front().at);
    ASSERT_FALSE(field.empty());
    frames.click(field.front().at, rows.front().at);
    ASSERT_NE(ImGui::GetActiveID(), 0u);
    frames.window.pendingScrollY = 1e6f;
    frames.frame();
    numbers.front()->draws = numbers[1]->draws = 0;
    frames.frames(2);
    EXPECT_EQ(numbers.front()->draws, 2) << "the field being typed in is drawn out of view";
    EXPECT_EQ(numbers[1]->draws, 0);
    frames.type("7");
    ASSERT_FALSE(typed.empty());
    EXPECT_FLOAT_EQ(typed.back(), 7.0f);
    EXPECT_FLOAT_EQ(numbers.front()->value, 7.0f);
}

#include "InspectorFrames.h"

#include "Editor/Inspector/PropEditorHost.h"
#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspector/PropertyEditor.h"
#include "Editor/Inspector/TreeView.h"

#include <gtest/gtest.h>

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

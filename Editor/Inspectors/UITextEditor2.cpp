/*
 * Adds the text rows below the common element rows: content, size, font and two alignments. Start
 * values come from the first node's text, and edits go through the setters of the texts in the
 * selection. Content is converted between UTF-8 and the engine's code page at the edge of the
 * panel, and alignments are converted between item names and numbers by a shared helper.
 */
#include "Editor/Inspectors/UITextEditor2.h"

#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspectors/FiniteValues.h"
#include "Editor/Shell/EditorIcons.h"
#include "Engine/Assets/ResourceMap.h"
#include "Engine/Core/CodePageHelpers.h"
#include "Engine/GUI/UIText.h"

#include <algorithm>

namespace
{
// A combo over three alignment names; a stored value outside them (a script may store any) shows the nearest
// one and stays stored until the user picks an item.
PropComboBox* alignmentRow(PropertyEditor* panel, const std::string& name, std::vector<std::string> items,
                           int32_t value, std::function<void(int32_t)> apply)
{
    // The list is copied into the row rather than moved, because the callback below needs it as
    // well.
    auto* row = new PropComboBox(panel, name, items);
    // With three items the index is held between 0 and 2, so a stored 7 shows the last item and a
    // stored -1 the first. Only the row is changed here, not the text object.
    row->currentItem = std::clamp(value, int32_t(0), int32_t(row->items.size()) - 1);
    row->setOnChangeCallback(
        [items, apply = std::move(apply)](Property*, std::string text)
        {
            // The position in the list is the number to store, so "Right" gives 2. The items must
            // therefore stay in the order of the stored values, and a name outside the list
            // changes nothing.
            const auto found = std::find(items.begin(), items.end(), text);
            if (found != items.end())
                apply(int32_t(found - items.begin()));
        });
    return row;
}
}

UITextEditor2::UITextEditor2()
{
    name = "UITextEditor";
}

void UITextEditor2::init(std::vector<Ogre::SceneNode*> nodes)
{
    UIElementEditor2::init(std::move(nodes));
    // The first node must have an attached object before it is asked for one. If that object is
    // not a text, only the element rows remain.
    auto* first = sceneNodes.empty() || sceneNodes.front()->numAttachedObjects() == 0
                      ? nullptr
                      : dynamic_cast<UIText*>(sceneNodes.front()->getAttachedObject(0));
    if (!first)
        return;
    auto* group = new Property(this, "UI Text");
    group->icon = EditorIcons::load("Icons/Hierarchy/text.png");

    // The field edits UTF-8; the text keeps the engine's code page.
    auto* words = new PropString(this, "Text", CodePageHelpers::acpToUtf8(first->text));
    words->multiline = true;
    words->setOnChangeCallback(
        [this](Property*, std::string value)
        {
            // Converted once, ahead of the loop, so the texts receive the same bytes.
            const std::string text = CodePageHelpers::utf8ToAcp(value);
            forEachUIObject<UIText>(sceneNodes, [&](UIText& each) { each.setText(text); });
        });
    group->addChild(words);

    auto* size = new PropFloat(this, "Text size", first->getFontSize());
    size->setOnChangeCallback(
        [this](Property* edited, float pixels)
        {
            // A size that is not accepted is dropped before it reaches a text.
            if (acceptFinite(edited, pixels))
                forEachUIObject<UIText>(sceneNodes, [&](UIText& each) { each.setFontSize(pixels); });
        });
    group->addChild(size);

    // The row takes font files only and shows the first text's stored font name until a drop
    // replaces it with a path.
    group->addChild(addFileRow("Font", first->fontName, {"ttf", "otf"},
                               [this](const std::string& path)
                               {
                                   // The GUID goes with the name: the scene reader prefers the GUID's path, so a stale
                                   // one would bring the old font back on the next load.
                                   const std::string guid = ResourceMap::getGuidByPath(path);
                                   forEachUIObject<UIText>(sceneNodes,
                                                           [&](UIText& each)
                                                           {
                                                               // The GUID is assigned after setFont, so it ends up
                                                               // as the dropped font's whatever setFont does to it.
                                                               each.setFont(path);
                                                               each.fontGuid = guid;
                                                           });
                               }));

    // The lambda only spreads a number that the helper has already found in its list, so it needs
    // no range check of its own.
    group->addChild(alignmentRow(this, "Horizontal alignment", {"Left", "Center", "Right"}, first->horizontalAlignment,
                                 [this](int32_t value) {
                                     forEachUIObject<UIText>(sceneNodes,
                                                             [&](UIText& each) { each.setHorizontalAlignment(value); });
                                 }));
    group->addChild(alignmentRow(this, "Vertical alignment", {"Top", "Middle", "Bottom"}, first->verticalAlignment,
                                 [this](int32_t value) {
                                     forEachUIObject<UIText>(sceneNodes,
                                                             [&](UIText& each) { each.setVerticalAlignment(value); });
                                 }));
    addProperty(group);
}

/*
 * Holds what the user-interface panels share: the common element rows, a file row that takes
 * drops, the reporting of failed image loads, and the factory that picks a panel for a selection.
 * A derived panel calls this init first and then adds its own group below. Rows start from the
 * first node's element, and edits are spread over the selection by forEachUIObject. The canvas
 * panel is made by the same factory but builds on the object panel directly.
 */
#include "Editor/Inspectors/UIElementEditor2.h"

#include "Editor/Inspector/InspectorPanel.h"
#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspectors/FiniteValues.h"
#include "Editor/Inspector/PropVectorRows.h"
#include "Editor/Inspectors/UIButtonEditor2.h"
#include "Editor/Inspectors/UICanvasEditor2.h"
#include "Editor/Inspectors/UIImageEditor2.h"
#include "Editor/Inspectors/UITextEditor2.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/GUI/UIElement.h"

#include <OgreException.h>

// Built on the first call and shared from then on; addFileRow takes its own copy of the list.
const std::vector<std::string>& uiImageExtensions()
{
    static const std::vector<std::string> extensions = {"jpg", "png", "jpeg", "bmp", "psd", "tga",
                                                        "gif", "pic", "ppm",  "pgm", "hdr", "dds"};
    return extensions;
}

// Only Ogre exceptions are turned into a console message; others pass on to the caller. Callers
// wrap one element at a time, so a failed load does not keep the remaining elements from being
// tried.
void applyUITexture(const std::string& path, const std::function<void()>& load)
{
    try
    {
        load();
    }
    catch (const Ogre::Exception& error)
    {
        // Without a console window the failure is swallowed silently.
        if (consoleWindow)
            consoleWindow->log("The image " + path + " cannot be loaded: " + error.getDescription(),
                               ConsoleWindow::Error);
    }
}

UIElementEditor2::UIElementEditor2()
{
    name = "UIElementEditor";
}

void UIElementEditor2::init(std::vector<Ogre::SceneNode*> nodes)
{
    ObjectEditor2::init(std::move(nodes));
    // Only the first node supplies the shown values. If it has no element, the panel stops at the
    // object rows, even when later nodes have one.
    auto* first = sceneNodes.empty() || sceneNodes.front()->numAttachedObjects() == 0
                      ? nullptr
                      : dynamic_cast<UIElement*>(sceneNodes.front()->getAttachedObject(0));
    if (!first)
        return;

    auto* group = new Property(this, "UI Element");
    auto* tint = new PropColorPicker(this, "Color tint", first->color);
    tint->setOnChangeCallback(
        [this](Property* edited, Ogre::ColourValue value)
        {
            if (acceptFinite(edited, value))
                forEachUIObject<UIElement>(sceneNodes, [&](UIElement& element) { element.setColor(value); });
        });
    group->addChild(tint);

    // The order matters, as the stored alignment number is used directly as an index: 4 shows
    // "MiddleRight", and 9 is past the end and shows nothing. Edits go the other way by name.
    auto* alignment = new PropComboBox(this, "Canvas alignment",
                                       {"TopLeft", "MiddleLeft", "BottomLeft", "TopRight", "MiddleRight", "BottomRight",
                                        "TopMiddle", "BottomMiddle", "Center"});
    // A stored value outside the list (a script may store any) shows no item rather than a wrong one.
    alignment->currentItem =
        first->alignment >= 0 && first->alignment < int(alignment->items.size()) ? first->alignment : -1;
    alignment->setOnChangeCallback(
        [this](Property*, std::string text)
        { forEachUIObject<UIElement>(sceneNodes, [&](UIElement& element) { element.setAlignmentByName(text); }); });
    group->addChild(alignment);

    auto* size = new PropVector2(this, "Size", first->getSize());
    size->setOnChangeCallback(
        [this](Property* edited, Ogre::Vector2 value)
        {
            if (acceptFinite(edited, value))
                forEachUIObject<UIElement>(sceneNodes, [&](UIElement& element) { element.setSize(value); });
        });
    group->addChild(size);

    auto* anchor = new PropVector2(this, "Anchor", first->anchor);
    anchor->setOnChangeCallback(
        [this](Property* edited, Ogre::Vector2 value)
        {
            if (acceptFinite(edited, value))
                forEachUIObject<UIElement>(sceneNodes, [&](UIElement& element) { element.setAnchor(value); });
        });
    group->addChild(anchor);
    addProperty(group);
}

// The row is created but not placed, so the caller has to add it to a group.
PropString* UIElementEditor2::addFileRow(const std::string& name, const std::string& value,
                                         std::vector<std::string> kinds, std::function<void(const std::string&)> apply)
{
    auto* row = new PropString(this, name, value);
    row->readOnly = true;
    row->setSupportedFormats(std::move(kinds));
    row->setOnDropCallback(
        [row, apply = std::move(apply)](TreeNode*, TreeNode* dropped)
        {
            const std::string path = dropped->getPath();
            // The row is updated before apply runs, so nothing here touches it after a handler
            // that may have rebuilt the panel.
            row->setValue(path);
            apply(path);
        });
    return row;
}

// The returned panel is already filled, and the caller receives it as a plain pointer.
ObjectEditor2* createUIElementPanel(const std::vector<Ogre::SceneNode*>& nodes)
{
    ObjectEditor2* panel = nullptr;
    switch (chooseInspectorPanel(nodes))
    {
    case InspectorPanel::UICanvas:
        panel = new UICanvasEditor2();
        break;
    case InspectorPanel::UIButton:
        panel = new UIButtonEditor2();
        break;
    case InspectorPanel::UIText:
        panel = new UITextEditor2();
        break;
    case InspectorPanel::UIImage:
        panel = new UIImageEditor2();
        break;
    default:
        // Leaves before init, since no panel has been created for such a selection.
        return nullptr;
    }
    // init is virtual, so this one call builds the rows of whichever panel was chosen. It receives
    // a copy of the node list.
    panel->init(nodes);
    return panel;
}

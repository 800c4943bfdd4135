/*
 * Gives panel tests two ways to act on the inspector: calling a row's callbacks directly, and
 * sending pointer and keyboard input aimed by hovering. Lookups start at the inspector's current
 * editor and follow a path down its tree, giving null when a step is missing. The input helpers
 * build on each other: one finds a row's height, the next searches sideways for its widget, and
 * the last two click it and type into it. All of them act on the one editor session, which SetUp
 * must have started.
 */
#include "PanelFixture.h"

#include "Editor/Inspector/HierarchyWindow.h"
#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Inspector/ObjectEditor2.h"
#include "Editor/Inspector/PropEditorHost.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/SceneTools/SceneObjectCreator.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"
#include "Platform/MessageBox.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

void PanelFixture::SetUp()
{
    ASSERT_TRUE(editor.start());
    editor.turns(2);
}

void PanelFixture::TearDown()
{
    editor.stop();
}

Ogre::SceneNode* PanelFixture::empty(const std::string& alias)
{
    Ogre::SceneNode* node = SceneObjectCreator::createEmpty(engine.sceneManager);
    asGameObject(node)->setAlias(alias);
    // The alias is set before the refresh, so a list rebuilt here can already show it.
    if (hierarchyWindow)
        hierarchyWindow->refresh();
    return node;
}

// Returns the first match in collection order, so a duplicate alias hides later nodes. Editor
// objects are skipped before their game object is asked for its alias.
Ogre::SceneNode* PanelFixture::byAlias(const std::string& alias) const
{
    std::vector<Ogre::SceneNode*> nodes;
    Engine::collectChildNodes(engine.sceneManager->getRootSceneNode(), nodes);
    for (Ogre::SceneNode* node : nodes)
        if (!Engine::isEditorObject(node) && asGameObject(node)->getAlias() == alias)
            return node;
    return nullptr;
}

void PanelFixture::select(const std::vector<Ogre::SceneNode*>& nodes)
{
    selectionManager->selectObjects(nodes, nullptr, true, true);
    editor.turns(2);
}

ObjectEditor2* PanelFixture::objectPanel() const
{
    return inspectorWindow ? dynamic_cast<ObjectEditor2*>(inspectorWindow->currentEditor) : nullptr;
}

// The index counts the children of the "Components" group: with two components, 1 is the second
// and 2 gives null. A child that hosts no ComponentEditor2 gives null too.
ComponentEditor2* PanelFixture::panel(int index) const
{
    ObjectEditor2* shown = objectPanel();
    TreeNode* group = shown ? shown->treeView->getNodeByPath("Components", shown->treeView->root) : nullptr;
    if (!group || index < 0 || size_t(index) >= group->children.size())
        return nullptr;
    auto* host = dynamic_cast<PropEditorHost*>(group->children[size_t(index)]);
    return host ? dynamic_cast<ComponentEditor2*>(host->hostedEditor) : nullptr;
}

Property* PanelFixture::row(PropertyEditor* editorOfRow, const std::string& path) const
{
    PropertyEditor* in = editorOfRow ? editorOfRow : objectPanel();
    return in ? dynamic_cast<Property*>(in->treeView->getNodeByPath(path, in->treeView->root)) : nullptr;
}

void PanelFixture::saveAndReopen()
{
    const std::string path = editor.project + "Assets/Saved.scene";
    // ASSERT_TRUE leaves only this helper, so after a failed write the calling test goes on with
    // the scene not reopened.
    ASSERT_TRUE(editor.window->writeSceneFile(path));
    editor.window->openScene(path);
    editor.turns(2);
}

unsigned PanelFixture::gizmoBuilds() const
{
    return selectionManager->gizmoBuilds;
}

void PanelFixture::choose(Property* target, const std::string& item)
{
    auto* combo = dynamic_cast<PropComboBox*>(target);
    ASSERT_NE(combo, nullptr) << "not a combo";
    const auto found = std::find(combo->items.begin(), combo->items.end(), item);
    ASSERT_NE(found, combo->items.end()) << item << " is no item of " << combo->name;
    // The index is set before any callback, so a handler that reads the combo sees the new choice:
    // "B" in {"A", "B", "C"} gives 1.
    combo->currentItem = int(found - combo->items.begin());
    const PropComboBox::IndexCallback byIndex = combo->onChangeIndexCallback;
    if (combo->onChangeCallback)
        combo->onChangeCallback(combo, item);
    if (byIndex)
        byIndex(combo, int(found - combo->items.begin()));
}

void PanelFixture::click(Property* target)
{
    auto* button = dynamic_cast<PropButton*>(target);
    ASSERT_NE(button, nullptr) << "not a button";
    ASSERT_TRUE(button->onClickCallback);
    button->onClickCallback(button);
}

bool PanelFixture::drop(Property* target, TreeNode* dropped, const std::string& kind)
{
    if (!target->acceptsDrop(kind, dropped->tree) || !target->onDrop)
        return false;
    target->acceptDrop(dropped);
    return true;
}

bool PanelFixture::rowLine(TreeNode* target, int& y, int* x)
{
    ImGuiWindow* window = ImGui::FindWindowByName("Inspector");
    if (!window || !target)
        return false;
    // The rows from the inspector's top level down to the target; a nested panel's rows continue its host row.
    std::vector<TreeNode*> chain;
    for (TreeNode* at = target; at && at != at->tree->root;)
    {
        chain.insert(chain.begin(), at);
        // At the top level of a nested panel's tree the walk jumps to the row hosting that panel.
        // The inspector's own tree has no host row, and that null ends the loop.
        at = at->parent == at->tree->root ? at->getHostRow() : at->parent;
    }
    if (chain.empty())
        return false;
    // Closing the other groups brings the target nearer the top, within reach of the six scroll
    // positions tried below.
    for (TreeNode* top : chain.front()->tree->root->children)
        top->expanded = top == chain.front();
    ImGuiID id = window->ID;
    for (TreeNode* link : chain)
    {
        if (link != target)
            link->expanded = true;
        // Rebuilds the ImGui id by hashing each alias with the id before it as seed, starting from
        // the window's. For "A/B" that is hash("B", hash("A", window)), so the chain must hold
        // every level in drawing order.
        id = ImHashStr(link->alias.c_str(), 0, id);
    }
    // Each level moves the point 14 pixels right, to follow the indent: a chain of three gives 30
    // + 42 = 72 from the window's left edge.
    const int namesX = int(window->Pos.x) + 30 + 14 * int(chain.size());
    if (x)
        *x = namesX;
    // From the top, then scrolled down by half a window at a time until the row shows.
    for (int page = 0; page < 6; ++page)
    {
        // With a view 400 high the offsets are 0, 200, 400 and so on to 1000. The half-window
        // overlap shows a row cut off at one position whole at the next.
        inspectorWindow->pendingScrollY = page * window->InnerRect.GetHeight() / 2;
        editor.turns(2);
        int first = -1, last = -1;
        for (int at = int(window->InnerRect.Min.y) + 1; at < int(window->InnerRect.Max.y); at += 3)
        {
            editor.hover(namesX, at);
            if (ImGui::GetCurrentContext()->HoveredId == id)
                last = first < 0 ? (first = at) : at;
            else if (first >= 0)
                break;
        }
        if (first >= 0)
        {
            y = (first + last) / 2;
            return true;
        }
    }
    return false;
}

bool PanelFixture::valueWidget(TreeNode* target, int& x, int& y, bool fromName)
{
    int namesX = 0;
    if (!rowLine(target, y, &namesX))
    {
        ADD_FAILURE() << "the row " << target->name << " is not shown";
        return false;
    }
    ImGuiWindow* window = ImGui::FindWindowByName("Inspector");
    editor.hover(namesX, y);
    // The row's own item also reacts along its line, so its id is remembered and the search stops
    // only at a different one.
    const ImGuiID rowItem = ImGui::GetCurrentContext()->HoveredId;
    // For a window at 0 and 400 wide the search runs from 160, or from the names column, in steps
    // of 5 and stays left of 396. The point is meaningful only when the result is true.
    for (x = fromName ? namesX : int(window->Pos.x + window->Size.x * 0.4f); x < int(window->Pos.x + window->Size.x) - 4;
         x += 5)
    {
        editor.hover(x, y);
        const ImGuiID hovered = ImGui::GetCurrentContext()->HoveredId;
        if (hovered != 0 && hovered != rowItem)
            return true;
    }
    return false;
}

bool PanelFixture::clickValue(TreeNode* target, bool fromName)
{
    int x = 0, y = 0;
    if (!valueWidget(target, x, y, fromName))
        return false;
    editor.press(SDL_BUTTON_LEFT, x, y);
    editor.release(SDL_BUTTON_LEFT, x, y);
    editor.turns(1);
    return true;
}

bool PanelFixture::typeInto(TreeNode* target, const std::string& text,
                            const std::function<void(const std::string& typed)>& afterEach)
{
    // A slow machine may lay the window out again between the search and the click: three tries.
    bool active = false;
    for (int attempt = 0; attempt < 3 && !active; ++attempt)
    {
        if (!clickValue(target))
        {
            ADD_FAILURE() << "no value widget on the row " << target->name;
            return false;
        }
        // A nonzero ActiveId means that the click gave some widget the input; only then is text
        // sent.
        active = ImGui::GetCurrentContext()->ActiveId != 0;
    }
    if (!active)
    {
        ADD_FAILURE() << "three clicks made no field active on the row " << target->name;
        return false;
    }
    std::string typed;
    for (char c : text)
    {
        // The braces zero the event, so the single byte set below is already a terminated string.
        // One byte goes into each event, so the text should be ASCII.
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.text[0] = c;
        SDL_PushEvent(&event);
        editor.turns(1);
        typed += c;
        if (afterEach)
            afterEach(typed);
    }
    editor.key(SDL_SCANCODE_RETURN, true);
    editor.key(SDL_SCANCODE_RETURN, false);
    editor.turns(2);
    return true;
}

bool PanelFixture::clickPopupItem(int index)
{
    ImGuiContext& context = *ImGui::GetCurrentContext();
    // A popup that was opened but not yet drawn is on the stack without a window, so a turn must
    // pass before its items can be clicked.
    if (context.OpenPopupStack.empty() || !context.OpenPopupStack.back().Window)
        return false;
    const ImGuiWindow* popup = context.OpenPopupStack.back().Window;
    const int x = int(popup->Pos.x + popup->Size.x / 2);
    std::vector<ImGuiID> items;
    for (int y = int(popup->Pos.y) + 2; y < int(popup->Pos.y + popup->Size.y) - 1; y += 2)
    {
        editor.hover(x, y);
        const ImGuiID hovered = context.HoveredId;
        // Gaps give 0 and a tall item gives the same id at several heights, so each item counts
        // once. Index 2 clicks where the third id first appears.
        if (hovered == 0 || (!items.empty() && items.back() == hovered))
            continue;
        items.push_back(hovered);
        if (int(items.size()) == index + 1)
        {
            editor.press(SDL_BUTTON_LEFT, x, y);
            editor.release(SDL_BUTTON_LEFT, x, y);
            editor.turns(2);
            return true;
        }
    }
    return false;
}

std::vector<std::string> PanelFixture::questionsAtQuit()
{
    std::vector<std::string> questions;
    Platform::MessageBox::setAsker(
        [&](const std::string& title, const std::string& text)
        {
            questions.push_back(title + ": " + text);
            return Platform::MessageBox::Answer::Cancel;
        });
    editor.window->requestQuit();
    // The asker refers to the local list, so it is removed before the list is returned.
    Platform::MessageBox::setAsker({});
    editor.turns(1);
    return questions;
}

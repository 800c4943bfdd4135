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

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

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
    if (hierarchyWindow)
        hierarchyWindow->refresh();
    return node;
}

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
    target->onDrop(target, dropped);
    return true;
}

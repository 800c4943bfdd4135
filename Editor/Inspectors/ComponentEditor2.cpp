/*
 * Ties a panel to one component index and carries edits from its rows to that index on all
 * selected nodes. Rows take their first values from `component`, and their handlers go through
 * `forEachComponent`, which looks the components up again at each edit. A rebuild is split in two:
 * `updateEditor` sets a flag, and the tree's end-of-update callback does the work. A table from
 * type name to factory decides which panel class serves a component.
 */
#include "Editor/Inspectors/ComponentEditor2.h"

#include "Editor/Inspectors/ComponentPanels.h"

#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Inspector/ObjectEditor2.h"
#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspector/PropVectorRows.h"
#include "Editor/Inspector/TreeNode.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Engine/Components/Collider.h"
#include "Engine/Core/RotationHelpers.h"
#include "Engine/OgreExtensions/Component.h"
#include "Engine/OgreExtensions/GameObject.h"

#include <map>

namespace
{
// Built on first use, so a registration made during static initialisation still finds a ready
// table. It is a copy of the built-in map, which is const and stays unchanged when panels are
// added or removed.
std::map<std::string, ComponentEditor2::Factory>& panelTable()
{
    static std::map<std::string, ComponentEditor2::Factory> table = builtInComponentPanels();
    return table;
}

Collider* asCollider(Ogre::Component* component)
{
    return dynamic_cast<Collider*>(component);
}
}

ComponentEditor2::ComponentEditor2()
{
    // Waiting for the end of the update keeps rows from being destroyed while the tree is still
    // working on them, for instance inside a row's own change handler.
    treeView->onEndUpdate = [this]() { rebuildIfDirty(); };
}

ComponentEditor2::~ComponentEditor2()
{
    // Drops the pointers; the nodes themselves belong to others.
    sceneNodes.clear();
}

void ComponentEditor2::updateEditor()
{
    dirty = true;
}

void ComponentEditor2::init(std::vector<Ogre::SceneNode*> nodes)
{
    sceneNodes = std::move(nodes);
}

void ComponentEditor2::rebuildIfDirty()
{
    if (!dirty)
        return;
    // Cleared before the build, so a request made while the rows are being built is kept for the
    // next update instead of being lost.
    dirty = false;
    // `init` is virtual, so this builds the rows of the actual panel. It gets a copy of the list
    // because it moves its argument into `sceneNodes`.
    const auto buildRows = [this](PropertyEditor&) { init(std::vector<Ogre::SceneNode*>(sceneNodes)); };
    if (inspectorWindow)
        inspectorWindow->rebuild(*this, buildRows);
    else
    {
        // Without an inspector window the old rows have to go first, or init would add a second
        // set below them.
        removeAllProperties();
        buildRows(*this);
    }
}

int ComponentEditor2::getComponentIndex() const
{
    // The pointer form of any_cast gives null, instead of throwing, when the user data is empty or
    // holds something other than an int.
    const int* index = std::any_cast<int>(&treeView->root->userData);
    return index ? *index : -1;
}

void ComponentEditor2::setComponentIndex(int index)
{
    treeView->root->userData = index;
}

Ogre::Component* ComponentEditor2::component() const
{
    return sceneNodes.empty() ? nullptr : componentOf(sceneNodes.front());
}

Ogre::Component* ComponentEditor2::componentOf(Ogre::SceneNode* node) const
{
    const int index = getComponentIndex();
    GameObject* object = node ? asGameObject(node) : nullptr;
    // The negative test has to precede the cast, since -1 as size_t is a huge number. With two
    // components, indexes 0 and 1 are valid and 2 gives null.
    if (!object || index < 0 || size_t(index) >= object->components.size())
        return nullptr;
    return object->components[size_t(index)];
}

void ComponentEditor2::forEachComponent(const std::function<void(Ogre::Component&)>& apply, bool rebuildGizmos)
{
    // A copy: a handler may change the selection it walks.
    const std::vector<Ogre::SceneNode*> nodes = sceneNodes;
    for (Ogre::SceneNode* node : nodes)
        // A list that became shorter than the index (a component removed elsewhere) is left alone.
        if (Ogre::Component* target = componentOf(node))
            apply(*target);
    // Comes after the loop: fifty edited nodes still cost one rebuild.
    if (rebuildGizmos && selectionManager)
        selectionManager->rebuildGizmos(true);
}

PropBool* ComponentEditor2::addEnabledRow(bool rebuildGizmos)
{
    // Without a component the box starts unchecked; the same guard against null is used for the
    // collider rows below.
    Ogre::Component* shown = component();
    auto* row = new PropBool(this, "Enabled", shown && shown->getEnabled());
    row->setOnChangeCallback([this, rebuildGizmos](Property*, bool value) {
        forEachComponent([value](Ogre::Component& target) { target.setEnabled(value); }, rebuildGizmos);
    });
    addProperty(row);
    return row;
}

PropVector3* ComponentEditor2::addOffsetPositionRow()
{
    const Collider* shown = asCollider(component());
    auto* row = new PropVector3(this, "Offset Position", shown ? shown->offset : Ogre::Vector3::ZERO);
    row->setOnChangeCallback([this](Property* edited, Ogre::Vector3 value) {
        if (!acceptFinite(edited, value))
            return;
        forEachComponent(
            [value](Ogre::Component& target) {
                // An index can hold a component that is not a collider, and such a target is
                // skipped.
                if (Collider* collider = asCollider(&target))
                    collider->setOffset(value);
            },
            true);
    });
    addProperty(row);
    return row;
}

PropVector3* ComponentEditor2::addOffsetRotationRow()
{
    const Collider* shown = asCollider(component());
    // The angles are derived from the stored quaternion, so a typed 370 comes back as the equal
    // turn of 10 after a rebuild.
    auto* row = new PropVector3(this, "Offset Rotation",
                                shown ? quaternionToEuler(shown->rotation) : Ogre::Vector3::ZERO);
    row->setOnChangeCallback([this](Property* edited, Ogre::Vector3 degrees) {
        if (!acceptFinite(edited, degrees))
            return;
        // Converted once before the loop, so all the colliders receive the identical quaternion.
        const Ogre::Quaternion rotation = ObjectEditor2::eulerToQuaternion(degrees);
        forEachComponent(
            [rotation](Ogre::Component& target) {
                if (Collider* collider = asCollider(&target))
                    collider->setRotation(rotation);
            },
            true);
    });
    addProperty(row);
    return row;
}

PropBool* ComponentEditor2::addIsTriggerRow()
{
    const Collider* shown = asCollider(component());
    auto* row = new PropBool(this, "Is Trigger", shown && shown->isTrigger);
    row->setOnChangeCallback([this](Property*, bool value) {
        forEachComponent(
            [value](Ogre::Component& target) {
                if (Collider* collider = asCollider(&target))
                    collider->setIsTrigger(value);
            },
            false);
    });
    addProperty(row);
    return row;
}

void ComponentEditor2::registerPanel(const std::string& typeName, Factory factory)
{
    // Assignment through the index operator replaces an existing entry, so registering
    // "BoxCollider" again overrides the built-in panel.
    panelTable()[typeName] = std::move(factory);
}

void ComponentEditor2::unregisterPanel(const std::string& typeName)
{
    // Erasing an unknown name does nothing. Erasing a built-in name lasts for the rest of the run,
    // as the table is filled once.
    panelTable().erase(typeName);
}

ComponentEditor2* ComponentEditor2::createPanel(const std::string& typeName)
{
    const auto found = panelTable().find(typeName);
    // An empty factory counts as no panel, because calling an empty std::function would throw.
    // Nothing here keeps the pointer a factory returns.
    return found == panelTable().end() || !found->second ? nullptr : found->second();
}

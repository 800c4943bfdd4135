// MainWindow: the Add Component commands, one component of a kind on every selected object, as one undo step.

#include "Editor/Shell/MainWindow.h"

#include "Editor/SceneTools/SelectionManager.h"
#include "Engine/Components/NavigationManager.h"
#include "Engine/Services/Engine.h"
#include "Engine/OgreExtensions/Component.h"
#include "Engine/OgreExtensions/GameObject.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <algorithm>

namespace
{
// Where each new component went: the node by name and its index in the node's list, so that undo finds it
// again without holding a pointer that a deletion may have left dangling.
struct AddedComponents
{
    ComponentKind kind;
    std::vector<std::pair<std::string, size_t>> places;
};

void removeAdded(Undo::Command* half)
{
    const auto* added = static_cast<const AddedComponents*>(half->data);
    Ogre::SceneManager* scene = engine.sceneManager;
    for (auto place = added->places.rbegin(); place != added->places.rend(); ++place)
    {
        if (!scene->hasSceneNode(place->first))
            continue;
        GameObject* object = asGameObject(scene->getSceneNode(place->first));
        if (!object || place->second >= object->components.size())
            continue;
        Ogre::Component* component = object->components[place->second];
        if (component->getComponentTypeName() == AddComponentCommand::typeName(added->kind))
            object->removeComponent(component);
    }
    if (engine.navigationManager)
        engine.navigationManager->debugMeshDirty = true;
    // The selection's helpers show the colliders, joints and obstacles that came or went.
    selectionManager->rebuildGizmos(true);
}

void addAgain(Undo::Command* half)
{
    const auto* added = static_cast<const AddedComponents*>(half->data);
    Ogre::SceneManager* scene = engine.sceneManager;
    for (const auto& place : added->places)
        if (scene->hasSceneNode(place.first))
            AddComponentCommand::addTo(scene->getSceneNode(place.first), added->kind);
    if (engine.navigationManager)
        engine.navigationManager->debugMeshDirty = true;
    // The selection's helpers show the colliders, joints and obstacles that came or went.
    selectionManager->rebuildGizmos(true);
}
}

void MainWindow::addComponent(ComponentKind kind)
{
    const std::vector<Ogre::SceneNode*> selection = selectionManager->getSelectedObjects();
    if (selection.empty())
        return;
    auto added = std::make_unique<AddedComponents>();
    added->kind = kind;
    for (Ogre::SceneNode* node : selection)
    {
        GameObject* object = asGameObject(node);
        if (object && AddComponentCommand::addTo(node, kind))
            added->places.emplace_back(node->getName(), object->components.size() - 1);
    }
    if (kind == ComponentKind::NavMeshObstacle && engine.navigationManager)
        engine.navigationManager->debugMeshDirty = true;
    if (added->places.empty())
        return;
    selectionManager->rebuildGizmos(true);
    auto redo = std::make_unique<AddedComponents>(*added);
    recordEdit(Undo::Command::with<AddedComponents>(removeAdded, added.release()),
               Undo::Command::with<AddedComponents>(addAgain, redo.release()));
}

// MainWindow: the Add Component commands, one component of a kind on every selected object.

#include "Editor/Shell/MainWindow.h"

#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Engine/Components/NavigationManager.h"
#include "Engine/Services/Engine.h"
#include "Engine/OgreExtensions/Component.h"
#include "Engine/OgreExtensions/GameObject.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <algorithm>

void MainWindow::addComponent(ComponentKind kind)
{
    const std::vector<Ogre::SceneNode*> selection = selectionManager->getSelectedObjects();
    if (selection.empty())
        return;
    bool added = false;
    for (Ogre::SceneNode* node : selection)
        if (asGameObject(node) && AddComponentCommand::addTo(node, kind))
            added = true;
    if (kind == ComponentKind::NavMeshObstacle && engine.navigationManager)
        engine.navigationManager->debugMeshDirty = true;
    if (!added)
        return;
    // The selection's helpers show the colliders, joints and obstacles that came.
    selectionManager->rebuildGizmos(true);
    if (inspectorWindow)
        inspectorWindow->updateCurrentEditor();
    markSceneModified();
}

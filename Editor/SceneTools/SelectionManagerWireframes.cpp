#include "Editor/SceneTools/SelectionManager.h"

#include "Editor/SceneTools/HelperWireframes.h"

void SelectionManager::rebuildGizmos(bool rebuild)
{
    HelperWireframes::destroy(sceneManager, gizmoList);
    if (rebuild)
    {
        HelperWireframes::build(sceneManager, selection, gizmoList);
        ++gizmoBuilds;
    }
}

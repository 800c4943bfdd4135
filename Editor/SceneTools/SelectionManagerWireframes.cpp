#include "Editor/SceneTools/SelectionManager.h"

void SelectionManager::rebuildGizmos(bool)
{
    // No helper wireframes are made yet, so there is nothing to tear down but the list.
    gizmoList.clear();
}

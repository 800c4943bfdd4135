#pragma once

#include "Editor/Inspector/InspectorPanel.h"

// The "Inspector" window: the selected node's name, transform, attached objects and components, as read-only
// rows. Editing rows come with the property widgets.
class PropertiesWindow
{
public:
    void update();

    bool visible = true;
    // The panel that the selection handler chose for the selection; every kind draws the same rows.
    InspectorPanel panel = InspectorPanel::None;
};

extern PropertiesWindow* propertiesWindow;

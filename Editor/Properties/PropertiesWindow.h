#pragma once

// The "Inspector" window: the selected node's name, transform, attached objects and components, as read-only
// rows. Editing rows come with the property widgets.
class PropertiesWindow
{
public:
    void update();

    bool visible = true;
};

extern PropertiesWindow* propertiesWindow;

#pragma once

#include "Editor/Inspector/PropertyEditor.h"
#include "Engine/Scene/ProjectSettings.h"

#include <functional>
#include <string>
#include <vector>

class Property;

// The inspector panel of the project-wide settings in "Settings/Main.settings": the startup scene, the
// renderer's shadow settings, and the tag and layer names. Every edit is saved at once; a save that fails is a
// console error and the edit stays in the panel (and in the running renderer). Shadow edits are applied to the
// renderer where it allows it; "Enable shadows" takes effect where the renderer is next made. The panel keeps the
// base's name, under which the inspector remembers its open rows. Main thread only.
class ProjectSettingsEditor2 : public PropertyEditor
{
public:
    // Builds the rows again after the frame, from the settings held here (the file is not read again).
    void updateEditor() override;
    // Takes the file to edit; with `load`, reads it first (a missing file leaves the defaults). Then builds the
    // rows.
    virtual void init(std::string path, bool load);

    // Writes the whole record to `settingsFilePath`; false, with a console error, when it cannot.
    bool save();

    std::string settingsFilePath;
    ProjectSettings settings;

private:
    void addStartupSceneRow();
    void addShadowRows();
    // A combo of numbers: shows the stored number even when no item names it, and on a pick stores the number,
    // saves, then calls `apply` with it.
    void addNumberRow(Property* group, const std::string& label, std::vector<std::string> items,
                      int ProjectSettings::*field, std::function<void(int)> apply);
    // The group of names with its "+" button and one row per name, labelled by its index.
    void addNamesGroup(const std::string& label, std::vector<std::string> ProjectSettings::*list);
};

// Gives back every light's shadow textures, so that each is made again at the current size when its light is
// next drawn.
void resetLightShadowTextures();

/*
 * Edits the project settings record in memory, writes it to its file and passes shadow values on
 * to the renderer. init optionally loads the record and then builds the rows; their handlers
 * change `settings`, save, and apply the value where the renderer has a use for it. A failed save
 * does not stop the applying. Rebuilds wait in the inspector's queue and call init without
 * loading, so edits that could not be saved survive them.
 */
#include "Editor/Inspectors/ProjectSettingsEditor2.h"

#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Assets/ResourceMap.h"
#include "Engine/DeferredShading/DeferredShadingSystem.h"
#include "Engine/OgreExtensions/EngineLight.h"
#include "Engine/Services/Engine.h"

#include <OgreSceneManager.h>

#include <cstdlib>
#include <exception>

namespace
{
// The picked text is parsed back into a number, so the items must be plain decimal numbers.
const std::vector<std::string> resolutions = {"128", "256", "512", "1024", "2048"};

void logError(const std::string& text)
{
    if (consoleWindow)
        consoleWindow->log("ProjectSettingsEditor2: " + text, ConsoleWindow::Error);
}

// The renderer's programs may be replaced only between frames.
void afterTheFrame(std::function<void()> action)
{
    // Without a main window the action still waits, in the deferredActions list, instead of
    // running here.
    if (mainWindow)
        mainWindow->addDeferredAction(std::move(action));
    else
        deferredActions.push_back(std::move(action));
}
}

void resetLightShadowTextures()
{
    if (!engine.sceneManager)
        return;
    // The collection holds movables of type "Light" only, which makes the static cast valid;
    // lights that asEngineLight does not recognise are skipped.
    for (const auto& entry : engine.sceneManager->getMovableObjects("Light"))
        if (EngineLight* light = asEngineLight(static_cast<Ogre::Light*>(entry.second)))
            light->releaseShadowTextures();
}

void ProjectSettingsEditor2::updateEditor()
{
    if (!inspectorWindow)
        return;
    // The action captures nothing and gets the panel back as its base type; the cast holds because
    // this panel is the one queued.
    inspectorWindow->queueRebuild(*this, [](PropertyEditor& editor) {
        auto& panel = static_cast<ProjectSettingsEditor2&>(editor);
        panel.init(panel.settingsFilePath, false);
    });
}

void ProjectSettingsEditor2::init(std::string path, bool load)
{
    // `path` is a copy, so a rebuild may pass settingsFilePath itself.
    settingsFilePath = std::move(path);
    if (load)
    {
        // Read into a separate record, so a load that throws midway cannot leave `settings` half
        // filled.
        ProjectSettings loaded;
        // Set before load, which may need the lookup while it reads.
        loaded.pathByGuid = ResourceMap::getPathByGuid;
        try
        {
            loaded.load(settingsFilePath);
            settings = loaded;
        }
        catch (const std::exception& error)
        {
            logError("cannot read \"" + settingsFilePath + "\" (" + error.what() +
                     "); the panel shows the default settings");
        }
    }
    addStartupSceneRow();
    addShadowRows();
    addNamesGroup("Tags", &ProjectSettings::tags);
    addNamesGroup("Layers", &ProjectSettings::layers);
}

// The handlers here ignore the result: the edit stays in `settings`, and the next successful save
// writes it along with the rest.
bool ProjectSettingsEditor2::save()
{
    try
    {
        settings.save(settingsFilePath);
        return true;
    }
    catch (const std::exception& error)
    {
        logError("cannot save \"" + settingsFilePath + "\" (" + error.what() +
                 "); the change is kept in the panel until a later save succeeds");
        return false;
    }
}

void ProjectSettingsEditor2::addStartupSceneRow()
{
    auto* row = new PropString(this, "Startup scene", settings.startupScene);
    // The scene is set by dropping an asset, not by typing, so the path and its guid are always
    // stored together.
    row->readOnly = true;
    row->setSupportedFormats({"scene"});
    row->setOnDropCallback([this](TreeNode* target, TreeNode* dropped) {
        const std::string path = dropped->getPath();
        static_cast<PropString*>(target)->setValue(path);
        settings.startupScene = path;
        settings.startupSceneGuid = ResourceMap::getGuidByPath(path);
        save();
    });
    addProperty(row);
}

// The pointer to member lets one function serve every number setting.
void ProjectSettingsEditor2::addNumberRow(Property* group, const std::string& label, std::vector<std::string> items,
                                          int ProjectSettings::*field, std::function<void(int)> apply)
{
    auto* row = new PropComboBox(this, label, std::move(items));
    const std::string stored = std::to_string(settings.*field);
    // Cleared before the lookup, so a number without an item stays unselected: with the resolution
    // items, 1024 selects index 3, while 3000 selects none and shows as "3000".
    row->currentItem = -1;
    row->outsidePreview = stored;
    row->setCurrentItem(stored);
    row->setOnChangeCallback([this, field, apply](Property*, std::string text) {
        settings.*field = std::atoi(text.c_str());
        save();
        // Runs after the save whether or not it succeeded, with the number just stored.
        apply(settings.*field);
    });
    group->addChild(row);
}

void ProjectSettingsEditor2::addShadowRows()
{
    auto* shadows = new Property(this, "Shadows");

    auto* enabled = new PropBool(this, "Enable shadows", settings.shadowsEnabled);
    enabled->setOnChangeCallback([this](Property*, bool value) {
        settings.shadowsEnabled = value;
        save();
    });
    shadows->addChild(enabled);

    // The size must be set before the textures are released, since they are made again at whatever
    // size is current.
    addNumberRow(shadows, "Directional resolution", resolutions, &ProjectSettings::directionalShadowResolution,
                 [](int value) {
                     DeferredShadingSystem::directionalShadowResolution = value;
                     resetLightShadowTextures();
                 });
    addNumberRow(shadows, "Spot resolution", resolutions, &ProjectSettings::spotShadowResolution, [](int value) {
        DeferredShadingSystem::spotShadowResolution = value;
        resetLightShadowTextures();
    });
    addNumberRow(shadows, "Point resolution", resolutions, &ProjectSettings::pointShadowResolution, [](int value) {
        DeferredShadingSystem::pointShadowResolution = value;
        resetLightShadowTextures();
    });
    // The order matters: the count first, then the splits computed from it, then the release of
    // the old maps.
    addNumberRow(shadows, "Cascades count", {"2", "3", "4"}, &ProjectSettings::cascadesCount, [](int value) {
        DeferredShadingSystem::shadowCascadesCount = value;
        // The lights' maps are made again for the new splits.
        if (engine.deferredShadingSystem)
            engine.deferredShadingSystem->updateCascadeSplits();
        resetLightShadowTextures();
    });
    addNumberRow(shadows, "Samples count", {"1", "2", "4", "6"}, &ProjectSettings::samplesCount,
                 [](int value) { DeferredShadingSystem::shadowSamplesCount = value; });

    auto* blending = new PropBool(this, "Cascades blending", settings.cascadesBlending);
    blending->setOnChangeCallback([this](Property*, bool value) {
        settings.cascadesBlending = value;
        save();
        DeferredShadingSystem::shadowCascadesBlending = value;
        // The flag changes at once, but the reset waits, and the system is tested only when the
        // action runs.
        afterTheFrame([] {
            if (engine.deferredShadingSystem)
                engine.deferredShadingSystem->resetShadowTextures();
        });
    });
    shadows->addChild(blending);

    addProperty(shadows);
}

// Serves both tags and layers through the pointer to member. The handlers hold the list's member
// pointer and an index, not references to the strings, which would dangle once the vector grows or
// shrinks.
void ProjectSettingsEditor2::addNamesGroup(const std::string& label, std::vector<std::string> ProjectSettings::*list)
{
    auto* group = new Property(this, label);
    group->showPopupButton = true;
    group->setPopupButtonText("+");
    // A new empty name is saved with the first edit that saves.
    group->setPopupButtonCallback([this, list](TreeNode*) {
        (settings.*list).emplace_back();
        updateEditor();
    });
    const std::vector<std::string>& names = settings.*list;
    // The index is both the label and the key of the handlers, so removing a name requires a
    // rebuild: after "1" is removed from 0, 1, 2, the old "2" becomes "1".
    for (size_t i = 0; i < names.size(); ++i)
    {
        auto* row = new PropString(this, std::to_string(i), names[i]);
        row->userData = i;
        row->setOnChangeCallback([this, list, i](Property*, std::string text) {
            // Guards against a list that has become shorter since the row was built.
            if (i < (settings.*list).size())
                (settings.*list)[i] = std::move(text);
            save();
        });
        // The tree is being drawn when the item is chosen: the name goes after the frame, with the rebuild.
        row->setPopupMenu({"Remove"}, [this, list, i](TreeNode*, int item) {
            // Item 0 is "Remove", the only entry.
            if (item != 0 || !inspectorWindow)
                return;
            inspectorWindow->queueRebuild(*this, [list, i](PropertyEditor& editor) {
                auto& panel = static_cast<ProjectSettingsEditor2&>(editor);
                std::vector<std::string>& entries = panel.settings.*list;
                // Checked again when the action runs, because the list may have changed since the
                // item was chosen.
                if (i < entries.size())
                    entries.erase(entries.begin() + std::ptrdiff_t(i));
                panel.save();
                // Without loading, so the removal holds in the panel even if the save failed.
                panel.init(panel.settingsFilePath, false);
            });
        });
        group->addChild(row);
    }
    addProperty(group);
}

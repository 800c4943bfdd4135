/*
 * Keeps the docking layout in ImGui's ini file through a settings handler of its own. Reading
 * gathers the section's lines and hands them to the dock space when the file is done; writing asks
 * the dock space for its text. useSettingsFile() needs an ImGui context and must run before the
 * first frame, when ImGui loads its settings. saveSettingsFile() must run before this object goes,
 * as the handler holds a plain pointer to it.
 */
#include "Editor/Shell/EditorLayout.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace
{
const char* const SETTINGS_TYPE = "Docking";
}

// The name is also matched against the section name in the settings file, so after a change to it
// layouts saved earlier are ignored.
EditorLayout::EditorLayout() : dock("HUB_DockSpace") {}

void EditorLayout::buildFirstRunLayout()
{
    using Docking::Direction;
    // The splits start again from node 0, and each later one cuts a node that an earlier one
    // returned, so their order matters.
    dock.reset();
    const auto [right, left] = dock.splitNode(0, Direction::Right, 0.35f);
    const auto [console, scene] = dock.splitNode(left, Direction::Down, 0.15f);
    const auto [inspectorColumn, middle] = dock.splitNode(right, Direction::Right, 0.55f);
    const auto [lower, inspector] = dock.splitNode(inspectorColumn, Direction::Down, 0.4f);
    const auto [preview, terrain] = dock.splitNode(lower, Direction::Down, 0.3f);
    const auto [hierarchy, assets] = dock.splitNode(middle, Direction::Up, 0.5f);
    dock.dockWindow("Scene", scene);
    dock.dockWindow("Inspector", inspector);
    dock.dockWindow("Lighting", inspector);
    dock.dockWindow("Navigation", inspector);
    dock.dockWindow("Terrain", terrain);
    dock.dockWindow("Preview", preview);
    dock.dockWindow("Hierarchy", hierarchy);
    dock.dockWindow("Assets", assets);
    dock.dockWindow("Console", console);
}

void EditorLayout::useSettingsFile(const std::string& path)
{
    settingsFile = path;
    ImGuiSettingsHandler handler;
    handler.TypeName = SETTINGS_TYPE;
    handler.TypeHash = ImHashStr(SETTINGS_TYPE);
    handler.UserData = this;
    handler.ReadOpenFn = [](ImGuiContext*, ImGuiSettingsHandler* self, const char* name) -> void* {
        EditorLayout* layout = static_cast<EditorLayout*>(self->UserData);
        if (layout->dock.getName() != name)
            return nullptr;
        // ImGui passes on only the lines below the header, so the header is put back to give
        // load() the form that save() writes.
        layout->readLayout = std::string("[") + SETTINGS_TYPE + "][" + name + "]\n";
        return layout;
    };
    handler.ReadLineFn = [](ImGuiContext*, ImGuiSettingsHandler*, void* entry, const char* line) {
        static_cast<EditorLayout*>(entry)->readLayout.append(line).append("\n");
    };
    // Saves the layout anew instead of keeping the text read, so that noteChanges() compares two
    // texts from save() and sees no change in mere formatting.
    handler.ApplyAllFn = [](ImGuiContext*, ImGuiSettingsHandler* self) {
        EditorLayout* layout = static_cast<EditorLayout*>(self->UserData);
        // A section that is not a valid layout leaves none, and the first-run layout is built.
        if (!layout->readLayout.empty() && layout->dock.load(layout->readLayout))
            layout->savedLayout = layout->dock.save();
        layout->readLayout.clear();
    };
    handler.WriteAllFn = [](ImGuiContext*, ImGuiSettingsHandler* self, ImGuiTextBuffer* out) {
        EditorLayout* layout = static_cast<EditorLayout*>(self->UserData);
        if (!layout->dock.hasLayout())
            return;
        layout->savedLayout = layout->dock.save();
        out->append(layout->savedLayout.c_str());
        out->append("\n");
    };
    ImGui::GetCurrentContext()->SettingsHandlers.push_back(handler);
    // ImGui keeps this pointer without copying the text, so it must point into the member, not the
    // parameter.
    ImGui::GetIO().IniFilename = settingsFile.c_str();
}

void EditorLayout::saveSettingsFile()
{
    ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context || settingsFile.empty())
        return;
    // Before ImGui has loaded its settings, a save would overwrite the file with a state that
    // lacks them.
    if (context->SettingsLoaded)
        ImGui::SaveIniSettingsToDisk(settingsFile.c_str());
    // Reset before settingsFile is cleared, as it points into that string; it also stops ImGui
    // from writing the file by itself later.
    ImGui::GetIO().IniFilename = nullptr;
    for (int i = 0; i < context->SettingsHandlers.Size; ++i)
        if (context->SettingsHandlers[i].UserData == this)
        {
            context->SettingsHandlers.erase(context->SettingsHandlers.Data + i);
            break;
        }
    settingsFile.clear();
}

void EditorLayout::noteChanges()
{
    if (dock.hasLayout() && dock.save() != savedLayout)
    {
        savedLayout = dock.save();
        // This only starts ImGui's save timer, so a run of quick changes ends in few writes.
        ImGui::MarkIniSettingsDirty();
    }
}

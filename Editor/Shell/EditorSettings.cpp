#include "Editor/Shell/EditorSettings.h"

#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Scene/RecordArchive.h"
#include "Platform/MessageBox.h"

#include <exception>
#include <set>

namespace
{
// Every reader loads the file, several of them at start-up; a damaged file is told once, until a save mends it.
std::set<std::string>& reportedFiles()
{
    static std::set<std::string> files;
    return files;
}
}

template <class Archive>
void PropertyState::serialize(Archive& archive, unsigned int)
{
    archive & expanded;
    archive & path;
}

template <class Archive>
void PropertyEditorData::serialize(Archive& archive, unsigned int)
{
    archive & states;
    archive & name;
}

EditorSettings::EditorSettings()
{
    cameraPosition.y = 10.0f;
    cameraPosition.z = 20.0f;
    cameraRotation.w = 1.0f;
}

template <class Archive>
void EditorSettings::serialize(Archive& archive, unsigned int version)
{
    archive & lastScene;
    archive & propertyEditors;
    archive & showGrid;
    archive & showNavMesh;
    archive & snapToGrid;
    archive & snapStep;
    archive & showSceneView;
    archive & showConsole;
    archive & showInspector;
    archive & showHierarchy;
    archive & showAssets;
    archive & showLighting;
    archive & showNavigation;
    archive & showTerrain;
    archive & showPreview;
    archive & cameraPosition;
    archive & cameraRotation;
    if (version >= 2)
        archive & cameraSpeed1;
    if (version >= 3)
    {
        archive & cameraSpeed2;
        archive & cameraSpeed3;
        archive & cameraSpeedIndex;
    }
    if (version >= 4)
        archive & sceneViewShadows;
    if (version >= 5)
        archive & farClipDistance;
    if (version >= 6)
    {
        archive & pivotMode;
        archive & playWidth;
        archive & playHeight;
        archive & playFullscreen;
    }
}

bool EditorSettings::load(std::string path)
{
    if (!FileSystemHelpers::fileExists(path))
        return true;
    EditorSettings loaded;
    try
    {
        readRecordFile(path, loaded);
    }
    catch (const std::exception&)
    {
        *this = EditorSettings();
        if (reportedFiles().insert(path).second)
        {
            // Exit writes the settings again: what the user had is kept beside the file first.
            const std::string kept = path + ".damaged";
            const bool copied = FileSystemHelpers::copyFile(path, kept);
            Platform::MessageBox::show("Error", "The editor settings \"" + path +
                                                    "\" cannot be read: the file is damaged or was written by a "
                                                    "newer editor. The editor uses its default settings" +
                                                    (copied ? "; the damaged file is kept as \"" + kept + "\"."
                                                            : "."));
        }
        return false;
    }
    *this = std::move(loaded);
    return true;
}

bool EditorSettings::save(std::string path) const
{
    try
    {
        writeRecordFile(path, *this);
    }
    catch (const std::exception& error)
    {
        Platform::MessageBox::show("Error",
                                   "The editor settings \"" + path + "\" cannot be saved (" + error.what() + ").");
        return false;
    }
    reportedFiles().erase(path);
    return true;
}

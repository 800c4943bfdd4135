/*
 * Loads, checks and saves the editor's per-project state. A load reads into a fresh object,
 * replaces values the editor camera or snapping cannot use, and only then moves the result over
 * the caller's object. A save writes the object and then forgets what was already reported about
 * that path. The two static sets behind reportedFiles and reportedRefusals are shared by all
 * EditorSettings objects, which is how a problem is told once although many short-lived objects
 * read the same file.
 */
#include "Editor/Shell/EditorSettings.h"

#include "Editor/Shell/ConsoleWindow.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Scene/RecordArchive.h"
#include "Platform/MessageBox.h"

#include <cmath>
#include <exception>
#include <set>
#include <sstream>

extern ConsoleWindow* consoleWindow;

namespace
{
// Every reader loads the file, several of them at start-up; a damaged file is told once, until a save mends it.
std::set<std::string>& reportedFiles()
{
    static std::set<std::string> files;
    return files;
}

// The refused values told, each as path + "|" + its line: told once, until a save writes the defaults over them.
std::set<std::string>& reportedRefusals()
{
    static std::set<std::string> refusals;
    return refusals;
}

// Formats values for the console lines: one value stands bare, several are joined in parentheses,
// so {0.5} gives "0.5" and {0, 10, 20} gives "(0, 10, 20)".
std::string numbers(std::initializer_list<float> values)
{
    std::ostringstream text;
    const char* separator = "";
    for (float value : values)
    {
        text << separator << value;
        separator = ", ";
    }
    return values.size() > 1 ? "(" + text.str() + ")" : text.str();
}

void refuse(const std::string& path, const std::string& line)
{
    // The null test comes first, so a refusal met before the console exists is not recorded and a
    // later load can still tell it. The key holds the whole line with its numbers, so a different
    // bad value in the same field is told again.
    if (consoleWindow && reportedRefusals().insert(path + "|" + line).second)
        consoleWindow->log("The editor settings \"" + path + "\" hold " + line, ConsoleWindow::Error);
}

// Each value that would reach OGRE's assertions takes its default; the rest of the file stands.
void refuseInvalidValues(EditorSettings& settings, const std::string& path)
{
    const EditorSettings defaults;
    if (!EditorSettings::isValidFarClip(settings.farClipDistance))
    {
        refuse(path, "the far clip distance " + numbers({settings.farClipDistance}) +
                         ", which is not a number above the near clip of " +
                         numbers({EditorSettings::NEAR_CLIP_DISTANCE}) + "; the camera takes " +
                         numbers({defaults.farClipDistance}));
        settings.farClipDistance = defaults.farClipDistance;
    }
    // Pointers to the fields, so the loop can write the default back; the message counts from 1 to
    // match the field names.
    float* speeds[] = {&settings.cameraSpeed1, &settings.cameraSpeed2, &settings.cameraSpeed3};
    const float defaultSpeeds[] = {defaults.cameraSpeed1, defaults.cameraSpeed2, defaults.cameraSpeed3};
    for (int index = 0; index < 3; ++index)
        if (!EditorSettings::isValidCameraSpeed(*speeds[index]))
        {
            refuse(path, "the camera speed " + std::to_string(index + 1) + " of " + numbers({*speeds[index]}) +
                             ", which is not a number of at least " + numbers({EditorSettings::MIN_CAMERA_SPEED}) +
                             "; it takes " + numbers({defaultSpeeds[index]}));
            *speeds[index] = defaultSpeeds[index];
        }
    if (!(std::isfinite(settings.snapStep) && settings.snapStep > 0.0f))
    {
        refuse(path, "the snap step " + numbers({settings.snapStep}) + ", which is not a number above 0; it takes " +
                         numbers({defaults.snapStep}));
        settings.snapStep = defaults.snapStep;
    }
    // A reference to the field itself: the message must be built before the default is assigned,
    // or it would show the default as the refused value.
    const SVector3& position = settings.cameraPosition;
    if (!EditorSettings::isValidCameraPosition(position.x, position.y, position.z))
    {
        refuse(path, "the camera position " + numbers({position.x, position.y, position.z}) +
                         ", which is not finite; the camera takes " +
                         numbers({defaults.cameraPosition.x, defaults.cameraPosition.y, defaults.cameraPosition.z}));
        settings.cameraPosition = defaults.cameraPosition;
    }
    const SQuaternion& rotation = settings.cameraRotation;
    if (!EditorSettings::isValidCameraRotation(rotation.x, rotation.y, rotation.z, rotation.w))
    {
        refuse(path, "the camera rotation " + numbers({rotation.x, rotation.y, rotation.z, rotation.w}) +
                         ", which is not a finite rotation; the camera takes no rotation");
        settings.cameraRotation = defaults.cameraRotation;
    }
}
}

bool EditorSettings::isValidFarClip(float distance)
{
    // The comparison is strict: 0.5 is refused, 0.6 passes. NaN and infinity fail isfinite.
    return std::isfinite(distance) && distance > NEAR_CLIP_DISTANCE;
}

bool EditorSettings::isValidCameraSpeed(float speed)
{
    return std::isfinite(speed) && speed >= MIN_CAMERA_SPEED;
}

bool EditorSettings::isValidCameraPosition(float x, float y, float z)
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

bool EditorSettings::isValidCameraRotation(float x, float y, float z, float w)
{
    // OGRE normalises in single precision: a length whose square is no normal float divides by zero there.
    const float squaredLength = x * x + y * y + z * z + w * w;
    // The limit applies to the squared length, so the shortest accepted length is 0.001. The
    // identity gives 1 and passes; (0, 0, 0, 0.0005) gives 2.5e-7 and fails. Finite parts can fail
    // too: 1e20 squared overflows a float to infinity. A NaN part makes the sum NaN.
    return std::isfinite(squaredLength) && squaredLength >= 1e-6f;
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
    // The rows come before the name, unlike the declaration; this order is the file's and must
    // stay.
    archive & states;
    archive & name;
}

EditorSettings::EditorSettings()
{
    cameraPosition.y = 10.0f;
    cameraPosition.z = 20.0f;
    cameraRotation.w = 1.0f;
}

// Reads and writes with the same lines, so their order is the file format. When reading, version
// is the one stored in the file. A new field goes at the end under a higher version, together with
// a raised BOOST_CLASS_VERSION; inserting or reordering lines would misread existing files.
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
    // A version 2 file ends after cameraSpeed1; the other speeds and the index then keep the
    // values the constructor gave them.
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
    // Read into a separate object: a file that breaks off halfway leaves nothing half-read behind,
    // and fields missing from an older version take defaults, not the caller's current values.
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
            // A failed copy only shortens the message; the defaults are used either way.
            const bool copied = FileSystemHelpers::copyFile(path, kept);
            Platform::MessageBox::show("Error", "The editor settings \"" + path +
                                                    "\" cannot be read: the file is damaged or was written by a "
                                                    "newer editor. The editor uses its default settings" +
                                                    (copied ? "; the damaged file is kept as \"" + kept + "\"."
                                                            : "."));
        }
        return false;
    }
    // Runs only after a complete read. Replaced values do not count as failure, so load still
    // gives true.
    refuseInvalidValues(loaded, path);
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
    // Reached only after a successful write: the file is sound again, so later damage or refusals
    // are told anew.
    reportedFiles().erase(path);
    auto& refusals = reportedRefusals();
    // '}' is the character right after '|' in ASCII, so this range holds exactly the keys that
    // begin with path + "|". Refusals of other files stay.
    refusals.erase(refusals.lower_bound(path + "|"), refusals.lower_bound(path + "}"));
    return true;
}

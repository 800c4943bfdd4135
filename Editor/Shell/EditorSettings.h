#pragma once

#include "Engine/Scene/MathRecords.h"

#include <boost/serialization/version.hpp>

#include <string>
#include <vector>

// One inspector row's saved state.
struct PropertyState
{
    bool expanded = false;
    std::string path; // the row's names from the top of its panel's tree

    template <class Archive>
    void serialize(Archive& archive, unsigned int);
};

// The saved rows of one inspector panel.
struct PropertyEditorData
{
    std::string name = "PropertyEditor"; // the panel's name, such as "ObjectEditor"
    std::vector<PropertyState> states;

    template <class Archive>
    void serialize(Archive& archive, unsigned int);
};

// The editor's per-project state, "Settings/Editor.settings": a record file (Engine/Scene/RecordArchive.h) with
// class version 6. Nobody keeps one: a reader constructs it, loads the file over it and takes its fields; a writer
// loads, changes its own fields and saves the whole object, so one change never loses the others.
class EditorSettings
{
public:
    EditorSettings();

    // A missing file leaves the object unchanged. A file that cannot be read is reported once per run in a
    // message box, leaves the object holding the defaults and gives false; nothing is thrown.
    bool load(std::string path);
    // Writes class version 6 through a temporary file, so a failed save keeps the previous file; a failure is
    // reported in a message box and gives false.
    bool save(std::string path) const;

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);

    // Members in declaration order; the file order is in serialize.
    std::string lastScene; // relative to the project's "Assets/" folder
    std::vector<PropertyEditorData> propertyEditors;
    bool showGrid = true;
    bool showNavMesh = true;
    bool snapToGrid = false;
    bool sceneViewShadows = true;
    float snapStep = 1.0f;     // world units
    int pivotMode = 0;         // 0 "Center", 1 "Pivot"
    float cameraSpeed1 = 1.0f; // world units per second, the three presets
    float cameraSpeed2 = 2.0f;
    float cameraSpeed3 = 4.0f;
    float farClipDistance = 5500.0f; // world units
    int cameraSpeedIndex = 0;        // 0, 1 or 2
    bool showSceneView = true;
    bool showConsole = true;
    bool showInspector = true;
    bool showHierarchy = true;
    bool showAssets = true;
    bool showLighting = true;
    bool showNavigation = true;
    bool showTerrain = false;
    bool showPreview = true;
    int playWidth = 1280; // pixels
    int playHeight = 800; // pixels
    bool playFullscreen = false;
    SVector3 cameraPosition;    // (0, 10, 20)
    SQuaternion cameraRotation; // the identity, x, y, z, w
};

BOOST_CLASS_VERSION(PropertyState, 1)
BOOST_CLASS_VERSION(PropertyEditorData, 1)
BOOST_CLASS_VERSION(EditorSettings, 6)

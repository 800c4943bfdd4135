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
    // message box, leaves the object holding the defaults and gives false; nothing is thrown. A camera value the
    // camera cannot take (see the checks below) takes its default with a console line, once until a save.
    bool load(std::string path);
    // Writes class version 6 through a temporary file, so a failed save keeps the previous file; a failure is
    // reported in a message box and gives false.
    bool save(std::string path) const;

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);

    // What the editor camera takes, from the file and from the scene toolbar's fields alike: OGRE asserts on a far
    // clip at or inside the near clip, on a position that is not finite and on a rotation without length.
    static constexpr float NEAR_CLIP_DISTANCE = 0.5f; // world units, the editor camera's
    static constexpr float MIN_CAMERA_SPEED = 0.05f;  // scene units per loop turn
    static bool isValidFarClip(float distance);
    static bool isValidCameraSpeed(float speed);
    static bool isValidCameraPosition(float x, float y, float z);
    static bool isValidCameraRotation(float x, float y, float z, float w);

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

/*
 * Checks how the editor settings are written, read back and repaired, byte by byte where the
 * layout matters. defaultFile builds the expected file independently of the save code, and
 * changedSettings supplies values that differ from the defaults for expectSame to compare.
 * MessageBoxes and TestConsole catch the two kinds of report: a file that cannot be read or saved
 * gives a message box, a single refused value gives a console line. What has been reported is
 * remembered per path outside the settings objects, so the order of loads and saves within a test
 * matters.
 */
#include "Editor/Shell/EditorSettings.h"

#include "Editor/Shell/ConsoleWindow.h"

#include "Engine/Scene/RecordBytes.h"
#include "Platform/MessageBox.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

// The global through which a load reports refused values; TestConsole points it at a console of
// its own.
extern ConsoleWindow* consoleWindow;

namespace
{
// The groups of the file after cameraRotation, each added by one class version.
struct VersionedTail
{
    Bytes v2, v3, v4, v5, v6;
};

// The groups hold 4, 12, 1, 4 and 13 bytes, 34 in all. Together with the 124 bytes of a version 1
// file they make the 158 bytes of a version 6 file.
VersionedTail defaultTail()
{
    VersionedTail tail;
    tail.v2.f32(1.0f);
    tail.v3.f32(2.0f).f32(4.0f).i32(0);
    tail.v4.boolean(true);
    tail.v5.f32(5500.0f);
    tail.v6.i32(0).i32(1280).i32(800).boolean(false);
    return tail;
}

// A default object's file of the given class version, member by member.
std::string defaultFile(unsigned int version)
{
    // Other tests patch the result by offset, so the order and width of these members matter.
    // After the 40-byte header come 5 bytes of class information, 8 for the string's length and 17
    // for the empty vector, which puts showGrid at offset 70 and showNavMesh at 71.
    Bytes body;
    body.cls(version)
        .str("")                        // lastScene
        .emptyVector(1)                 // propertyEditors: class information, count 0, item version 1
        .boolean(true).boolean(true).boolean(false) // showGrid, showNavMesh, snapToGrid
        .f32(1.0f);                     // snapStep
    // The eighth, showTerrain, is the one window that is hidden by default.
    for (bool shown : {true, true, true, true, true, true, true, false, true}) // the nine window flags
        body.boolean(shown);
    body.cls(1).f32(0).f32(10).f32(20);        // cameraPosition
    body.cls(1).f32(0).f32(0).f32(0).f32(1);   // cameraRotation
    const VersionedTail tail = defaultTail();
    const Bytes* groups[] = {&tail.v2, &tail.v3, &tail.v4, &tail.v5, &tail.v6};
    // Version 1 appends nothing, version 3 appends v2 and v3, version 6 all five. The version must
    // stay within 1 to 6: a 7 would index past the end of groups.
    for (unsigned int group = 2; group <= version; ++group)
        body.raw(groups[group - 2]->data);
    return recordFile(body);
}

// Settings that differ from the defaults everywhere.
EditorSettings changedSettings()
{
    // Each value must also be one that load accepts, or the round trip would come back with a
    // default: the far clip lies above 0.5, the speeds are at least 0.05, and the rotation has
    // unit length, as 4 * 0.25 = 1. A new field needs a value here and a line in expectSame, or
    // its loss goes unnoticed.
    EditorSettings settings;
    settings.lastScene = "Levels/Größe 1.scene";
    PropertyEditorData objectEditor;
    objectEditor.name = "ObjectEditor";
    objectEditor.states.push_back({true, "Transform"});
    objectEditor.states.push_back({false, "Transform/Position"});
    PropertyEditorData particles;
    particles.name = "ParticleSystemEditor";
    settings.propertyEditors = {objectEditor, particles};
    settings.showGrid = false;
    settings.showNavMesh = false;
    settings.snapToGrid = true;
    settings.sceneViewShadows = false;
    settings.snapStep = 0.0625f;
    settings.pivotMode = 1;
    settings.cameraSpeed1 = 3;
    settings.cameraSpeed2 = 6;
    settings.cameraSpeed3 = 12;
    settings.farClipDistance = 800;
    settings.cameraSpeedIndex = 2;
    settings.showSceneView = false;
    settings.showConsole = false;
    settings.showInspector = false;
    settings.showHierarchy = false;
    settings.showAssets = false;
    settings.showLighting = false;
    settings.showNavigation = false;
    settings.showTerrain = true;
    settings.showPreview = false;
    settings.playWidth = 1920;
    settings.playHeight = 1080;
    settings.playFullscreen = true;
    settings.cameraPosition = {1.5f, -2.0f, 3.25f};
    settings.cameraRotation = {0.5f, -0.5f, 0.5f, 0.5f};
    return settings;
}

void expectSame(const EditorSettings& actual, const EditorSettings& expected)
{
    EXPECT_EQ(actual.lastScene, expected.lastScene);
    // A failed ASSERT returns from this helper only: it keeps the loops from indexing past the
    // shorter list, while the calling test goes on.
    ASSERT_EQ(actual.propertyEditors.size(), expected.propertyEditors.size());
    for (std::size_t panel = 0; panel < expected.propertyEditors.size(); ++panel)
    {
        EXPECT_EQ(actual.propertyEditors[panel].name, expected.propertyEditors[panel].name);
        ASSERT_EQ(actual.propertyEditors[panel].states.size(), expected.propertyEditors[panel].states.size());
        for (std::size_t row = 0; row < expected.propertyEditors[panel].states.size(); ++row)
        {
            EXPECT_EQ(actual.propertyEditors[panel].states[row].expanded,
                      expected.propertyEditors[panel].states[row].expanded);
            EXPECT_EQ(actual.propertyEditors[panel].states[row].path, expected.propertyEditors[panel].states[row].path);
        }
    }
    EXPECT_EQ(actual.showGrid, expected.showGrid);
    EXPECT_EQ(actual.showNavMesh, expected.showNavMesh);
    EXPECT_EQ(actual.snapToGrid, expected.snapToGrid);
    EXPECT_EQ(actual.sceneViewShadows, expected.sceneViewShadows);
    EXPECT_EQ(actual.snapStep, expected.snapStep);
    EXPECT_EQ(actual.pivotMode, expected.pivotMode);
    EXPECT_EQ(actual.cameraSpeed1, expected.cameraSpeed1);
    EXPECT_EQ(actual.cameraSpeed2, expected.cameraSpeed2);
    EXPECT_EQ(actual.cameraSpeed3, expected.cameraSpeed3);
    EXPECT_EQ(actual.farClipDistance, expected.farClipDistance);
    EXPECT_EQ(actual.cameraSpeedIndex, expected.cameraSpeedIndex);
    EXPECT_EQ(actual.showSceneView, expected.showSceneView);
    EXPECT_EQ(actual.showConsole, expected.showConsole);
    EXPECT_EQ(actual.showInspector, expected.showInspector);
    EXPECT_EQ(actual.showHierarchy, expected.showHierarchy);
    EXPECT_EQ(actual.showAssets, expected.showAssets);
    EXPECT_EQ(actual.showLighting, expected.showLighting);
    EXPECT_EQ(actual.showNavigation, expected.showNavigation);
    EXPECT_EQ(actual.showTerrain, expected.showTerrain);
    EXPECT_EQ(actual.showPreview, expected.showPreview);
    EXPECT_EQ(actual.playWidth, expected.playWidth);
    EXPECT_EQ(actual.playHeight, expected.playHeight);
    EXPECT_EQ(actual.playFullscreen, expected.playFullscreen);
    EXPECT_EQ(actual.cameraPosition.x, expected.cameraPosition.x);
    EXPECT_EQ(actual.cameraPosition.y, expected.cameraPosition.y);
    EXPECT_EQ(actual.cameraPosition.z, expected.cameraPosition.z);
    EXPECT_EQ(actual.cameraRotation.x, expected.cameraRotation.x);
    EXPECT_EQ(actual.cameraRotation.y, expected.cameraRotation.y);
    EXPECT_EQ(actual.cameraRotation.z, expected.cameraRotation.z);
    EXPECT_EQ(actual.cameraRotation.w, expected.cameraRotation.w);
}

// Collects the message boxes of one test instead of showing them.
class MessageBoxes
{
public:
    // The recorder captures this, so the object must stay where it was built and outlive the loads
    // and saves it watches. The destructor removes the recorder, as a later message box would
    // otherwise call into a destroyed object.
    MessageBoxes()
    {
        Platform::MessageBox::setRecorder(
            [this](const std::string& title, const std::string& text) { shown.push_back(title + "|" + text); });
    }
    ~MessageBoxes() { Platform::MessageBox::setRecorder(nullptr); }
    std::vector<std::string> shown;
};
}

TEST(EditorSettings, ADefaultFileIsExactlyThe158BytesOfTheRecordLayout)
{
    TempFolder project("orvik-editor-settings");
    // save does not create the folder: without it the save fails, as
    // ASaveThatFailsReportsItAndDoesNotThrow shows.
    mkdir(project.filePath("Settings").c_str(), 0755);
    ASSERT_TRUE(EditorSettings().save(project.filePath("Settings/Editor.settings")));
    const std::string written = project.readFile("Settings/Editor.settings");
    // 40 bytes of header, 84 of version 1 members and 34 of later groups make 158.
    EXPECT_EQ(written.size(), 158u);
    EXPECT_EQ(written, defaultFile(6));
}

TEST(EditorSettings, EveryFieldWithInspectorRowsSurvivesASaveAndALoad)
{
    TempFolder project("orvik-editor-settings");
    const std::string path = project.filePath("Editor.settings");
    ASSERT_TRUE(changedSettings().save(path));
    EditorSettings loaded;
    loaded.load(path);
    // A round trip alone would also pass if save and load shared the same mistake, hence the byte
    // comparison further down.
    expectSame(loaded, changedSettings());

    // The panels' rows as laid out: a panel holds its rows before its name; only the first PropertyState and
    // the first vector of them carry class information.
    const std::string written = project.readFile("Editor.settings");
    const std::string panels = Bytes()
                                   .cls(0).count(2, 1)             // the vector of panels
                                   .cls(1)                         // the first panel's class information
                                   .cls(0).count(2, 1)             // its vector of rows
                                   .cls(1).boolean(true).str("Transform")
                                   .boolean(false).str("Transform/Position")
                                   .str("ObjectEditor")
                                   .count(0, 1).str("ParticleSystemEditor")
                                   .data;
    // Skips the header, the class information and the scene's length and bytes. The scene name has
    // 20 characters but 22 bytes in UTF-8, and size() counts bytes, so the panels start at 40 + 5
    // + 8 + 22 = 75.
    const std::size_t start = 40 + 5 + 8 + changedSettings().lastScene.size();
    EXPECT_EQ(written.substr(start, panels.size()), panels);
}

TEST(EditorSettings, AMissingFileLeavesEveryDefault)
{
    TempFolder project("orvik-editor-settings");
    MessageBoxes boxes;
    EditorSettings settings;
    settings.load(project.filePath("Settings/Editor.settings"));
    expectSame(settings, EditorSettings());
    // A missing file is no damage: unlike an unreadable one, it raises no message box.
    EXPECT_TRUE(boxes.shown.empty());
}

TEST(EditorSettings, OlderClassVersionsReadTheirGroupsAndKeepTheLaterDefaults)
{
    TempFolder project("orvik-editor-settings");
    const std::string path = project.filePath("Editor.settings");
    // A version 1 file ends after cameraRotation, at 124 bytes, and a version 5 file at 145. A
    // load that read a group the version lacks would run into the end of the file, fall back to
    // the defaults and so lose the showGrid value that each file carries.
    for (unsigned int version = 1; version <= 6; ++version)
    {
        // A stored value other than the default in every group, so that a group read from a version that
        // lacks it would show.
        std::string file = defaultFile(version);
        file[40 + 5 + 8 + 17] = 0; // showGrid off, in every version
        project.writeFile("Editor.settings", file);

        EditorSettings settings;
        settings.load(path);
        EditorSettings expected;
        expected.showGrid = false;
        expectSame(settings, expected);
    }

    // A version 1 file whose later fields would differ if they were read from the bytes behind it.
    const std::string versionOne = defaultFile(1) + Bytes().f32(9).f32(9).f32(9).i32(2).data;
    project.writeFile("Editor.settings", versionOne);
    EditorSettings settings;
    settings.load(path);
    // Had load ignored the version, the three 9s would have landed in the camera speeds. The 16
    // bytes behind the version 1 members are left unread and cause no error.
    EXPECT_EQ(settings.cameraSpeed1, 1.0f);
    EXPECT_EQ(settings.cameraSpeed2, 2.0f);
    EXPECT_EQ(settings.cameraSpeed3, 4.0f);
    EXPECT_TRUE(settings.sceneViewShadows);
    EXPECT_EQ(settings.farClipDistance, 5500.0f);
    EXPECT_EQ(settings.pivotMode, 0);
    EXPECT_EQ(settings.playWidth, 1280);
    EXPECT_EQ(settings.playHeight, 800);
    EXPECT_FALSE(settings.playFullscreen);
}

TEST(EditorSettings, AVersion5FileReadsTheFarClipButNotThePlaySize)
{
    TempFolder project("orvik-editor-settings");
    std::string file = defaultFile(5);
    // A version 5 file is 145 bytes long, so the far clip fills bytes 141 to 144. The 900 lies
    // above the near clip of 0.5, so load keeps it.
    file.replace(file.size() - 4, 4, Bytes().f32(900).data); // farClipDistance, the last group of version 5
    project.writeFile("Editor.settings", file);
    EditorSettings settings;
    settings.load(project.filePath("Editor.settings"));
    EXPECT_EQ(settings.farClipDistance, 900.0f);
    EXPECT_EQ(settings.playWidth, 1280);
}

TEST(EditorSettings, TwoWritersInTurnBothKeepTheirChanges)
{
    TempFolder project("orvik-editor-settings");
    const std::string path = project.filePath("Editor.settings");
    ASSERT_TRUE(changedSettings().save(path));

    // The toolbar's snap step, then the grid toggle: each loads, changes one field and saves.
    {
        // save writes the whole object, not just the changed field. A writer that had loaded
        // before the other one saved would put the old value back, so each loads right before its
        // change.
        EditorSettings toolbar;
        toolbar.load(path);
        toolbar.snapStep = 0.25f;
        ASSERT_TRUE(toolbar.save(path));
    }
    {
        EditorSettings gridToggle;
        gridToggle.load(path);
        gridToggle.showGrid = true;
        ASSERT_TRUE(gridToggle.save(path));
    }
    EditorSettings loaded;
    loaded.load(path);
    EditorSettings expected = changedSettings();
    expected.snapStep = 0.25f;
    expected.showGrid = true;
    expectSame(loaded, expected);
}

TEST(EditorSettings, AToggleWithoutAFileWritesTheDefaultsWithItsChange)
{
    TempFolder project("orvik-editor-settings");
    const std::string path = project.filePath("Editor.settings");
    EditorSettings toggle;
    toggle.load(path);
    toggle.showNavMesh = false;
    ASSERT_TRUE(toggle.save(path));

    std::string expected = defaultFile(6);
    // Offset 71, the byte after showGrid, is showNavMesh.
    expected[40 + 5 + 8 + 17 + 1] = 0;
    EXPECT_EQ(project.readFile("Editor.settings"), expected);
}

TEST(EditorSettings, AnUnreadableFileGivesTheDefaultsAndOneMessage)
{
    const std::string whole = defaultFile(6);
    std::string newerVersion = whole;
    // Byte 40 starts the class information and byte 41 is the low byte of its version, so this
    // turns 6 into 7, one above the newest version the tests write.
    newerVersion[41] = 7;
    // Each case breaks the reading at a different point. Cut at 100 bytes, the file ends inside
    // cameraPosition, which fills bytes 91 to 102. The huge length puts 2^60 into bytes 45 to 52,
    // the length of lastScene, far more than the file holds, and must end like any other read
    // error. The error texts are the library's words, which must not reach the user.
    const struct
    {
        const char* what;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"empty", "", "input stream error"},
        {"cut short", whole.substr(0, 100), "input stream error"},
        {"not an archive", "<settings/>", "invalid signature"},
        {"a newer class version", newerVersion, "class version EditorSettings"},
        {"a huge string length", whole.substr(0, 45) + Bytes().u64(1ull << 60).data + whole.substr(53),
         "input stream error"},
    };
    for (const auto& item : cases)
    {
        TempFolder project("orvik-editor-settings");
        const std::string path = project.writeFile("Settings/Editor.settings", item.bytes);
        MessageBoxes boxes;
        // Starts from changed values, so the defaults after the load prove that load resets the
        // object instead of leaving it as it was or half read.
        EditorSettings settings = changedSettings();
        settings.load(path);
        expectSame(settings, EditorSettings());
        ASSERT_EQ(boxes.shown.size(), 1u) << item.what;
        EXPECT_EQ("Error|The editor settings \"" + path +
                      "\" cannot be read: the file is damaged or was written by a newer editor. The editor uses its "
                      "default settings; the damaged file is kept as \"" + path + ".damaged\".",
                  boxes.shown[0]);
        EXPECT_EQ(boxes.shown[0].find(item.error), std::string::npos) << "no library words: " << item.what;
        // The kept file must hold the original bytes, so that nothing is lost when a later save
        // writes the settings path.
        EXPECT_EQ(item.bytes, project.readFile("Settings/Editor.settings.damaged")) << item.what;

        // Start-up reads the file several times: the damage is told once, and again only after a save.
        EditorSettings second;
        second.load(path);
        EXPECT_EQ(boxes.shown.size(), 1u) << item.what;
        // Puts the damage at the path again, so that the load after the other file's save surely
        // meets it.
        project.writeFile("Settings/Editor.settings", item.bytes);
        EXPECT_TRUE(EditorSettings().save(project.filePath("Settings/Other.settings")));
        second.load(path);
        EXPECT_EQ(boxes.shown.size(), 1u) << "a save of another file does not re-arm " << item.what;
    }
}

TEST(EditorSettings, ADamagedFileIsToldAgainAfterASaveMendedIt)
{
    TempFolder project("orvik-editor-settings");
    const std::string path = project.writeFile("Editor.settings", "damaged");
    MessageBoxes boxes;
    EditorSettings().load(path);
    // The save replaces the damage and also clears the record of having told it. New damage at the
    // same path is therefore told again: one box from each load, two in all.
    ASSERT_TRUE(EditorSettings().save(path));
    project.writeFile("Editor.settings", "damaged again");
    EditorSettings().load(path);
    EXPECT_EQ(boxes.shown.size(), 2u);
}

TEST(EditorSettings, ASaveThatFailsReportsItAndDoesNotThrow)
{
    TempFolder project("orvik-editor-settings");
    MessageBoxes boxes;
    const std::string path = project.filePath("Missing/Editor.settings");
    EXPECT_FALSE(changedSettings().save(path));
    ASSERT_EQ(boxes.shown.size(), 1u);
    // rfind with position 0 matches only at the start of the text. The reason inside the brackets
    // is not compared.
    EXPECT_EQ(boxes.shown[0].rfind("Error|The editor settings \"" + path + "\" cannot be saved (", 0), 0u)
        << boxes.shown[0];
}

namespace
{
// The console of a test without the editor: refused values are told there.
struct TestConsole
{
    // Lends the global a console of its own, so lines() holds just what was told in this object's
    // lifetime. The destructor sets the pointer to null, not to its former value, so two of these
    // objects must not overlap.
    TestConsole() { consoleWindow = &console; }
    ~TestConsole() { consoleWindow = nullptr; }
    std::vector<std::string> lines() const
    {
        std::vector<std::string> texts;
        // The message type comes first as a number, which is why the expected lines start with "3
        // ".
        for (const ConsoleMessage& message : console.messages)
            texts.push_back(std::to_string(message.type) + " " + message.text);
        return texts;
    }
    ConsoleWindow console;
};
}

TEST(EditorSettings, ACameraValueTheCameraCannotTakeGetsItsDefaultWithOneConsoleLine)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Each case spoils one setting of changedSettings, and its line names both the refused value
    // and the default that replaces it. The rotations of length 1e-20 and 1e20 fail through their
    // squares: in float, 1e-40 lies below the smallest normal number and 1e40 overflows to
    // infinity.
    const struct
    {
        const char* what;
        std::function<void(EditorSettings&)> damage;
        std::string line; // after "The editor settings "<path>" hold "
    } cases[] = {
        {"a far clip of -1", [](EditorSettings& s) { s.farClipDistance = -1; },
         "the far clip distance -1, which is not a number above the near clip of 0.5; the camera takes 5500"},
        {"a far clip of 0", [](EditorSettings& s) { s.farClipDistance = 0; },
         "the far clip distance 0, which is not a number above the near clip of 0.5; the camera takes 5500"},
        {"a far clip inside the near clip", [](EditorSettings& s) { s.farClipDistance = 0.5f; },
         "the far clip distance 0.5, which is not a number above the near clip of 0.5; the camera takes 5500"},
        {"a far clip of NaN", [nan](EditorSettings& s) { s.farClipDistance = nan; },
         "the far clip distance nan, which is not a number above the near clip of 0.5; the camera takes 5500"},
        {"an infinite far clip", [infinity](EditorSettings& s) { s.farClipDistance = infinity; },
         "the far clip distance inf, which is not a number above the near clip of 0.5; the camera takes 5500"},
        {"a position of NaN", [nan](EditorSettings& s) { s.cameraPosition.y = nan; },
         "the camera position (1.5, nan, 3.25), which is not finite; the camera takes (0, 10, 20)"},
        {"an infinite position", [infinity](EditorSettings& s) { s.cameraPosition.x = -infinity; },
         "the camera position (-inf, -2, 3.25), which is not finite; the camera takes (0, 10, 20)"},
        {"a zero rotation", [](EditorSettings& s) { s.cameraRotation = {0, 0, 0, 0}; },
         "the camera rotation (0, 0, 0, 0), which is not a finite rotation; the camera takes no rotation"},
        {"a rotation too short to normalise", [](EditorSettings& s) { s.cameraRotation = {0, 0, 0, 1e-20f}; },
         "the camera rotation (0, 0, 0, 1e-20), which is not a finite rotation; the camera takes no rotation"},
        {"a rotation of NaN", [nan](EditorSettings& s) { s.cameraRotation.w = nan; },
         "the camera rotation (0.5, -0.5, 0.5, nan), which is not a finite rotation; the camera takes no rotation"},
        {"a rotation whose length overflows", [](EditorSettings& s) { s.cameraRotation = {0, 0, 0, 1e20f}; },
         "the camera rotation (0, 0, 0, 1e+20), which is not a finite rotation; the camera takes no rotation"},
        {"a speed of NaN", [nan](EditorSettings& s) { s.cameraSpeed2 = nan; },
         "the camera speed 2 of nan, which is not a number of at least 0.05; it takes 2"},
        {"an infinite speed", [infinity](EditorSettings& s) { s.cameraSpeed3 = infinity; },
         "the camera speed 3 of inf, which is not a number of at least 0.05; it takes 4"},
        {"a negative speed", [](EditorSettings& s) { s.cameraSpeed1 = -3; },
         "the camera speed 1 of -3, which is not a number of at least 0.05; it takes 1"},
        {"a snap step of NaN", [nan](EditorSettings& s) { s.snapStep = nan; },
         "the snap step nan, which is not a number above 0; it takes 1"},
        {"a snap step of 0", [](EditorSettings& s) { s.snapStep = 0; },
         "the snap step 0, which is not a number above 0; it takes 1"},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.what);
        TempFolder project("orvik-editor-settings");
        const std::string path = project.filePath("Editor.settings");
        EditorSettings damaged = changedSettings();
        item.damage(damaged);
        // save does not check the values: it writes the bad one and returns true. The check
        // happens in load.
        ASSERT_TRUE(damaged.save(path));

        TestConsole console;
        MessageBoxes boxes;
        EditorSettings loaded;
        EXPECT_TRUE(loaded.load(path));
        // Only the refused value changes: every other field is the file's.
        EditorSettings expected = changedSettings();
        const EditorSettings defaults;
        // A NaN equals nothing, itself included, so these comparisons find the NaN cases too.
        if (!(damaged.farClipDistance == expected.farClipDistance))
            expected.farClipDistance = defaults.farClipDistance;
        // Comparing x and y is enough because no case spoils z alone; a new case that did would
        // need z here. The same holds for y and z of the rotation below.
        if (!(damaged.cameraPosition.x == expected.cameraPosition.x &&
              damaged.cameraPosition.y == expected.cameraPosition.y))
            expected.cameraPosition = defaults.cameraPosition;
        if (!(damaged.cameraRotation.x == expected.cameraRotation.x &&
              damaged.cameraRotation.w == expected.cameraRotation.w))
            expected.cameraRotation = defaults.cameraRotation;
        if (!(damaged.cameraSpeed1 == expected.cameraSpeed1))
            expected.cameraSpeed1 = defaults.cameraSpeed1;
        if (!(damaged.cameraSpeed2 == expected.cameraSpeed2))
            expected.cameraSpeed2 = defaults.cameraSpeed2;
        if (!(damaged.cameraSpeed3 == expected.cameraSpeed3))
            expected.cameraSpeed3 = defaults.cameraSpeed3;
        if (!(damaged.snapStep == expected.snapStep))
            expected.snapStep = defaults.snapStep;
        expectSame(loaded, expected);
        EXPECT_EQ(console.lines(),
                  std::vector<std::string>{"3 The editor settings \"" + path + "\" hold " + item.line});
        EXPECT_TRUE(boxes.shown.empty());

        // Start-up reads the file several times: told once, and again only once a save has written the default.
        EditorSettings().load(path);
        EXPECT_EQ(console.lines().size(), 1u);
        // loaded now holds the default, so this save mends the file. The next load has nothing to
        // refuse, and the count stays at 1.
        ASSERT_TRUE(loaded.save(path));
        EditorSettings mended;
        mended.load(path);
        expectSame(mended, expected);
        EXPECT_EQ(console.lines().size(), 1u);
        // A save has happened since the first report, so the bad value written here is told again
        // and the count goes from 1 to 2.
        ASSERT_TRUE(damaged.save(path));
        EditorSettings().load(path);
        EXPECT_EQ(console.lines().size(), 2u);
    }
}

TEST(EditorSettings, TheCameraChecksAcceptWhatTheEditorWrites)
{
    // The near clip of 0.5 itself is refused, so 0.5001 lies just inside the range.
    EXPECT_TRUE(EditorSettings::isValidFarClip(0.5001f));
    EXPECT_TRUE(EditorSettings::isValidFarClip(1e30f));
    // The minimum is itself allowed: 0.05 passes, while the 0.049 at the end does not.
    EXPECT_TRUE(EditorSettings::isValidCameraSpeed(EditorSettings::MIN_CAMERA_SPEED));
    EXPECT_TRUE(EditorSettings::isValidCameraPosition(-1e30f, 0, 1e30f));
    // A turned camera's rotation, as shut-down writes it, is never quite of unit length.
    EXPECT_TRUE(EditorSettings::isValidCameraRotation(0.7071f, 0, 0.7071f, 0));
    // A length of 0.01 is short but can still be normalised, unlike the refused 1e-20.
    EXPECT_TRUE(EditorSettings::isValidCameraRotation(0, 0, 0, 0.01f));
    EXPECT_FALSE(EditorSettings::isValidCameraSpeed(0.049f));
}

/*
 * Checks the file layout of ProjectSettings and what load() and save() do when the input or the
 * disk fails. The byte builders compose files by hand, so the layout is compared with literal
 * bytes and not with the code under test. loadError() writes such bytes to a temporary folder and
 * loads them into the caller's object, and expectSame() then tells whether that object changed.
 * Starting from changedSettings() makes an unwanted reset to the defaults visible. Two save tests
 * run in a child process, since they alter limits or user ids.
 */
#include "Engine/Scene/ProjectSettings.h"

#include "Support/TempFolder.h"

#include <boost/archive/archive_exception.hpp>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <string>

namespace
{
std::string u8(unsigned int value)
{
    return std::string(1, static_cast<char>(value));
}

// Lowest byte first, whatever the machine's own order: each turn shifts the next byte down and the
// cast keeps eight bits, so u32(1024) gives 00 04 00 00.
std::string u32(std::uint32_t value)
{
    std::string bytes;
    for (int byte = 0; byte < 4; ++byte)
        bytes.push_back(static_cast<char>(value >> (8 * byte)));
    return bytes;
}

std::string u64(std::uint64_t value)
{
    std::string bytes;
    for (int byte = 0; byte < 8; ++byte)
        bytes.push_back(static_cast<char>(value >> (8 * byte)));
    return bytes;
}

// The length takes eight bytes and no terminator follows, so str("") is eight zero bytes and
// str("Water") takes 13.
std::string str(const std::string& text)
{
    return u64(text.size()) + text;
}

std::string header()
{
    // 30 bytes of signature with its length, 2 of library version (17), 4 for the sizes of int,
    // long, float and double, and a 32-bit 1 that shows the byte order: 40 in all. The version
    // needs the explicit length 2, because a string made from the literal alone would stop before
    // its zero byte.
    return u64(22) + "serialization::archive" + std::string("\x11\x00", 2) + "\x04\x04\x04\x08" + u32(1);
}

// The 121 bytes of a default ProjectSettings, member by member in file order.
std::string defaultFile()
{
    // Line by line the sizes are 40 + 5 + 8 + 12 + 9 + 9 + 8 + 1 + 17 + 12 = 121. The class
    // version is at 41 to 44 and the tag count at 97 to 104.
    return header() +
           u8(0) + u32(7) +                                   // tracking 0, class version 7
           str("") +                                          // startupScene
           u32(1024) + u32(1024) + u32(512) +                 // version 2: the three resolutions
           u32(4) + u32(4) + u8(1) +                          // version 3: cascades, samples, blending
           u32(0) + u32(0) + u8(1) +                          // version 4: the reserved values and flag
           str("") +                                          // version 5: startupSceneGuid
           u8(1) +                                            // version 6: shadowsEnabled
           u8(0) + u32(0) + u64(0) + u32(0) +                 // tags: vector class information, count, item version
           u64(0) + u32(0);                                   // layers: count, item version
}

// Settings that differ from the defaults in every member.
ProjectSettings changedSettings()
{
    ProjectSettings settings;
    settings.startupScene = "Scenes/Main.scene";
    // The resolutions have to be among those load() accepts, or it would replace them with
    // defaults and the round trip would fail. Likewise, unequal numbers of tags and layers let
    // swapped lists show.
    settings.directionalShadowResolution = 2048;
    settings.spotShadowResolution = 256;
    settings.pointShadowResolution = 128;
    settings.cascadesCount = 2;
    settings.samplesCount = 8;
    settings.cascadesBlending = false;
    settings.reservedValue1 = 11;
    settings.reservedValue2 = -12;
    settings.reservedFlag = false;
    settings.startupSceneGuid = "6f1c2d3e-0000-4000-8000-00000000abcd";
    settings.shadowsEnabled = false;
    settings.tags = {"Untagged", "Player", "Enemy"};
    settings.layers = {"Default", "Water"};
    return settings;
}

// EXPECT instead of ASSERT reports all differing members in one run. pathByGuid and refused are
// not compared. A member added to the class needs a line here, or the tests for an unchanged
// object would miss it.
void expectSame(const ProjectSettings& actual, const ProjectSettings& expected)
{
    EXPECT_EQ(actual.startupScene, expected.startupScene);
    EXPECT_EQ(actual.directionalShadowResolution, expected.directionalShadowResolution);
    EXPECT_EQ(actual.spotShadowResolution, expected.spotShadowResolution);
    EXPECT_EQ(actual.pointShadowResolution, expected.pointShadowResolution);
    EXPECT_EQ(actual.cascadesCount, expected.cascadesCount);
    EXPECT_EQ(actual.samplesCount, expected.samplesCount);
    EXPECT_EQ(actual.cascadesBlending, expected.cascadesBlending);
    EXPECT_EQ(actual.reservedValue1, expected.reservedValue1);
    EXPECT_EQ(actual.reservedValue2, expected.reservedValue2);
    EXPECT_EQ(actual.reservedFlag, expected.reservedFlag);
    EXPECT_EQ(actual.startupSceneGuid, expected.startupSceneGuid);
    EXPECT_EQ(actual.shadowsEnabled, expected.shadowsEnabled);
    EXPECT_EQ(actual.tags, expected.tags);
    EXPECT_EQ(actual.layers, expected.layers);
}

// The archive error's text when loading `bytes` into `settings`; "no error" when it loads.
std::string loadError(const TempFolder& folder, const std::string& bytes, ProjectSettings& settings)
{
    const std::string path = folder.writeFile("Settings/Main.settings", bytes);
    try
    {
        // The caller's object is loaded directly, so its state after a failure can be compared. An
        // exception of another type escapes and fails the test.
        settings.load(path);
    }
    catch (const boost::archive::archive_exception& error)
    {
        return error.what();
    }
    return "no error";
}
}

TEST(ProjectSettings, ADefaultObjectHoldsTheDefaultsOfEveryField)
{
    const ProjectSettings settings;
    EXPECT_EQ(settings.startupScene, "");
    EXPECT_EQ(settings.directionalShadowResolution, 1024);
    EXPECT_EQ(settings.spotShadowResolution, 1024);
    EXPECT_EQ(settings.pointShadowResolution, 512);
    EXPECT_EQ(settings.cascadesCount, 4);
    EXPECT_EQ(settings.samplesCount, 4);
    EXPECT_TRUE(settings.cascadesBlending);
    EXPECT_EQ(settings.reservedValue1, 0);
    EXPECT_EQ(settings.reservedValue2, 0);
    EXPECT_TRUE(settings.reservedFlag);
    EXPECT_EQ(settings.startupSceneGuid, "");
    EXPECT_TRUE(settings.shadowsEnabled);
    EXPECT_TRUE(settings.tags.empty());
    EXPECT_TRUE(settings.layers.empty());
    EXPECT_FALSE(settings.pathByGuid);
}

TEST(ProjectSettings, SavingADefaultObjectWritesExactlyTheRecords121Bytes)
{
    TempFolder folder("orvik-settings");
    ProjectSettings().save(folder.filePath("Main.settings"));
    const std::string written = folder.readFile("Main.settings");
    // Comparing bytes catches what a round trip cannot: if save() and load() changed in the same
    // way, they would still agree with each other while existing files became unreadable.
    EXPECT_EQ(written.size(), 121u);
    EXPECT_EQ(written, defaultFile());
}

TEST(ProjectSettings, EveryMemberWithTagsAndLayersSurvivesASaveAndALoad)
{
    TempFolder folder("orvik-settings");
    const std::string path = folder.filePath("Main.settings");
    changedSettings().save(path);

    ProjectSettings loaded;
    loaded.load(path);
    expectSame(loaded, changedSettings());

    // The tag list carries the vector's class information; the layer list, the second vector of strings, not.
    const std::string written = folder.readFile("Main.settings");
    const std::string tags = u8(0) + u32(0) + u64(3) + u32(0) + str("Untagged") + str("Player") + str("Enemy");
    const std::string layers = u64(2) + u32(0) + str("Default") + str("Water");
    // The two lists end the file: 60 bytes of tags (17 + 16 + 14 + 13) and 40 of layers (12 + 15 +
    // 13) are its last 100 bytes.
    EXPECT_EQ(written.substr(written.size() - tags.size() - layers.size()), tags + layers);
}

TEST(ProjectSettings, AVersion1FileYieldsOnlyTheStartupSceneAndTheDefaults)
{
    TempFolder folder("orvik-settings");
    const std::string file = header() + u8(0) + u32(1) + str("Scenes/Old.scene");

    // The object starts with other values, which proves that members the file lacks are set to
    // their defaults and do not keep what they held.
    ProjectSettings withoutDatabase = changedSettings();
    EXPECT_EQ(loadError(folder, file, withoutDatabase), "no error");
    ProjectSettings expected;
    expected.startupScene = "Scenes/Old.scene"; // no asset database yet: the stored path is kept
    expectSame(withoutDatabase, expected);

    // With a GUID lookup (the asset database's seam), a file without GUID keeps its stored path.
    ProjectSettings withDatabase;
    // If load() took the lookup's answer for an empty GUID, the path would become "unexpected",
    // and the check below would fail.
    withDatabase.pathByGuid = [](const std::string& guid) { return guid.empty() ? "unexpected" : "Scenes/X.scene"; };
    EXPECT_EQ(loadError(folder, file, withDatabase), "no error");
    EXPECT_EQ(withDatabase.startupScene, "Scenes/Old.scene");
    EXPECT_TRUE(withDatabase.pathByGuid) << "the lookup stays with the object";
}

TEST(ProjectSettings, AVersion5FileTakesTheStartupScenePathFromItsGuid)
{
    TempFolder folder("orvik-settings");
    // The record ends with startupSceneGuid, the last member of version 5. Its stored path differs
    // from the lookup's answer, so the result shows which one is used.
    const std::string file = header() + u8(0) + u32(5) + str("Scenes/Stale.scene") + u32(2048) + u32(512) +
                             u32(256) + u32(3) + u32(16) + u8(0) + u32(0) + u32(0) + u8(1) + str("guid-1");
    ProjectSettings settings;
    std::string askedFor;
    settings.pathByGuid = [&askedFor](const std::string& guid) {
        askedFor = guid;
        return std::string("Scenes/Current.scene");
    };
    EXPECT_EQ(loadError(folder, file, settings), "no error");
    EXPECT_EQ(askedFor, "guid-1");
    EXPECT_EQ(settings.startupScene, "Scenes/Current.scene");
    EXPECT_EQ(settings.directionalShadowResolution, 2048);
    EXPECT_EQ(settings.samplesCount, 16);
    EXPECT_FALSE(settings.cascadesBlending);
    EXPECT_TRUE(settings.shadowsEnabled) << "added in version 6: the default";
    EXPECT_TRUE(settings.tags.empty());
}

TEST(ProjectSettings, AStartupSceneWhoseGuidIsUnknownKeepsItsStoredPath)
{
    TempFolder folder("orvik-settings");
    const std::string file = header() + u8(0) + u32(5) + str("Scenes/Stored.scene") + u32(2048) + u32(512) +
                             u32(256) + u32(3) + u32(16) + u8(0) + u32(0) + u32(0) + u8(1) + str("guid-gone");
    ProjectSettings settings;
    // An empty answer means that the GUID is unknown. Both the stored path and the GUID must then
    // survive, so that saving again does not lose the link.
    settings.pathByGuid = [](const std::string&) { return std::string(); };
    EXPECT_EQ(loadError(folder, file, settings), "no error");
    EXPECT_EQ(settings.startupScene, "Scenes/Stored.scene");
    EXPECT_EQ(settings.startupSceneGuid, "guid-gone");
}

TEST(ProjectSettings, ATruncatedFileIsAnInputStreamErrorAndChangesNothing)
{
    TempFolder folder("orvik-settings");
    const std::string whole = defaultFile();
    // The cuts fall before the first byte, inside the signature, right after the class version,
    // inside the tag count and before the last byte. At 100, everything up to shadowsEnabled can
    // already be read, so a load straight into the object would leave it half changed.
    for (std::size_t size : {std::size_t(0), std::size_t(20), std::size_t(45), std::size_t(100), whole.size() - 1})
    {
        ProjectSettings settings = changedSettings();
        EXPECT_EQ(loadError(folder, whole.substr(0, size), settings), "input stream error") << "cut at " << size;
        expectSame(settings, changedSettings());
    }
}

TEST(ProjectSettings, AFileOfVersion8IsAClassVersionErrorAndChangesNothing)
{
    TempFolder folder("orvik-settings");
    std::string file = defaultFile();
    // The low byte of the class version, after 40 header bytes and the tracking byte: 7 becomes 8.
    file[41] = 8;
    ProjectSettings settings = changedSettings();
    EXPECT_EQ(loadError(folder, file, settings), "class version ProjectSettings");
    expectSame(settings, changedSettings());
}

TEST(ProjectSettings, AFileWithABadSignatureIsRefusedAndChangesNothing)
{
    TempFolder folder("orvik-settings");
    std::string file = defaultFile();
    // The replacement also has 13 characters, so the length in front stays right and only the text
    // is wrong.
    file.replace(8, 13, "serialisation");
    ProjectSettings settings = changedSettings();
    EXPECT_EQ(loadError(folder, file, settings), "invalid signature");
    expectSame(settings, changedSettings());
}

TEST(ProjectSettings, AMissingFileLeavesTheObjectUnchanged)
{
    TempFolder folder("orvik-settings");
    ProjectSettings settings = changedSettings();
    // A missing file is no error here: load() returns without an exception, whereas
    // readRecordFile() raises an input stream error for one.
    settings.load(folder.filePath("Settings/Main.settings"));
    expectSame(settings, changedSettings());
}

TEST(ProjectSettings, ASaveIntoAMissingFolderFailsAndCreatesNothing)
{
    TempFolder folder("orvik-settings");
    try
    {
        changedSettings().save(folder.filePath("Settings/Main.settings"));
        FAIL() << "no error";
    }
    catch (const boost::archive::archive_exception& error)
    {
        EXPECT_EQ(error.code, boost::archive::archive_exception::output_stream_error) << error.what();
    }
    struct stat status;
    EXPECT_NE(stat(folder.filePath("Settings").c_str(), &status), 0);
}

TEST(ProjectSettings, ASaveThatCannotBeWrittenWhollyKeepsThePreviousFile)
{
    TempFolder folder("orvik-settings");
    const std::string path = folder.filePath("Main.settings");
    // This file has 121 bytes. The one the child tries to put in its place needs 245, so the limit
    // of 100 stops the write part way.
    ProjectSettings().save(path);

    // A file-size limit (honoured by root too) makes the write stop short, as a full disk does.
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 100;
            setrlimit(RLIMIT_FSIZE, &limit);
            int code = 1;
            try
            {
                // SIGXFSZ would end the process by default; ignored, it lets the write fail with
                // an error that save() can report. Limit and signal setting stay in the child, so
                // the checks after it run without them.
                changedSettings().save(path);
            }
            catch (const boost::archive::archive_exception& error)
            {
                // Exit code 0 stands for the expected error, 1 for a save that raised nothing, 2
                // for another archive error.
                code = error.code == boost::archive::archive_exception::output_stream_error ? 0 : 2;
            }
            std::_Exit(code);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(folder.readFile("Main.settings"), defaultFile());
    ProjectSettings loaded;
    loaded.load(path);
    expectSame(loaded, ProjectSettings());
}

TEST(ProjectSettings, ASaveIntoAReadOnlyFolderKeepsThePreviousFile)
{
    TempFolder folder("orvik-settings");
    const std::string path = folder.writeFile("Settings/Main.settings", defaultFile());
    // The child's unprivileged user must be able to pass through the outer folder, or the save
    // would fail for the wrong reason. Mode 0555 on the inner one then forbids new entries, and so
    // temporary files and renames.
    chmod(folder.path().c_str(), 0755);
    chmod(folder.filePath("Settings").c_str(), 0555);

    // Root writes into read-only folders, so the child gives up root first.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                std::_Exit(3);
            int code = 1;
            try
            {
                // The group was given up before the user, because setgid() is refused once root is
                // gone. Exit code 3 marks a child that could not drop its rights, apart from the
                // save's own results.
                changedSettings().save(path);
            }
            catch (const boost::archive::archive_exception& error)
            {
                code = error.code == boost::archive::archive_exception::output_stream_error ? 0 : 2;
            }
            std::_Exit(code);
        },
        ::testing::ExitedWithCode(0), "");
    chmod(folder.filePath("Settings").c_str(), 0755);
    EXPECT_EQ(folder.readFile("Settings/Main.settings"), defaultFile());
}

TEST(ProjectSettings, AShadowResolutionTheWindowDoesNotOfferTakesItsDefaultAndTheRestOfTheFileStands)
{
    // Pointers to members let one loop treat the three resolutions alike, with one index for
    // fields, names and defaults. Index 1 with 4096 stores a spot resolution of 4096 and expects
    // 1024.
    int ProjectSettings::*const fields[] = {&ProjectSettings::directionalShadowResolution,
                                            &ProjectSettings::spotShadowResolution,
                                            &ProjectSettings::pointShadowResolution};
    const char* const names[] = {"directional", "spot", "point"};
    const int defaults[] = {1024, 1024, 512};
    for (int field = 0; field < 3; ++field)
        for (int stored : {65536, 2147483647, 4096, 100, 0, -512, int(0x80000000)})
        {
            SCOPED_TRACE(std::string(names[field]) + " " + std::to_string(stored));
            TempFolder folder("orvik-settings");
            const std::string path = folder.filePath("Main.settings");
            ProjectSettings written = changedSettings();
            written.*fields[field] = stored;
            written.save(path);

            ProjectSettings loaded;
            loaded.load(path);
            ProjectSettings expected = changedSettings();
            // A refused value costs only its own member. It becomes the default and not the
            // nearest offered value: a point resolution of 4096 turns into 512, not 2048.
            expected.*fields[field] = defaults[field];
            expectSame(loaded, expected);
            EXPECT_EQ(loaded.refused, std::vector<std::string>{"The project settings \"" + path + "\" hold a " +
                                                               names[field] + " shadow resolution of " +
                                                               std::to_string(stored) +
                                                               ", which is not one of 128, 256, 512, 1024 or 2048; "
                                                               "it takes " + std::to_string(defaults[field])});
        }
    // What the window offers is read as it is, and a load without refusals forgets the earlier ones.
    TempFolder folder("orvik-settings");
    const std::string path = folder.filePath("Main.settings");
    ProjectSettings loaded;
    // This entry must be gone after the first load, so load() has to start its list anew instead
    // of appending.
    loaded.refused = {"an earlier refusal"};
    for (int offered : {128, 256, 512, 1024, 2048})
    {
        ProjectSettings written;
        written.directionalShadowResolution = written.spotShadowResolution = written.pointShadowResolution = offered;
        written.save(path);
        loaded.load(path);
        EXPECT_EQ(offered, loaded.directionalShadowResolution);
        EXPECT_EQ(offered, loaded.spotShadowResolution);
        EXPECT_EQ(offered, loaded.pointShadowResolution);
        EXPECT_TRUE(loaded.refused.empty()) << offered;
    }
}

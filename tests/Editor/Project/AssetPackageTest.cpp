/*
 * Tests the export of asset files into a package, which is a zip whose first entry is a resource
 * map, and the import of such a package into another project. The helpers write and read archives
 * directly through libzip, so a test can check what an export wrote, or hand the import an archive
 * that an export would not produce. The fixture points the global project paths and the static
 * ResourceMap at a project in a temporary folder, so use() has to run before a test relies on
 * either. Outcomes are judged by returned values, files on disk, console lines and recorded
 * progress statuses. Some tests work in a child process, which can give up root or be killed while
 * the parent inspects the disk.
 */
#include "Editor/Project/AssetPackage.h"
#include "Editor/Project/ProjectSelector.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Scene/RecordArchive.h"
#include "Engine/Scene/SScene.h"
#include "Engine/Services/Engine.h"

#include "Support/TempFolder.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <thread>

namespace
{
namespace fs = std::filesystem;

struct ZipEntry
{
    std::string name;
    std::string bytes;
    bool utf8Flag = false; // general purpose bit 11 in the central directory
};

// Gives an empty string for a file that cannot be opened, so a comparison of contents does not by
// itself tell an absent file from an empty one. Binary mode keeps the bytes unchanged.
std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the bytes
// are in the file before the caller goes on.
void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The archive's entries in order, with their bytes and UTF-8 flags, read with libzip and from the raw directory.
std::vector<ZipEntry> zipEntries(const std::string& path)
{
    std::vector<ZipEntry> entries;
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    // An archive that libzip cannot open yields an empty list, not a failure. Callers therefore
    // assert the number of entries before they index into the result.
    if (!archive)
        return entries;
    for (zip_int64_t index = 0; index < zip_get_num_entries(archive, 0); ++index)
    {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(index), 0, &stat);
        std::string bytes(size_t(stat.size), '\0');
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(index), 0);
        zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        // stat.name points into memory owned by the archive. Copying it into the entry's
        // std::string here keeps it valid after zip_close.
        entries.push_back({stat.name, bytes});
    }
    zip_close(archive);
    const std::string raw = readBytes(path);
    size_t at = 0, index = 0;
    // Walks the central directory headers, which begin with these four bytes and stand in the same
    // order as libzip's indexes, so the n-th header belongs to entries[n]. The check against
    // entries.size() keeps a surplus match from writing past the end.
    while ((at = raw.find(std::string("PK\x01\x02", 4), at)) != std::string::npos && index < entries.size())
    {
        // The general purpose flags are two little-endian bytes at offset 8 of the header. Bit 11
        // therefore lies in the second byte, at offset 9, as its bit 3: 11 - 8 = 3, and 1 << 3 is
        // 0x08.
        entries[index++].utf8Flag = (static_cast<unsigned char>(raw[at + 9]) & 0x08) != 0;
        at += 4;
    }
    return entries;
}

// Writes a zip with libzip: each entry's name as given (libzip takes hostile names as they are).
void writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries,
              const std::vector<std::string>& symbolicLinks = {})
{
    int error = 0;
    // ZIP_TRUNCATE drops what an existing archive at this path holds, so a test can call this
    // again for the same package without entries piling up.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // A fatal assertion in a helper returns from the helper only. The calling test runs on and
    // fails later on an archive that was not written.
    ASSERT_NE(nullptr, archive);
    for (const auto& entry : entries)
    {
        // The last argument, 0, leaves the buffer with the caller. libzip reads it only while
        // closing the archive, so the strings in entries have to stay alive and unchanged until
        // zip_close below.
        zip_source_t* source = zip_source_buffer(archive, entry.second.data(), entry.second.size(), 0);
        const zip_int64_t index = zip_file_add(archive, entry.first.c_str(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << entry.first;
        // A zip has no separate entry kind for a symbolic link. The Unix mode goes into the upper
        // 16 bits of the external attributes, hence the shift, and S_IFLNK in that mode is what
        // makes the entry a link; its data is then the link's target.
        if (std::find(symbolicLinks.begin(), symbolicLinks.end(), entry.first) != symbolicLinks.end())
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(S_IFLNK | 0777) << 16);
    }
    // The file is written here, not in zip_file_add, so errors in reading a source or writing the
    // archive show up in this result.
    ASSERT_EQ(0, zip_close(archive));
}

// Serializes a map made of the given entries. Tests use it both as the expected first entry of an
// exported package and as the map of a package built by hand, so the order of the entries matters
// in a byte comparison.
std::string mapBytes(const std::vector<ResourceID>& entries)
{
    ResourceMapTemp map;
    map.entries = entries;
    return RecordArchive::capture(map);
}

// Lists paths relative to the folder, sorted because directory order is not defined. A link to a
// folder is listed under its own name and not entered, since the iterator does not follow links by
// default. Real folders are left out, and a folder that does not exist gives an empty list through
// the error code.
std::vector<std::string> filesBelow(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator(); ++it)
        if (!it->is_directory() || it->is_symlink())
            files.push_back(it->path().lexically_relative(folder).string());
    std::sort(files.begin(), files.end());
    return files;
}

const std::string GUID_WALL = "0b7cfa3e-5bd4-4c41-9d55-5d1f2c7d1a01";
const std::string GUID_LEVEL = "7f3e9a10-2c44-4b1e-8a0d-2f6b8c9d4e02";

// Two projects side by side; `use` makes one the open project (the editor's and the engine's folders).
class AssetPackageTest : public ::testing::Test
{
protected:
    // The fixture's members are built before SetUp runs, so the window objects exist when the
    // console is cleared. The map is static and would otherwise carry entries from one test into
    // the next.
    void SetUp() override
    {
        consoleWindow->clear();
        ResourceMap::entries().clear();
    }
    void TearDown() override { ResourceMap::entries().clear(); }

    // Each step builds on the one before: assetsPath and libraryPath are put together from
    // projectPath, and the map is loaded once the folders exist. Clearing the entries first keeps
    // the GUIDs of the project that was open before out of the new one. With "B", assetsPath ends
    // in "B/Assets/".
    void use(const std::string& project)
    {
        setProjectPath(folder.path() + project + "/");
        assetsPath = projectPath + "Assets/";
        libraryPath = projectPath + "Library/";
        engine.assetsPath = assetsPath;
        engine.libraryPath = libraryPath;
        fs::create_directories(assetsPath);
        fs::create_directories(libraryPath);
        ResourceMap::entries().clear();
        ResourceMap::load();
    }

    // Picks the texts of one message type in the order they were logged, so tests can compare
    // whole lists and notice a surplus line as well as an absent one.
    std::vector<std::string> console(ConsoleWindow::LogMessageType type) const
    {
        std::vector<std::string> lines;
        for (const ConsoleMessage& message : consoleWindow->messages)
            if (message.type == type)
                lines.push_back(message.text);
        return lines;
    }
    // Joins all messages with their numeric type, to be streamed into failed assertions: an export
    // or import gives its reason on the console, not in its return value.
    std::string consoleText() const
    {
        std::string text;
        for (const ConsoleMessage& message : consoleWindow->messages)
            text += std::to_string(message.type) + " " + message.text + "\n";
        return text;
    }

    std::vector<std::string> statuses;
    // std::to_string prints six decimals, so a fraction of one fifth is recorded as "@0.200000"
    // and small float errors do not reach the expected strings. The list keeps growing over
    // several calls within one test.
    AssetPackage::Progress progress = [this](const std::string& status, float fraction) {
        statuses.push_back(status + " @" + std::to_string(fraction));
    };
    // Declared before window, so it is destroyed after it: the folder outlives the window objects.
    TempFolder folder{"orvik-package"};
    MainWindow window; // the window objects; the editor is not started
};
}

TEST_F(AssetPackageTest, exportWritesTheMapFirstThenEveryFileWithUtf8NamesAndReportsFiveSteps)
{
    use("A");
    folder.writeFile("A/Assets/Textures/Wall.png", "wall");
    folder.writeFile("A/Assets/Textures/Wände.png", "umlaut");
    folder.writeFile("A/Assets/Docs/LICENSE", "licence");
    folder.writeFile("A/Assets/Models.v2/crate.fbx", "crate");
    folder.writeFile("A/Assets/Scenes/Level.scene", "level");
    // Only two of the five files have a GUID. The other three have to appear in the exported map
    // with an empty one instead of being dropped from it.
    ResourceMap::entries() = {{"Textures/Wall.png", GUID_WALL}, {"Scenes/Level.scene", GUID_LEVEL}};
    const std::vector<std::string> files = {"Textures/Wall.png", "Textures/Wände.png", "Docs/LICENSE",
                                            "Models.v2/crate.fbx", "Scenes/Level.scene"};

    ASSERT_TRUE(AssetPackage::exportFiles(folder.path() + "Pack.package", files, progress)) << consoleText();

    const std::vector<ZipEntry> entries = zipEntries(folder.path() + "Pack.package");
    // Five files and the map.
    ASSERT_EQ(6u, entries.size());
    EXPECT_EQ("AssetPackage_ResourceMap.bin", entries[0].name);
    EXPECT_EQ(mapBytes({{"Textures/Wall.png", GUID_WALL},
                        {"Textures/Wände.png", ""},
                        {"Docs/LICENSE", ""},
                        {"Models.v2/crate.fbx", ""},
                        {"Scenes/Level.scene", GUID_LEVEL}}),
              entries[0].bytes);
    // The map takes index 0, so file n of the selection is entry n + 1. This also fixes that the
    // archive keeps the order of the selection.
    for (size_t index = 0; index < files.size(); ++index)
    {
        EXPECT_EQ(files[index], entries[index + 1].name);
        EXPECT_EQ(folder.readFile("A/Assets/" + files[index]), entries[index + 1].bytes);
    }
    // The flag marks the names that are not plain ASCII, as zip readers expect.
    EXPECT_TRUE(entries[2].utf8Flag);
    // The doubled percent sign is part of the text that the callback receives. A line is reported
    // before its file is done, so five files count from 0/5 up to 4/5 and no line says 100%.
    EXPECT_EQ(std::vector<std::string>({"Packing assets... @0.000000", "Compressing files... 0%% (0/5) @0.000000",
                                        "Compressing files... 20%% (1/5) @0.200000",
                                        "Compressing files... 40%% (2/5) @0.400000",
                                        "Compressing files... 60%% (3/5) @0.600000",
                                        "Compressing files... 80%% (4/5) @0.800000"}),
              statuses);
    EXPECT_EQ(std::vector<std::string>({"Assets successfully exported!"}), console(ConsoleWindow::Success));
    // The archive is built under the package's name with "_tmp" added, and nothing by that name
    // may be left once the export has succeeded.
    EXPECT_FALSE(fs::exists(folder.path() + "Pack.package_tmp"));
}

TEST_F(AssetPackageTest, exportRefusesOtherFormatsAndAnEmptySelectionWithoutWritingAnything)
{
    use("A");
    folder.writeFile("A/Assets/a.png", "a");
    // An empty error doubles as the mark of success, so the same checks below serve both outcomes.
    struct Case
    {
        std::string file;
        std::vector<std::string> files;
        std::string error; // empty: exported
    };
    // The file ending decides: a name without one is reported as "(.)", and upper case is
    // accepted, so "Pack.PACKAGE" is the one case that is exported.
    const Case cases[] = {
        {"Pack.zip", {"a.png"}, "Error exporting package. Can not write to file of unsupported package format (.zip)"},
        {"Pack", {"a.png"}, "Error exporting package. Can not write to file of unsupported package format (.)"},
        {"Empty.package", {}, "Error exporting package. No files specified"},
        {"Pack.PACKAGE", {"a.png"}, ""},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.file);
        // Messages pile up over the cases, and the comparisons below expect exactly one line from
        // the current case.
        consoleWindow->clear();
        const bool exported = AssetPackage::exportFiles(folder.path() + test.file, test.files, progress);
        EXPECT_EQ(test.error.empty(), exported);
        EXPECT_EQ(test.error.empty(), fs::exists(folder.path() + test.file));
        EXPECT_FALSE(fs::exists(folder.path() + test.file + "_tmp"));
        if (!test.error.empty())
            EXPECT_EQ(std::vector<std::string>({test.error}), console(ConsoleWindow::Error));
        else
            EXPECT_EQ(std::vector<std::string>({"Assets successfully exported!"}), console(ConsoleWindow::Success));
    }
}

TEST_F(AssetPackageTest, aLeftoverTemporaryArchiveIsRemovedAndAFailedExportKeepsTheOldPackage)
{
    use("A");
    folder.writeFile("A/Assets/a.png", "a");
    folder.writeFile("A/Assets/b.png", "b");
    const std::string package = folder.path() + "Pack.package";
    // What an export killed half way left behind.
    writeZip(package + "_tmp", {{"old.png", "old"}});
    ASSERT_TRUE(AssetPackage::exportFiles(package, {"a.png"}, progress));
    // Two entries are the map and a.png. Had the export opened the leftover archive and added to
    // it, old.png would be there as a third.
    ASSERT_EQ(2u, zipEntries(package).size());
    EXPECT_EQ("a.png", zipEntries(package)[1].name);
    const std::string before = readBytes(package);

    // A file that is gone by the time the archive is closed fails the whole export.
    consoleWindow->clear();
    // b.png exists, so this shows that one file that cannot be read fails the export as a whole
    // instead of giving a package without it.
    EXPECT_FALSE(AssetPackage::exportFiles(package, {"b.png", "gone.png"}, progress));
    EXPECT_EQ(before, readBytes(package));
    EXPECT_FALSE(fs::exists(package + "_tmp"));
    EXPECT_TRUE(console(ConsoleWindow::Success).empty());
    ASSERT_EQ(1u, console(ConsoleWindow::Error).size());
    // find() giving 0 means that the message starts with this prefix; the rest is the reason and
    // is left open here.
    EXPECT_EQ(0u, console(ConsoleWindow::Error)[0].find("Error exporting package. ")) << consoleText();
}

// EXPECT_EXIT runs its block in a child process, so the dropped rights and the console lines do
// not reach the parent, which checks only the disk afterwards. The child exits with 0 when the
// export failed and said so, 1 when it did not, and 3 when root could not be given up. The group
// is changed before the user, because after setuid the process would no longer have the right to
// change it.
TEST_F(AssetPackageTest, anOutputFolderWithoutWriteAccessKeepsTheOldPackage)
{
    use("A");
    folder.writeFile("A/Assets/a.png", "a");
    const std::string package = folder.writeFile("Out/Pack.package", "previous");
    // The child may run as another user, who needs read and search access to the folders above the
    // assets, or the export would fail for a reason this test is not about.
    chmod(folder.path().c_str(), 0755);
    chmod((folder.path() + "A").c_str(), 0755);
    // Without write permission on the folder no file can be created, renamed or deleted in it, so
    // the temporary archive cannot even be started.
    chmod(folder.filePath("Out").c_str(), 0555);
    // Root writes into read-only folders, so the child gives up root first.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                std::_Exit(3);
            const bool exported = AssetPackage::exportFiles(package, {"a.png"}, {});
            const bool said = !consoleWindow->messages.empty() &&
                              consoleWindow->messages.back().type == ConsoleWindow::Error &&
                              consoleWindow->messages.back().text.find("Error exporting package. ") == 0;
            std::_Exit(!exported && said ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Gives the write permission back, without which a user other than root could not delete the
    // package when the temporary folder is cleared.
    chmod(folder.filePath("Out").c_str(), 0755);
    EXPECT_EQ("previous", folder.readFile("Out/Pack.package"));
    EXPECT_FALSE(fs::exists(package + "_tmp"));
}

TEST_F(AssetPackageTest, exportLeavesOutALinkThatLeadsOutOfTheProject)
{
    use("A");
    folder.writeFile("A/Assets/a.png", "a");
    folder.writeFile("Secret/key.png", "secret");
    folder.writeFile("A/Shared/inside.png", "inside");
    fs::create_symlink(folder.path() + "Secret/key.png", assetsPath + "key.png");
    // A linked folder: the path "Linked/key.png" ends in an ordinary file, so the link is found
    // only by looking at the whole path and not just at its last component.
    fs::create_symlink(folder.path() + "Secret", assetsPath + "Linked");
    // A link that stays in the project is followed.
    fs::create_symlink(folder.path() + "A/Shared/inside.png", assetsPath + "inside.png");
    // Files that are left out give a warning each and do not fail the export.
    ASSERT_TRUE(AssetPackage::exportFiles(folder.path() + "Pack.package",
                                          {"a.png", "key.png", "Linked/key.png", "inside.png"}, progress));
    const std::vector<ZipEntry> entries = zipEntries(folder.path() + "Pack.package");
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ("a.png", entries[1].name);
    EXPECT_EQ("inside.png", entries[2].name);
    // The package holds the contents of the link's target, not a link.
    EXPECT_EQ("inside", entries[2].bytes);
    // The files left out are absent from the map too, so it names exactly the files that the
    // package brings.
    EXPECT_EQ(mapBytes({{"a.png", ""}, {"inside.png", ""}}), entries[0].bytes);
    EXPECT_EQ(std::vector<std::string>(
                  {"Exporting package: \"key.png\" leads out of the project through a symbolic link; it is left out",
                   "Exporting package: \"Linked/key.png\" leads out of the project through a symbolic link; it is "
                   "left out"}),
              console(ConsoleWindow::Warning));
}

TEST_F(AssetPackageTest, importIntoAnotherProjectKeepsTheGuidsOfTheFilesItWrites)
{
    use("A");
    folder.writeFile("A/Assets/Textures/Wall.png", "wall");
    folder.writeFile("A/Assets/Docs/LICENSE", "licence");
    folder.writeFile("A/Assets/Materials/Sky.material", "material Sky {}");
    // A third GUID, used to show that a reference from one asset to another still resolves after
    // the move to a new project.
    const std::string skyGuid = "3c2b1a09-8d7e-4f6a-9b5c-4d3e2f1a0b03";
    // The scene names its sky by GUID and by a path that is stale by now; the loader asks the map first.
    SScene scene;
    scene.skyboxMaterial = "Old/Sky.material";
    scene.skyboxMaterialGuid = skyGuid;
    fs::create_directories(assetsPath + "Scenes");
    writeRecordFile(assetsPath + "Scenes/Level.scene", scene);
    ResourceMap::entries() = {
        {"Textures/Wall.png", GUID_WALL}, {"Scenes/Level.scene", GUID_LEVEL}, {"Materials/Sky.material", skyGuid}};
    const std::string package = folder.path() + "Pack.package";
    ASSERT_TRUE(AssetPackage::exportFiles(
        package, {"Textures/Wall.png", "Scenes/Level.scene", "Docs/LICENSE", "Materials/Sky.material"}, {}));

    // Switching projects empties the map and loads B's own, so the GUIDs found further down can
    // only have come through the package.
    use("B");
    const AssetPackage::Listing listing = AssetPackage::list(package);
    ASSERT_TRUE(listing.opened);
    // Four, not five: the map entry is not offered as a file to import. The rest keep their order
    // in the archive, which is why Docs/LICENSE is at index 2.
    ASSERT_EQ(4u, listing.entries.size());
    EXPECT_EQ("Docs/LICENSE", listing.entries[2].path);
    EXPECT_TRUE(listing.refused.empty());
    statuses.clear();
    // Starts with a value that is neither a count of failures (0 or more) nor the -1 for a package
    // that cannot be opened, so the check for 0 shows that the import did set it.
    int failures = -2;
    const std::vector<std::string> files = {"Textures/Wall.png", "Scenes/Level.scene", "Docs/LICENSE",
                                            "Materials/Sky.material"};
    const std::set<std::string> written = AssetPackage::importFiles(package, files, progress, &failures);
    EXPECT_EQ(0, failures) << consoleText();
    EXPECT_EQ(std::set<std::string>(files.begin(), files.end()), written);
    EXPECT_EQ("wall", folder.readFile("B/Assets/Textures/Wall.png"));
    EXPECT_EQ("licence", folder.readFile("B/Assets/Docs/LICENSE"));
    EXPECT_EQ(std::vector<std::string>({"Extracting assets... @0.000000", "Decompressing files... 0%% (0/4) @0.000000",
                                        "Decompressing files... 25%% (1/4) @0.250000",
                                        "Decompressing files... 50%% (2/4) @0.500000",
                                        "Decompressing files... 75%% (3/4) @0.750000"}),
              statuses);
    // Merged and saved: a fresh load of B's database finds them.
    ResourceMap::entries().clear();
    ResourceMap::load();
    EXPECT_EQ(GUID_WALL, ResourceMap::getGuidByPath("Textures/Wall.png"));
    EXPECT_EQ("Scenes/Level.scene", ResourceMap::getPathByGuid(GUID_LEVEL));
    // Four files were imported but three entries exist: LICENSE had an empty GUID in the package's
    // map, and no entry is added for it.
    EXPECT_EQ(3u, ResourceMap::entries().size());
    SScene imported;
    readRecordFile(assetsPath + "Scenes/Level.scene", imported);
    // The scene's own path still says "Old/Sky.material". Its GUID leads to the right file because
    // the import kept the GUID under which the material was exported.
    EXPECT_EQ("Materials/Sky.material", ResourceMap::getPathByGuid(imported.skyboxMaterialGuid));
}

TEST_F(AssetPackageTest, onlyTheGuidsOfWrittenFilesAreMergedAndAGuidInUseIsNotTaken)
{
    use("B");
    folder.writeFile("B/Assets/Here.png", "mine");
    const std::string takenGuid = "11111111-2222-4333-8444-555555555555";
    // Mine.png owns the GUID before the import, and saving puts it into B's database as well as in
    // memory.
    ResourceMap::entries() = {{"Mine.png", takenGuid}};
    ResourceMap::save();
    const std::string package = folder.path() + "Pack.package";
    // Four map entries for four outcomes: Here.png already exists in B, Claimed.png has no entry
    // in the archive, New.png carries a GUID that Mine.png owns, and Fresh.png alone has its GUID
    // taken over.
    writeZip(package, {{"AssetPackage_ResourceMap.bin",
                        mapBytes({{"Here.png", "aaaaaaaa-0000-4000-8000-000000000001"},
                                  {"Claimed.png", "aaaaaaaa-0000-4000-8000-000000000002"},
                                  {"New.png", takenGuid},
                                  {"Fresh.png", "aaaaaaaa-0000-4000-8000-000000000003"}})},
                       {"Here.png", "theirs"},
                       {"New.png", "new"},
                       {"Fresh.png", "fresh"}});
    const std::set<std::string> written =
        AssetPackage::importFiles(package, {"Here.png", "New.png", "Fresh.png"}, progress);
    // New.png counts as written although its GUID was turned down: a GUID conflict costs the file
    // its identity, not its contents.
    EXPECT_EQ(std::set<std::string>({"New.png", "Fresh.png"}), written);
    EXPECT_EQ("mine", folder.readFile("B/Assets/Here.png"));
    EXPECT_EQ("", ResourceMap::getGuidByPath("Here.png"));    // an existing file: never claimed
    EXPECT_EQ("", ResourceMap::getGuidByPath("Claimed.png")); // not brought by the package
    EXPECT_EQ("Mine.png", ResourceMap::getPathByGuid(takenGuid));
    EXPECT_EQ("", ResourceMap::getGuidByPath("New.png")); // gets a new one at the rescan
    EXPECT_EQ("aaaaaaaa-0000-4000-8000-000000000003", ResourceMap::getGuidByPath("Fresh.png"));
    // The existing file is neither counted nor written.
    EXPECT_EQ("Decompressing files... 0%% (0/2) @0.000000", statuses[1]);
    // The opening line and one for each of the three selected files, the existing one included,
    // although the total in the text counts only the two to be written.
    EXPECT_EQ(4u, statuses.size());
}

TEST_F(AssetPackageTest, whenEveryTickedFileExistsTheLineShowsAHundredPercent)
{
    use("B");
    folder.writeFile("B/Assets/a.png", "a");
    const std::string package = folder.path() + "Pack.package";
    writeZip(package, {{"AssetPackage_ResourceMap.bin", mapBytes({})}, {"a.png", "other"}});
    EXPECT_TRUE(AssetPackage::importFiles(package, {"a.png"}, progress).empty());
    // With nothing left to write the total is 0, and the share is given as 1 instead of being
    // divided by that total.
    EXPECT_EQ(std::vector<std::string>({"Extracting assets... @0.000000", "Decompressing files... 100%% (0/0) @1.000000"}),
              statuses);
    EXPECT_EQ("a", folder.readFile("B/Assets/a.png"));
}

TEST_F(AssetPackageTest, hostileEntriesAreRefusedByNameAndTheRestIsImported)
{
    use("B");
    folder.writeFile("Outside/.keep", "");
    // A link inside the assets folder that leads out of the project. An entry called
    // "Out/through.txt" would land in Outside if the import followed it.
    fs::create_symlink(folder.path() + "Outside", assetsPath + "Out");
    const std::string package = folder.path() + "Hostile.package";
    // Names the file system refuses as too long: a folder of 300 bytes, a name over 4,096 bytes, and a name that
    // is only too long below this assets folder.
    const std::string longFolder(300, 'L');
    std::string longName, longInAssets;
    // Twenty components of 250 bytes and a slash make 5,020 bytes, and "x.txt" brings it to 5,025.
    // Each component is within 255, so only the total length is at fault.
    for (int index = 0; index < 20; ++index)
        longName += std::string(250, 'n') + "/";
    longName += "x.txt";
    // Stops at 16 components of 250 bytes, slash included, which is 4,000 bytes. The last line
    // adds 90 more and ".txt" for 4,094: within the 4,095 allowed for a name, but beyond it once
    // the assets folder is put in front.
    while (longInAssets.size() + 250 < 4095 - 5)
        longInAssets += std::string(249, 'p') + "/";
    longInAssets += std::string(4095 - 5 - longInAssets.size(), 'q') + ".txt";
    ASSERT_LT(longInAssets.size(), 4096u);
    writeZip(package, {{"AssetPackage_ResourceMap.bin", mapBytes({})},
                       {longFolder + "/deep.txt", "x"},
                       {longName, "x"},
                       {longInAssets, "x"},
                       {"/abs.txt", "x"},
                       {"../up.txt", "x"},
                       {"Sub/../../up2.txt", "x"},
                       {"Sub//empty.txt", "x"},
                       {"Sub\\back.txt", "x"},
                       {"C:/drive.txt", "x"},
                       {"Link.txt", "../../Outside/target"},
                       {"NulXname.txt", "x"},
                       {"Out/through.txt", "x"},
                       {"Good/ok.txt", "fine"}},
             {"Link.txt"});
    // A NUL inside a name: libzip would show it as a blank.
    std::string bytes = readBytes(package);
    // The archive was written with an ordinary character in that place, since names are passed to
    // libzip as C strings and would end at a NUL. The name stands in the local header and again in
    // the central directory, so each occurrence is changed. The length stays the same, which keeps
    // the offsets in the archive valid.
    for (size_t at = 0; (at = bytes.find("NulXname.txt", at)) != std::string::npos; ++at)
        bytes[at + 3] = '\0';
    writeBytes(package, bytes);

    const AssetPackage::Listing listing = AssetPackage::list(package);
    ASSERT_TRUE(listing.opened);
    ASSERT_EQ(2u, listing.entries.size());
    EXPECT_EQ("Out/through.txt", listing.entries[0].path); // the name is sound; the disk decides at the import
    EXPECT_EQ("Good/ok.txt", listing.entries[1].path);
    std::vector<std::string> refused = {
        "\"/abs.txt\": its name is an absolute path",
        "\"../up.txt\": its name has a \"..\" component",
        "\"Sub/../../up2.txt\": its name has a \"..\" component",
        "\"Sub//empty.txt\": its name has an empty component",
        "\"Sub\\back.txt\": its name holds a backslash",
        "\"C:/drive.txt\": its name starts with a drive letter",
        "\"Link.txt\": it is a symbolic link",
        "\"Nul name.txt\": its name holds a NUL character",
    };
    // Refusals come in archive order and the three long names were added first, so they go to the
    // front. With the eight above, that makes 11.
    refused.insert(refused.begin(),
                   {"\"" + longFolder + "/deep.txt\": its name has a component longer than 255 bytes",
                    "\"" + longName + "\": its name is longer than 4095 bytes",
                    "\"" + longInAssets + "\": its path in the assets folder is longer than 4095 bytes"});
    EXPECT_EQ(refused, listing.refused);

    // Even when asked for by name, a refused entry is not written.
    int failures = 0;
    const std::set<std::string> written =
        AssetPackage::importFiles(package, {"Out/through.txt", "Good/ok.txt", "Link.txt", "../up.txt",
                                            longFolder + "/deep.txt"},
                                  progress, &failures);
    EXPECT_EQ(std::set<std::string>({"Good/ok.txt"}), written);
    // The 11 refused entries are reported whether or not they were asked for. Out/through.txt then
    // fails at the link, and the three refused names in the selection are reported once more as
    // absent: 11 + 1 + 3 = 15.
    EXPECT_EQ(15, failures);
    std::vector<std::string> errors = console(ConsoleWindow::Error);
    ASSERT_EQ(15u, errors.size()) << consoleText();
    for (size_t index = 0; index < refused.size(); ++index)
        EXPECT_EQ("Error extracting package: the entry " + refused[index], errors[index]);
    // Index 11 is the first line after the 11 refusals; from here on the errors follow the order
    // of the selection.
    EXPECT_EQ("Error extracting package: it goes through the symbolic link \"Out\" (Out/through.txt)", errors[11]);
    EXPECT_EQ("Error extracting package: the package has no such entry (Link.txt)", errors[12]);
    EXPECT_EQ("Error extracting package: the package has no such entry (../up.txt)", errors[13]);
    EXPECT_EQ("Error extracting package: the package has no such entry (" + longFolder + "/deep.txt)", errors[14]);

    EXPECT_EQ(std::vector<std::string>({".keep"}), filesBelow(folder.path() + "Outside"));
    // "Out" is the link made at the start, listed as itself, so the import neither replaced nor
    // entered it.
    EXPECT_EQ(std::vector<std::string>({"Good/ok.txt", "Out"}), filesBelow(assetsPath));
    // The top level of the temporary folder still holds just what the test put there.
    EXPECT_EQ(std::vector<std::string>({"B", "Hostile.package", "Outside"}), [&] {
        std::vector<std::string> top;
        for (const auto& entry : fs::directory_iterator(folder.path()))
            top.push_back(entry.path().filename().string());
        std::sort(top.begin(), top.end());
        return top;
    }());
}

TEST_F(AssetPackageTest, aDamagedMapOrNoneStillExtractsTheFilesWhichGetNewGuids)
{
    use("B");
    std::string truncated = mapBytes({{"a.png", GUID_WALL}});
    // Losing the last five bytes makes the record end in the middle of its data, so the reader has
    // to notice the end instead of reading on.
    truncated.resize(truncated.size() - 5);
    // A count of entries far larger than the bytes behind it.
    std::string huge = mapBytes({});
    // The count is the eight bytes that start 12 before the end of an empty map's record. Read as
    // little-endian, the new bytes give 2^63 - 1, so a reader that reserved memory by the count
    // before checking it would fail long before it ran out of data.
    huge.replace(huge.size() - 12, 8, std::string("\xff\xff\xff\xff\xff\xff\xff\x7f", 8));
    // The warning is only the start of the expected text. The reason in brackets differs with the
    // damage, so the end of the sentence is checked on its own below.
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> entries;
        std::string warning;
    };
    const Case cases[] = {
        {"truncated", {{"AssetPackage_ResourceMap.bin", truncated}, {"a.png", "a"}},
         "The package's AssetPackage_ResourceMap.bin cannot be read ("},
        {"huge count", {{"AssetPackage_ResourceMap.bin", huge}, {"a.png", "a"}},
         "The package's AssetPackage_ResourceMap.bin cannot be read ("},
        {"not a record", {{"AssetPackage_ResourceMap.bin", "garbage"}, {"a.png", "a"}},
         "The package's AssetPackage_ResourceMap.bin cannot be read (invalid signature"},
        {"no map", {{"a.png", "a"}},
         "The package has no AssetPackage_ResourceMap.bin; the imported files get new GUIDs"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        consoleWindow->clear();
        // An import does not overwrite an existing file, so without this the second case would
        // write nothing and return an empty set.
        fs::remove(assetsPath + "a.png");
        writeZip(folder.path() + "Pack.package", test.entries);
        EXPECT_EQ(std::set<std::string>({"a.png"}),
                  AssetPackage::importFiles(folder.path() + "Pack.package", {"a.png"}, progress));
        EXPECT_EQ("a", folder.readFile("B/Assets/a.png"));
        ASSERT_EQ(1u, console(ConsoleWindow::Warning).size());
        const std::string warning = console(ConsoleWindow::Warning)[0];
        EXPECT_EQ(0u, warning.find(test.warning)) << warning;
        EXPECT_NE(std::string::npos, warning.find("; the imported files get new GUIDs")) << warning;
        // The file is there but has no GUID yet: the import takes over the package's GUIDs and
        // does not make up new ones itself.
        EXPECT_EQ("", ResourceMap::getGuidByPath("a.png"));
    }
}

TEST_F(AssetPackageTest, packagesThatAreNoZipAreRefusedWithTheLibrarysText)
{
    use("B");
    // An empty file and one with 32 bytes of plain text have to give the same error. The size in
    // the trace tells which of the two failed.
    for (const std::string& bytes : {std::string(), std::string("this is not a zip archive at all")})
    {
        SCOPED_TRACE(bytes.size());
        consoleWindow->clear();
        folder.writeFile("Bad.package", bytes);
        const AssetPackage::Listing listing = AssetPackage::list(folder.path() + "Bad.package");
        EXPECT_FALSE(listing.opened);
        EXPECT_EQ("Not a zip archive", listing.error);
        int failures = 0;
        EXPECT_TRUE(AssetPackage::importFiles(folder.path() + "Bad.package", {"a.png"}, progress, &failures).empty());
        // -1 stands for a package that could not be opened at all, which sets it apart from 0
        // failures with nothing to write and from a count of failed files.
        EXPECT_EQ(-1, failures);
        EXPECT_EQ(std::vector<std::string>({"Filed to open package: Not a zip archive"}), console(ConsoleWindow::Error));
        EXPECT_TRUE(filesBelow(assetsPath).empty());
    }
}

TEST_F(AssetPackageTest, anEntryNamedTwiceIsImportedOnceFromItsFirstCopy)
{
    use("B");
    const std::string package = folder.path() + "Twice.package";
    // libzip does not add a second entry under a name the archive already has, so the entries get
    // two names of equal length here and the second is renamed in the bytes.
    writeZip(package, {{"AssetPackage_ResourceMap.bin", mapBytes({})}, {"a.txt", "first"}, {"b.txt", "second"}});
    std::string bytes = readBytes(package);
    // Changes the first letter in both the local header and the central directory. The names would
    // otherwise disagree within the archive, and a change of length would shift the offsets.
    for (size_t at = 0; (at = bytes.find("b.txt", at)) != std::string::npos; ++at)
        bytes[at] = 'a';
    writeBytes(package, bytes);
    const AssetPackage::Listing listing = AssetPackage::list(package);
    ASSERT_EQ(1u, listing.entries.size());
    // The second copy is listed among the refused entries although the file itself can be
    // imported, so a refusal does not mean that its name is absent from the entries.
    EXPECT_EQ(std::vector<std::string>({"\"a.txt\": the package names this file twice; the first entry is imported"}),
              listing.refused);
    EXPECT_EQ(std::set<std::string>({"a.txt"}), AssetPackage::importFiles(package, {"a.txt"}, progress));
    EXPECT_EQ("first", folder.readFile("B/Assets/a.txt"));
}

TEST_F(AssetPackageTest, anEntryThatCannotBeWrittenLeavesNoFileAndTheImportGoesOn)
{
    use("B");
    folder.writeFile("B/Assets/Docs", "a file where the package has a folder");
    // Long enough that even this very repetitive text packs to more than the 40 bytes that the
    // offset below reaches into.
    const std::string payload(300000, 'z');
    const std::string package = folder.path() + "Pack.package";
    writeZip(package, {{"AssetPackage_ResourceMap.bin", mapBytes({})},
                       {"Docs/readme.txt", "x"},
                       {"Broken.bin", payload},
                       {"Good.txt", "good"}});
    // A damaged byte in the middle of the compressed data of "Broken.bin": its checksum or inflate fails.
    std::string bytes = readBytes(package);
    const size_t at = bytes.find("Broken.bin");
    ASSERT_NE(std::string::npos, at);
    // The first occurrence of the name is in the entry's local header, right before its data.
    // Skipping the 10 letters of "Broken.bin" and 40 bytes more lands in the packed data. The
    // exclusive or with a value other than zero is certain to change the byte.
    bytes[at + 10 + 40] = char(bytes[at + 10 + 40] ^ 0x55);
    writeBytes(package, bytes);

    int failures = 0;
    const std::set<std::string> written =
        AssetPackage::importFiles(package, {"Docs/readme.txt", "Broken.bin", "Good.txt"}, progress, &failures);
    EXPECT_EQ(std::set<std::string>({"Good.txt"}), written);
    // Each failed file counts once, and Good.txt, the last in the selection, is still written
    // after both.
    EXPECT_EQ(2, failures);
    const std::vector<std::string> errors = console(ConsoleWindow::Error);
    ASSERT_EQ(2u, errors.size()) << consoleText();
    EXPECT_EQ("Error extracting package: \"Docs\" is a file, not a folder (Docs/readme.txt)", errors[0]);
    EXPECT_EQ(0u, errors[1].find("Error extracting package: ")) << errors[1];
    // Only the start and the name at the end are fixed, because the reason depends on whether
    // inflating or the checksum fails first.
    EXPECT_NE(std::string::npos, errors[1].find(" (Broken.bin)")) << errors[1];
    // No partial file, no temporary one.
    EXPECT_EQ(std::vector<std::string>({"Docs", "Good.txt"}), filesBelow(assetsPath));
}

TEST_F(AssetPackageTest, anAssetsFolderWithoutWriteAccessWritesNothingAndSaysSoPerFile)
{
    use("B");
    const std::string package = folder.path() + "Pack.package";
    // One file directly in the assets folder and one that needs a new folder, so both ways of
    // being refused by the file system are tried. Each has to count as its own failure, which
    // makes the 2 that the child checks for.
    writeZip(package, {{"AssetPackage_ResourceMap.bin", mapBytes({})}, {"a.txt", "a"}, {"Sub/b.txt", "b"}});
    chmod(folder.path().c_str(), 0755);
    chmod((folder.path() + "B").c_str(), 0755);
    chmod(package.c_str(), 0644);
    // Unlike the folders above it, the assets folder becomes read-only for its owner too. The
    // package itself was made readable, so the import gets as far as writing.
    chmod(assetsPath.c_str(), 0555);
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                std::_Exit(3);
            int failures = 0;
            const bool none = AssetPackage::importFiles(package, {"a.txt", "Sub/b.txt"}, {}, &failures).empty();
            std::_Exit(none && failures == 2 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    chmod(assetsPath.c_str(), 0755);
    EXPECT_TRUE(filesBelow(assetsPath).empty());
}

TEST_F(AssetPackageTest, anExportKilledAtAnyMomentLeavesTheOldOrTheNewPackageWholeAndTheNextRemovesItsLeftovers)
{
    use("A");
    std::mt19937 random(std::random_device{}());
    // Random bytes hardly compress, so the four files of 1 MiB make a package of about 4 MiB, and
    // an export takes long enough to be hit in the middle. A fresh seed for each run moves the
    // contents and the moments of the kills.
    const auto noise = [&](size_t size) {
        std::string bytes(size, '\0');
        for (char& byte : bytes)
            byte = char(random());
        return bytes;
    };
    std::vector<std::string> files;
    for (int index = 0; index < 4; ++index)
    {
        files.push_back("Big" + std::to_string(index) + ".bin");
        folder.writeFile("A/Assets/" + files.back(), noise(1 << 20));
    }
    const std::string package = folder.path() + "Out/Pack.package";
    fs::create_directories(folder.path() + "Out");
    // The child works on a copy of the parent's memory and leaves through _Exit, so the fixture's
    // destructors and the test framework's exit code do not run a second time in it. A failed fork
    // returns -1 to the caller.
    const auto exportInChild = [&](const std::string& path) {
        const pid_t child = fork();
        if (child == 0)
            std::_Exit(AssetPackage::exportFiles(path, files, {}) ? 0 : 1);
        return child;
    };
    // Reduces entries to pairs of name and bytes, which can be compared with ==. An archive that
    // cannot be opened becomes an empty list and so equals neither of the two valid states.
    const auto names = [](const std::vector<ZipEntry>& entries) {
        std::vector<std::pair<std::string, std::string>> contents;
        for (const ZipEntry& entry : entries)
            contents.emplace_back(entry.name, entry.bytes);
        return contents;
    };
    ASSERT_TRUE(AssetPackage::exportFiles(package, files, {}));
    const auto earlier = names(zipEntries(package));
    // Makes the old and the new package differ in one file; without this, a kill that left the old
    // one could not be told from one that left the new.
    folder.writeFile("A/Assets/Big0.bin", noise(1 << 20));
    const auto started = std::chrono::steady_clock::now();
    // Goes to another path, so the package under test keeps its old contents. It also runs in a
    // child, so the measured time includes the fork, as it does for the exports that are killed.
    const pid_t timed = exportInChild(folder.path() + "Reference.package");
    ASSERT_NE(-1, timed);
    int status = 0;
    ASSERT_EQ(timed, waitpid(timed, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const long exportTime =
        long(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count());
    const auto later = names(zipEntries(folder.path() + "Reference.package"));
    ASSERT_NE(earlier, later);

    // From 0 to 120% of the measured time: an export of 50 ms is killed between 0 and 60 ms after
    // its start. This covers the very beginning, the final replacing of the package and the
    // moments just after it.
    std::uniform_int_distribution<long> moment(0, exportTime * 12 / 10);
    int killed = 0;
    size_t mostLeftovers = 0;
    const int kills = 60;
    for (int kill = 0; kill < kills; ++kill)
    {
        const pid_t child = exportInChild(package);
        // Has to come before the kill: a process number of -1 would send the signal to every
        // process the user may signal.
        ASSERT_NE(-1, child);
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(child, SIGKILL);
        // Waiting first ensures that the child has stopped writing before the folder is inspected.
        // The child also keeps its number until it is collected here, so the signal cannot have
        // hit a different process.
        ASSERT_EQ(child, waitpid(child, &status, 0));
        // Only a child that the signal ended counts; one that had already finished reports an
        // ordinary exit.
        killed += WIFSIGNALED(status) ? 1 : 0;
        const auto now = names(zipEntries(package));
        ASSERT_TRUE(now == earlier || now == later) << "after kill " << kill;
        // What this kill left; each export removes what the one before it left.
        size_t leftovers = 0;
        // Whatever else is in the folder must begin with the temporary archive's name. Since the
        // limit below does not grow with the number of kills, leftovers that piled up would break
        // it.
        for (const auto& entry : fs::directory_iterator(folder.path() + "Out"))
            if (entry.path().filename() != "Pack.package")
            {
                ++leftovers;
                ASSERT_EQ(0u, entry.path().filename().string().find("Pack.package_tmp")) << entry.path();
            }
        ASSERT_LE(leftovers, 2u) << "the package's temporary archive and libzip's file for it, after kill " << kill;
        mostLeftovers = std::max(mostLeftovers, leftovers);
    }
    std::cout << "[ export kills ] " << kills << " kills in " << exportTime / 1000 << " ms exports: " << killed
              << " killed, at most " << mostLeftovers << " files left beside the package\n";
    // At least 15 of the 60 have to interrupt an export. Otherwise the loop would mostly have
    // looked at finished ones and shown little.
    EXPECT_GE(killed, kills / 4) << "the kills land inside exports";

    // One export without a kill has to give the new contents and clear away what the last kill
    // left, so the package ends up alone in its folder.
    ASSERT_TRUE(AssetPackage::exportFiles(package, files, {}));
    EXPECT_EQ(later, names(zipEntries(package)));
    EXPECT_EQ(std::vector<std::string>{"Pack.package"}, filesBelow(folder.path() + "Out"));
}

TEST_F(AssetPackageTest, onlyLibzipsOwnTemporaryNamesAreRemovedBesideAnArchive)
{
    const std::string archive = folder.path() + "Out/Pack.package_tmp";
    // A name is removed when a dot and exactly six letters or digits follow the archive's name, as
    // in the first two. The others differ in one point each: three characters, seven, a hyphen,
    // another archive's name, and no suffix at all.
    for (const char* name : {"Pack.package_tmp.a1B2c3", "Pack.package_tmp.ZZZZZZ", "Pack.package_tmp.abc",
                             "Pack.package_tmp.abcdefg", "Pack.package_tmp.ab-def", "Other.package_tmp.a1B2c3",
                             "Pack.package_tmp"})
        folder.writeFile(std::string("Out/") + name, "x");
    // "Folder" has six letters, so the name fits the pattern, and it is kept only because it is a
    // directory. filesBelow does not list folders, hence the separate check at the end.
    fs::create_directories(folder.path() + "Out/Pack.package_tmp.Folder");
    AssetPackage::removeZipLeftovers(archive);
    EXPECT_EQ((std::vector<std::string>{"Other.package_tmp.a1B2c3", "Pack.package_tmp", "Pack.package_tmp.ab-def",
                                        "Pack.package_tmp.abc", "Pack.package_tmp.abcdefg"}),
              filesBelow(folder.path() + "Out"));
    EXPECT_TRUE(fs::is_directory(folder.path() + "Out/Pack.package_tmp.Folder"));
}

namespace
{
// A libzip source of `size` zero bytes, made as they are read: a package entry that inflates far beyond its
// packed size without the test holding it in memory.
zip_source_t* zeroSource(zip_t* archive, zip_uint64_t size)
{
    // The state of one source: the total size and how far it has been read. It lives on the heap,
    // because libzip calls back during zip_close, long after zeroSource has returned.
    struct Zeros
    {
        zip_uint64_t size, done = 0;
    };
    // Captures nothing, so it converts to the plain function pointer that libzip takes; its state
    // comes in through data.
    auto callback = [](void* data, void* buffer, zip_uint64_t length, zip_source_cmd_t command) -> zip_int64_t {
        Zeros& zeros = *static_cast<Zeros*>(data);
        switch (command)
        {
        // Starts again from zero, so the source gives its full size each time it is opened.
        case ZIP_SOURCE_OPEN: zeros.done = 0; return 0;
        case ZIP_SOURCE_READ:
        {
            // done does not pass size, so the difference of these unsigned numbers cannot wrap
            // around. At the end the step is 0, which tells libzip that the data is complete.
            const zip_uint64_t step = std::min(length, zeros.size - zeros.done);
            std::memset(buffer, 0, step);
            zeros.done += step;
            return zip_int64_t(step);
        }
        case ZIP_SOURCE_CLOSE: return 0;
        case ZIP_SOURCE_STAT:
        {
            auto* stat = static_cast<zip_stat_t*>(buffer);
            zip_stat_init(stat);
            stat->size = zeros.size;
            // Marks only the size as known, so libzip does not rely on any other field of the
            // structure.
            stat->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        // The source owns its state, and this command is the last one it gets, so nothing may use
        // zeros afterwards.
        case ZIP_SOURCE_FREE: delete &zeros; return 0;
        case ZIP_SOURCE_SUPPORTS:
            // Tells libzip which commands the callback takes. The list has a variable length and
            // needs the -1 to end it.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_FREE, ZIP_SOURCE_ERROR, -1);
        default: return 0;
        }
    };
    return zip_source_function(archive, callback, new Zeros{size});
}
}

TEST_F(AssetPackageTest, anEntryThatWouldInflateFarBeyondItsPackedSizeIsRefusedAndTheImportGoesOn)
{
    use("B");
    const std::string package = folder.path() + "Bomb.package";
    int error = 0;
    zip_t* archive = zip_open(package.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(nullptr, archive);
    // Needs to live until zip_close, because the buffer source below refers to these bytes without
    // copying them.
    const std::string map = mapBytes({});
    // 300 MiB and 2 MiB of zeros. Both are far more than 100 times their packed size, but only the
    // first is also over 256 MiB, and an entry is refused when both limits are passed.
    const struct
    {
        const char* name;
        zip_uint64_t size;
    } entries[] = {{"Sub/bomb.bin", 300ull << 20}, {"small.bin", 2ull << 20}};
    ASSERT_GE(zip_file_add(archive, AssetPackage::MAP_ENTRY, zip_source_buffer(archive, map.data(), map.size(), 0),
                           ZIP_FL_ENC_UTF_8),
              0);
    for (const auto& entry : entries)
    {
        const zip_int64_t index = zip_file_add(archive, entry.name, zeroSource(archive, entry.size), ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0);
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    }
    ASSERT_EQ(0, zip_close(archive));
    // Guards the setup: with the whole package below 3 MiB, the 300 MiB entry is certain to be
    // more than 100 times its packed size.
    ASSERT_LT(fs::file_size(package), 3u << 20) << "the package is small";

    int failures = 0;
    const std::set<std::string> written =
        AssetPackage::importFiles(package, {"Sub/bomb.bin", "small.bin"}, progress, &failures);
    // Far beyond its packed size but small: it is written.
    EXPECT_EQ(std::set<std::string>({"small.bin"}), written);
    EXPECT_EQ(2ull << 20, fs::file_size(assetsPath + "small.bin"));
    EXPECT_EQ(1, failures);
    const std::vector<std::string> errors = console(ConsoleWindow::Error);
    ASSERT_EQ(1u, errors.size()) << consoleText();
    // The packed size in the middle of the message depends on the compression library, so the text
    // is checked before and after that number.
    EXPECT_EQ(0u, errors[0].find("Error extracting package: it would inflate to 300.0 MiB from ")) << errors[0];
    EXPECT_NE(std::string::npos,
              errors[0].find(" MiB, more than 100 times its packed size and over 256.0 MiB (Sub/bomb.bin)"))
        << errors[0];
    // Nothing of it was written, not even its folder.
    EXPECT_EQ(std::vector<std::string>({"small.bin"}), filesBelow(assetsPath));
}

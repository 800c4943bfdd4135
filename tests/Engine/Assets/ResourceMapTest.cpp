/*
 * Checks the asset database that maps asset paths to GUIDs: its exact file bytes, its lookups, how
 * it is rebuilt from the project folder, and how it behaves when its file is damaged or cannot be
 * written. The tests work in a temporary project with a started engine, fill the list through
 * ResourceMap or by assigning its entries, and then compare the list, the stored file or the
 * reported errors. The list is static and shared, so the fixture empties it before a test, and
 * tests empty it again before loading to prove that the values came from the file.
 */
#include "Engine/Assets/ResourceMap.h"
#include "Engine/Services/Engine.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreMaterial.h>
#include <OgreMaterialManager.h>
#include <OgreResourceGroupManager.h>

#include <boost/archive/archive_exception.hpp>
#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include <OgreTextureManager.h>

namespace
{
// Gives a test its own project folder, a running engine and an empty list.
class AssetDatabase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.start()) << host.error;
        ResourceMap::entries().clear();
    }

    // Declares the project's assets as the resource set-up does, so engine resources can be looked up.
    void initialiseAssets()
    {
        // Call this after writing the project files: initialising the group parses its scripts,
        // which is how a material in a file becomes a resource that ResourceMap can find.
        Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
        groups.addResourceLocation(engine.assetsPath, "FileSystem", "Assets", true);
        groups.initialiseResourceGroup("Assets");
    }

    // Keeps the list's order and its duplicates, so comparing the result also checks the order of
    // entries.
    std::vector<std::string> paths() const
    {
        std::vector<std::string> list;
        for (const ResourceID& entry : ResourceMap::entries())
            list.push_back(entry.path);
        return list;
    }

    // The folder is declared before the host because the host is constructed from its path;
    // destruction runs the other way, the host first.
    TempFolder project{"orvik-assets"};
    EngineTestHost host{project.path()};
};

// The value's eight bytes as they lie in memory, so low byte first on a little-endian machine. The
// explicit length keeps the zero bytes, at which a plain C string would end.
std::string u64(std::uint64_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), 8);
}

// The same for four bytes.
std::string u32(std::uint32_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

// What the file starts with, before anything about the list: 8 bytes for the length 22, the 22
// characters, 6 more bytes and a four-byte 1, together 40. The 6 is passed explicitly because the
// literal contains a zero byte.
const std::string HEADER = u64(22) + "serialization::archive" + std::string("\x11\x00\x04\x04\x04\x08", 6) + u32(1);

TEST_F(AssetDatabase, anEmptyListIsTheHeaderAndAPreambleWithCountZero)
{
    ResourceMap::save();
    // The zero bytes are added as characters, since a string literal holding just a zero would
    // append nothing. After the 40 header bytes come 1 + 4 + 1 + 4 + 8 + 4 = 22 more, which gives
    // the 62 checked below.
    const std::string expected = HEADER + '\0' + u32(1) + '\0' + u32(0) + u64(0) + u32(1);
    EXPECT_EQ(expected.size(), 62u);
    EXPECT_EQ(readWholeFile(project.filePath("Library/ResourceMap.bin")), expected);
}

TEST_F(AssetDatabase, entriesAreWrittenByteForByteAndReadBack)
{
    ResourceMap::addResource("Textures/rock.png", "0b0e9d47-9a5a-4f0e-9a3b-1b6f9e2f3d4c");
    ResourceMap::addResource("Rock", "4f8d2c1a-77b3-4e21-8c5d-0a9b8c7d6e5f");
    ResourceMap::save();
    // Compared with the empty list, a zero byte and a four-byte 1 follow the count's block. They
    // come once, before the first entry; the second entry follows directly. A string is its 64-bit
    // length and then its characters, such as 17 for "Textures/rock.png".
    const std::string expected = HEADER + '\0' + u32(1) + '\0' + u32(0) + u64(2) + u32(1) + '\0' + u32(1) +
                                 u64(17) + "Textures/rock.png" + u64(36) + "0b0e9d47-9a5a-4f0e-9a3b-1b6f9e2f3d4c" +
                                 u64(4) + "Rock" + u64(36) + "4f8d2c1a-77b3-4e21-8c5d-0a9b8c7d6e5f";
    EXPECT_EQ(readWholeFile(project.filePath("Library/ResourceMap.bin")), expected);

    // With the list emptied, the lookups below can only succeed from what the file holds.
    ResourceMap::entries().clear();
    ResourceMap::load();
    EXPECT_EQ(ResourceMap::getGuidByPath("Rock"), "4f8d2c1a-77b3-4e21-8c5d-0a9b8c7d6e5f");
    EXPECT_EQ(ResourceMap::getPathByGuid("0b0e9d47-9a5a-4f0e-9a3b-1b6f9e2f3d4c"), "Textures/rock.png");
    EXPECT_EQ(ResourceMap::getGuidByPath("rock"), "") << "lookups are case-sensitive";
    EXPECT_EQ(ResourceMap::getPathByGuid(""), "");
}

TEST_F(AssetDatabase, rebuildingGivesFilesAndKnownEngineResourcesGuidsAndNothingElse)
{
    project.writeFile("Assets/Textures/rock.png", "not really a png");
    project.writeFile("Assets/Scenes/Main.scene", "scene");
    project.writeFile("Assets/Scripts/Player.cs", "class Player {}");
    project.writeFile("Assets/Sounds/hit.wav", "wav");
    project.writeFile("Assets/Sounds/Loud.WAV", "wav");
    project.writeFile("Assets/readme.txt", "text");
    project.writeFile("Assets/Cache/Shaders/0123.program", "cached");
    project.writeFile("Assets/Materials/Rock.material", "material Rock\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n\t\t}\n\t}\n}\n");
    // The files are all in place by now, so the group finds Rock.material and creates the material
    // "Rock" for the rebuild to look up.
    initialiseAssets();

    ResourceMap::rebuild();
    std::vector<std::string> found = paths();
    // Sorted so that the test does not depend on the order in which folders are read. The
    // comparison is by character code, so "Loud.WAV" comes before "hit.wav".
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"Rock", "Scenes/Main.scene", "Scripts/Player.cs", "Sounds/Loud.WAV",
                                               "Sounds/hit.wav", "Textures/rock.png"}))
        << "the material is known by its bare name; WAV sounds are assets; text and the cache get no entry";
    for (const ResourceID& entry : ResourceMap::entries())
    {
        // A GUID is 32 hex digits and 4 hyphens. The third group starts at index 8 + 1 + 4 + 1 =
        // 14, and its first digit is the version.
        EXPECT_EQ(entry.guid.size(), 36u);
        EXPECT_EQ(entry.guid[14], '4') << "random GUIDs are version 4";
    }
    Ogre::MaterialPtr rock = Ogre::MaterialManager::getSingleton().getByName("Rock", "Assets");
    // The rebuild also records the GUID under the resource object's address, so a loaded resource
    // leads to its GUID without a path.
    EXPECT_EQ(resourceGuids[rock.get()], ResourceMap::getGuidByPath("Rock"));

    // A second rebuild keeps every GUID.
    const std::vector<ResourceID> before = ResourceMap::entries();
    // Comparing index by index shows that the order is kept as well as the GUIDs.
    ResourceMap::rebuild();
    ASSERT_EQ(ResourceMap::entries().size(), before.size());
    for (std::size_t index = 0; index < before.size(); ++index)
        EXPECT_EQ(ResourceMap::entries()[index].guid, before[index].guid);
}

TEST_F(AssetDatabase, validatingDropsTheEntriesOfAssetsThatAreGone)
{
    project.writeFile("Assets/Textures/kept.png", "x");
    project.writeFile("Assets/Textures/gone.png", "x");
    // A folder with an asset's name: validation only asks whether the path exists, so this entry
    // stays.
    boost::filesystem::create_directories(project.filePath("Assets/Folder.png"));
    initialiseAssets();
    ResourceMap::addResource("Textures/kept.png", ResourceMap::newGuid());
    ResourceMap::addResource("Textures/gone.png", ResourceMap::newGuid());
    ResourceMap::addResource("Folder.png", ResourceMap::newGuid());
    // Neither a file nor a loaded resource goes by this name, so this entry has to be dropped.
    ResourceMap::addResource("NoSuchMaterial", ResourceMap::newGuid());
    ResourceMap::save();
    // The file is deleted after saving, so the entry is out of date in memory and on disk alike.
    boost::filesystem::remove(project.filePath("Assets/Textures/gone.png"));

    ResourceMap::validate();
    EXPECT_EQ(paths(), (std::vector<std::string>{"Textures/kept.png", "Folder.png"}));
    ResourceMap::entries().clear();
    ResourceMap::load();
    EXPECT_EQ(paths(), (std::vector<std::string>{"Textures/kept.png", "Folder.png"})) << "validation saves";
}

TEST_F(AssetDatabase, addingKeepsMappedGuidsAndPathsAndRenamingKeepsTheGuid)
{
    // The second call is refused because its GUID is already taken, the third because its path is.
    // The first mapping wins both times, and one entry remains.
    ResourceMap::addResource("a.png", "11111111-1111-4111-8111-111111111111");
    ResourceMap::addResource("b.png", "11111111-1111-4111-8111-111111111111");
    ResourceMap::addResource("a.png", "22222222-2222-4222-8222-222222222222");
    EXPECT_EQ(paths(), std::vector<std::string>{"a.png"});

    // Renaming replaces the path within the entry: the GUID is found under the new path and no
    // longer under the old one.
    ResourceMap::renameResource("a.png", "Moved/a.png");
    EXPECT_EQ(ResourceMap::getGuidByPath("Moved/a.png"), "11111111-1111-4111-8111-111111111111");
    EXPECT_EQ(ResourceMap::getGuidByPath("a.png"), "");
    EXPECT_TRUE(boost::filesystem::exists(project.filePath("Library/ResourceMap.bin"))) << "renaming saves";
}

TEST_F(AssetDatabase, aDamagedFileIsAnErrorAndLeavesTheListAsItWas)
{
    ResourceMap::addResource("a.png", "11111111-1111-4111-8111-111111111111");
    // The count promises a million entries, but the file ends right there, so reading fails after
    // a valid header.
    project.writeFile("Library/ResourceMap.bin", HEADER + '\0' + u32(1) + '\0' + u32(0) + u64(1000000));
    // The list has to stay untouched by the failed load, which rules out emptying it before the
    // file has been read to the end.
    EXPECT_THROW(ResourceMap::load(), boost::archive::archive_exception);
    EXPECT_EQ(paths(), std::vector<std::string>{"a.png"});
}
}

namespace
{
TEST_F(AssetDatabase, aPackageListHasTheSameBytesAsTheDatabaseForTheSameEntries)
{
    const std::vector<ResourceID> list = {{"Textures/rock.png", "0b0e9d47-9a5a-4f0e-9a3b-1b6f9e2f3d4c"},
                                          {"Rock", "4f8d2c1a-77b3-4e21-8c5d-0a9b8c7d6e5f"}};
    // Both forms are compared, because an empty list lacks the bytes that come before a first
    // entry.
    for (const std::vector<ResourceID>& entries : {std::vector<ResourceID>{}, list})
    {
        // The entries are assigned directly, which bypasses the checks and the saving of
        // addResource.
        ResourceMap::entries() = entries;
        ResourceMap::save();
        ResourceMapTemp package;
        package.entries = entries;
        package.save(project.filePath("Export_ResourceMap.bin"));
        EXPECT_EQ(readWholeFile(project.filePath("Export_ResourceMap.bin")),
                  readWholeFile(project.filePath("Library/ResourceMap.bin")))
            << entries.size() << " entries";
    }

    // Loading replaces the entries and drops those without GUID; a missing file leaves them.
    ResourceMap::entries() = {{"a.png", ""}, {"b.png", "11111111-1111-4111-8111-111111111111"}};
    ResourceMap::save();
    ResourceMapTemp read;
    // This entry is not in the file, so it shows whether loading replaces the list or adds to it.
    read.entries = {{"old.png", "22222222-2222-4222-8222-222222222222"}};
    read.load(project.filePath("Library/ResourceMap.bin"));
    ASSERT_EQ(read.entries.size(), 1u);
    EXPECT_EQ(read.entries[0].path, "b.png");
    // A missing file must not throw and must leave b.png from the load before.
    read.load(project.filePath("Library/NoSuch_ResourceMap.bin"));
    EXPECT_EQ(read.entries.size(), 1u);
}

TEST_F(AssetDatabase, eachResourceManagerIsAskedForTheFullNameAndThenTheBareName)
{
    initialiseAssets();
    // The material manager comes before the texture manager (by type name): its bare-name match wins over the
    // texture's full-name match.
    Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().create("rock", "Assets");
    Ogre::TexturePtr texture = Ogre::TextureManager::getSingleton().create("Textures/rock.dds", "Assets");
    // The folder and file name combine to the full name "Textures/rock.dds"; the bare name is
    // "rock", without folder and extension. The entry is stored under whichever name matched.
    ResourceMap::indexFile(engine.assetsPath + "Textures/", "rock.dds");
    EXPECT_EQ(paths(), std::vector<std::string>{"rock"});
    EXPECT_EQ(resourceGuids[material.get()], ResourceMap::getGuidByPath("rock"));
    EXPECT_EQ(resourceGuids[texture.get()], "");

    // A full-name match of an earlier manager still comes first.
    Ogre::MaterialPtr named = Ogre::MaterialManager::getSingleton().create("Textures/wood.dds", "Assets");
    Ogre::TextureManager::getSingleton().create("wood", "Assets");
    ResourceMap::indexFile(engine.assetsPath + "Textures/", "wood.dds");
    // The material manager already matched the full name, so the texture "wood" is not reached and
    // adds no entry.
    EXPECT_EQ(paths(), (std::vector<std::string>{"rock", "Textures/wood.dds"}));
    EXPECT_EQ(resourceGuids[named.get()], ResourceMap::getGuidByPath("Textures/wood.dds"));
}

TEST_F(AssetDatabase, theRebuildKeepsTheFirstEntryOfAPathAndAddsEachFileOnce)
{
    project.writeFile("Assets/a.png", "x");
    project.writeFile("Assets/Sub/b.png", "x");
    // Assigned directly because addResource refuses a path that is already mapped.
    ResourceMap::entries() = {{"a.png", "11111111-1111-4111-8111-111111111111"},
                              {"a.png", "22222222-2222-4222-8222-222222222222"}};
    ResourceMap::save();
    ResourceMap::rebuild();
    // The rebuild does not remove the duplicate. It finds a.png already mapped and appends only
    // Sub/b.png, and a lookup by path takes the first of the two.
    EXPECT_EQ(paths(), (std::vector<std::string>{"a.png", "a.png", "Sub/b.png"}));
    EXPECT_EQ(ResourceMap::getGuidByPath("a.png"), "11111111-1111-4111-8111-111111111111");
    // Indexing after the rebuild finds the entry it added.
    ResourceMap::indexFile(engine.assetsPath + "Sub/", "b.png");
    // Two entries for a.png and one for Sub/b.png; a second entry for b.png would make four.
    EXPECT_EQ(ResourceMap::entries().size(), 3u);
}

TEST_F(AssetDatabase, anAddedEntryIsSavedAtOnce)
{
    project.writeFile("Assets/Door.prefab", "x");
    // Nothing here saves explicitly. The rebuild reads the stored file again, so a different GUID
    // afterwards would mean that the added entry had not reached the file.
    ResourceMap::addResource("Door.prefab", "11111111-1111-4111-8111-111111111111");
    ResourceMap::rebuild();
    EXPECT_EQ(ResourceMap::getGuidByPath("Door.prefab"), "11111111-1111-4111-8111-111111111111");
}

// Damaged files at start-up: each is kept aside, the list starts empty and the rebuild writes a sound file.
TEST_F(AssetDatabase, aDamagedFileIsKeptAsideAndTheDatabaseRebuilt)
{
    // The bytes between the header and the entry count; the cases below go on from here with a
    // count of their own.
    const std::string body = '\0' + u32(1) + '\0' + u32(0);
    // The truncated case promises a string of 5 characters and holds 2. The two absurd cases claim
    // 2^48 - 1 entries and a string of 2^63 - 1 characters, which have to end as read errors and
    // not as attempts to reserve that much memory.
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"truncated", HEADER + body + u64(1) + u32(1) + '\0' + u32(1) + u64(5) + "ab"},
        {"wrong header", "serialization::archive but not really"},
        {"absurd count", HEADER + body + u64(0xffffffffffffULL) + u32(1)},
        {"absurd string length", HEADER + body + u64(1) + u32(1) + '\0' + u32(1) + u64(0x7fffffffffffffffULL)},
        {"empty", ""},
    };
    project.writeFile("Assets/a.png", "x");
    for (const auto& damaged : cases)
    {
        SCOPED_TRACE(damaged.what);
        // An older copy is already there, to show that setting a file aside overwrites it; the
        // name is not numbered.
        project.writeFile("Library/ResourceMap.bin.damaged", "an older copy");
        project.writeFile("Library/ResourceMap.bin", damaged.bytes);
        // An entry left in memory, to show that setting the file aside also empties the list.
        ResourceMap::entries() = {{"stale.png", "33333333-3333-4333-8333-333333333333"}};
        const std::string message = ResourceMap::setAsideDamagedFile();
        EXPECT_NE(message.find("cannot be read"), std::string::npos) << message;
        EXPECT_NE(message.find("ResourceMap.bin.damaged"), std::string::npos) << message;
        EXPECT_NE(message.find("fall back to their stored paths"), std::string::npos) << message;
        EXPECT_TRUE(ResourceMap::entries().empty());
        // The set-aside copy must hold the damaged bytes unchanged, and the original must be gone:
        // the file is moved, not copied.
        EXPECT_EQ(readWholeFile(project.filePath("Library/ResourceMap.bin.damaged")), damaged.bytes);
        EXPECT_FALSE(std::filesystem::exists(project.filePath("Library/ResourceMap.bin")));

        // With the list empty and no file, the entry can come only from a.png in the Assets
        // folder. The rebuild also writes the good file that the next check reads.
        ResourceMap::rebuild();
        EXPECT_EQ(paths(), std::vector<std::string>{"a.png"});
        EXPECT_EQ(ResourceMap::setAsideDamagedFile(), "") << "the rebuilt file is sound";
    }
    EXPECT_EQ(ResourceMap::setAsideDamagedFile(), "");
    std::filesystem::remove(project.filePath("Library/ResourceMap.bin"));
    EXPECT_EQ(ResourceMap::setAsideDamagedFile(), "") << "a missing file is a new project";
}
}

namespace
{
TEST_F(AssetDatabase, aLibraryThatCannotBeWrittenIsReportedByEverySaveAndTheListStaysInMemory)
{
    project.writeFile("Assets/a.png", "x");
    ResourceMap::rebuild();
    const std::string guid = ResourceMap::getGuidByPath("a.png");
    ASSERT_FALSE(guid.empty());
    // A file where the Library folder should be: nothing can be written below it.
    project.writeFile("Blocked", "a file, not a folder");
    // The path belongs to the shared engine object, so it is kept here and put back after the
    // failing steps.
    const std::string library = engine.libraryPath;
    engine.libraryPath = project.filePath("Blocked/");
    std::vector<std::string> reports;
    // The sink writes to the local vector by reference, so it has to be removed before the vector
    // goes out of scope.
    engine.reportSink = [&reports](int type, const std::string& text) {
        if (type == Engine::ReportError)
            reports.push_back(text);
    };
    // The order matters: Door.prefab has no file, so validating after the add would drop it. The
    // add step returns false itself because no result of addResource is used there; its failure
    // shows in the report alone.
    const struct
    {
        const char* what;
        std::function<bool()> step;
    } steps[] = {
        {"validate", [] { return ResourceMap::validate(); }},
        {"rebuild", [] { return ResourceMap::rebuild(); }},
        {"add", [] { ResourceMap::addResource("Door.prefab", "11111111-1111-4111-8111-111111111111"); return false; }},
        {"rename", [] { return ResourceMap::renameResource("a.png", "b.png"); }},
        {"save", [] { return ResourceMap::save(); }},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        reports.clear();
        // Starts as true so that the check below passes only if the step ran to its end and
        // returned false.
        bool saved = true;
        EXPECT_NO_THROW(saved = step.step());
        EXPECT_FALSE(saved);
        // Exactly one report for a step: a failed save must be neither silent nor reported twice.
        ASSERT_EQ(reports.size(), 1u);
        // A position of 0 means that the message begins with this text; what follows it is the
        // cause, which depends on the system.
        EXPECT_EQ(reports[0].find("The asset database " + project.filePath("Blocked/ResourceMap.bin") +
                                  " cannot be saved: "),
                  0u)
            << reports[0];
        EXPECT_NE(reports[0].find("; the asset database is kept in memory and saved at the next change"),
                  std::string::npos)
            << reports[0];
    }
    engine.reportSink = nullptr;
    engine.libraryPath = library;
    // No file could be written during the steps, so both entries come from memory, with b.png
    // still under the GUID that a.png had.
    EXPECT_EQ(ResourceMap::getGuidByPath("Door.prefab"), "11111111-1111-4111-8111-111111111111");
    EXPECT_EQ(ResourceMap::getGuidByPath("b.png"), guid) << "the rename stays in memory";
    EXPECT_EQ(readWholeFile(project.filePath("Blocked")), "a file, not a folder");
    // The next change that can be saved writes what was kept.
    EXPECT_TRUE(ResourceMap::renameResource("b.png", "c.png"));
    // This load proves that the one successful rename wrote the whole list, including the entry
    // added while saving failed.
    ResourceMap::entries().clear();
    ResourceMap::load();
    EXPECT_EQ(ResourceMap::getGuidByPath("Door.prefab"), "11111111-1111-4111-8111-111111111111");
    EXPECT_EQ(ResourceMap::getGuidByPath("c.png"), guid);
}

TEST_F(AssetDatabase, aFileDamagedWhileTheEditorRunsIsReportedAndReplacedByTheListInMemory)
{
    // No a.png exists in the Assets folder, so the entry's survival also shows that a rebuild,
    // unlike validation, does not drop entries without a file.
    ResourceMap::addResource("a.png", "11111111-1111-4111-8111-111111111111");
    project.writeFile("Library/ResourceMap.bin", HEADER + '\0' + u32(1) + '\0' + u32(0) + u64(1000000));
    std::vector<std::string> reports;
    engine.reportSink = [&reports](int type, const std::string& text) {
        if (type == Engine::ReportError)
            reports.push_back(text);
    };
    bool saved = false;
    // The rebuild comes upon the unreadable file, reports it once, goes on with the list in memory
    // and writes that list over the damaged file.
    EXPECT_NO_THROW(saved = ResourceMap::rebuild());
    engine.reportSink = nullptr;
    // The result tells whether the save worked, so it is true even though reading failed.
    EXPECT_TRUE(saved);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].find("The asset database " + ResourceMap::filePath() + " cannot be read: "), 0u) << reports[0];
    // Emptied so that the GUID below has to come from the rewritten file.
    ResourceMap::entries().clear();
    ResourceMap::load();
    EXPECT_EQ(ResourceMap::getGuidByPath("a.png"), "11111111-1111-4111-8111-111111111111");
}
}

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

namespace
{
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
        Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
        groups.addResourceLocation(engine.assetsPath, "FileSystem", "Assets", true);
        groups.initialiseResourceGroup("Assets");
    }

    std::vector<std::string> paths() const
    {
        std::vector<std::string> list;
        for (const ResourceID& entry : ResourceMap::entries())
            list.push_back(entry.path);
        return list;
    }

    TempFolder project{"orvik-assets"};
    EngineTestHost host{project.path()};
};

std::string u64(std::uint64_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), 8);
}

std::string u32(std::uint32_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

const std::string HEADER = u64(22) + "serialization::archive" + std::string("\x11\x00\x04\x04\x04\x08", 6) + u32(1);

TEST_F(AssetDatabase, anEmptyListIsTheHeaderAndAPreambleWithCountZero)
{
    ResourceMap::save();
    const std::string expected = HEADER + '\0' + u32(1) + '\0' + u32(0) + u64(0) + u32(1);
    EXPECT_EQ(expected.size(), 62u);
    EXPECT_EQ(readWholeFile(project.filePath("Library/ResourceMap.bin")), expected);
}

TEST_F(AssetDatabase, entriesAreWrittenByteForByteAndReadBack)
{
    ResourceMap::addResource("Textures/rock.png", "0b0e9d47-9a5a-4f0e-9a3b-1b6f9e2f3d4c");
    ResourceMap::addResource("Rock", "4f8d2c1a-77b3-4e21-8c5d-0a9b8c7d6e5f");
    ResourceMap::save();
    const std::string expected = HEADER + '\0' + u32(1) + '\0' + u32(0) + u64(2) + u32(1) + '\0' + u32(1) +
                                 u64(17) + "Textures/rock.png" + u64(36) + "0b0e9d47-9a5a-4f0e-9a3b-1b6f9e2f3d4c" +
                                 u64(4) + "Rock" + u64(36) + "4f8d2c1a-77b3-4e21-8c5d-0a9b8c7d6e5f";
    EXPECT_EQ(readWholeFile(project.filePath("Library/ResourceMap.bin")), expected);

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
    project.writeFile("Assets/readme.txt", "text");
    project.writeFile("Assets/Cache/Shaders/0123.program", "cached");
    project.writeFile("Assets/Materials/Rock.material", "material Rock\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n\t\t}\n\t}\n}\n");
    initialiseAssets();

    ResourceMap::rebuild();
    std::vector<std::string> found = paths();
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"Rock", "Scenes/Main.scene", "Scripts/Player.cs", "Textures/rock.png"}))
        << "the material is known by its bare name; sounds in WAV, text and the cache get no entry";
    for (const ResourceID& entry : ResourceMap::entries())
    {
        EXPECT_EQ(entry.guid.size(), 36u);
        EXPECT_EQ(entry.guid[14], '4') << "random GUIDs are version 4";
    }
    Ogre::MaterialPtr rock = Ogre::MaterialManager::getSingleton().getByName("Rock", "Assets");
    EXPECT_EQ(resourceGuids[rock.get()], ResourceMap::getGuidByPath("Rock"));

    // A second rebuild keeps every GUID.
    const std::vector<ResourceID> before = ResourceMap::entries();
    ResourceMap::rebuild();
    ASSERT_EQ(ResourceMap::entries().size(), before.size());
    for (std::size_t index = 0; index < before.size(); ++index)
        EXPECT_EQ(ResourceMap::entries()[index].guid, before[index].guid);
}

TEST_F(AssetDatabase, validatingDropsTheEntriesOfAssetsThatAreGone)
{
    project.writeFile("Assets/Textures/kept.png", "x");
    project.writeFile("Assets/Textures/gone.png", "x");
    boost::filesystem::create_directories(project.filePath("Assets/Folder.png"));
    initialiseAssets();
    ResourceMap::addResource("Textures/kept.png", ResourceMap::newGuid());
    ResourceMap::addResource("Textures/gone.png", ResourceMap::newGuid());
    ResourceMap::addResource("Folder.png", ResourceMap::newGuid());
    ResourceMap::addResource("NoSuchMaterial", ResourceMap::newGuid());
    ResourceMap::save();
    boost::filesystem::remove(project.filePath("Assets/Textures/gone.png"));

    ResourceMap::validate();
    EXPECT_EQ(paths(), (std::vector<std::string>{"Textures/kept.png", "Folder.png"}));
    ResourceMap::entries().clear();
    ResourceMap::load();
    EXPECT_EQ(paths(), (std::vector<std::string>{"Textures/kept.png", "Folder.png"})) << "validation saves";
}

TEST_F(AssetDatabase, addingKeepsMappedGuidsAndPathsAndRenamingKeepsTheGuid)
{
    ResourceMap::addResource("a.png", "11111111-1111-4111-8111-111111111111");
    ResourceMap::addResource("b.png", "11111111-1111-4111-8111-111111111111");
    ResourceMap::addResource("a.png", "22222222-2222-4222-8222-222222222222");
    EXPECT_EQ(paths(), std::vector<std::string>{"a.png"});

    ResourceMap::renameResource("a.png", "Moved/a.png");
    EXPECT_EQ(ResourceMap::getGuidByPath("Moved/a.png"), "11111111-1111-4111-8111-111111111111");
    EXPECT_EQ(ResourceMap::getGuidByPath("a.png"), "");
    EXPECT_TRUE(boost::filesystem::exists(project.filePath("Library/ResourceMap.bin"))) << "renaming saves";
}

TEST_F(AssetDatabase, aDamagedFileIsAnErrorAndLeavesTheListAsItWas)
{
    ResourceMap::addResource("a.png", "11111111-1111-4111-8111-111111111111");
    project.writeFile("Library/ResourceMap.bin", HEADER + '\0' + u32(1) + '\0' + u32(0) + u64(1000000));
    EXPECT_THROW(ResourceMap::load(), boost::archive::archive_exception);
    EXPECT_EQ(paths(), std::vector<std::string>{"a.png"});
}
}

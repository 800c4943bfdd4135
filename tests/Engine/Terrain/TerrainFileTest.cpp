#include "Engine/Terrain/TerrainFile.h"

#include "Engine/Components/PhysicsManager.h"
#include "Engine/Scene/SceneSerializer.h"
#include "Engine/Services/Engine.h"
#include "Engine/Terrain/VegetationManager.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreSceneManager.h>
#include <Terrain/OgreTerrain.h>
#include <Terrain/OgreTerrainGroup.h>
#include <Terrain/OgreTerrainMaterialGenerator.h>

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <set>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
std::string readBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::uint32_t u32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value;
    std::memcpy(&value, &bytes[at], sizeof value);
    return value;
}

// A chunk with its header, as OGRE writes one.
std::string chunk(const std::string& id, std::uint16_t version, const std::string& data)
{
    const auto length = static_cast<std::uint32_t>(data.size());
    std::uint32_t name;
    std::memcpy(&name, id.data(), 4);
    const std::uint32_t hash = TerrainFile::chunkChecksum(name, version, length);
    std::string bytes = id;
    bytes.append(reinterpret_cast<const char*>(&version), sizeof version);
    bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
    bytes.append(reinterpret_cast<const char*>(&hash), sizeof hash);
    return bytes + data;
}

std::string deflated(const std::string& data)
{
    std::string out(compressBound(data.size()), '\0');
    uLongf size = out.size();
    compress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(data.data()), data.size());
    out.resize(size);
    return out;
}

std::string inflated(const std::string& data)
{
    std::string out(64 << 20, '\0');
    uLongf size = out.size();
    uncompress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(data.data()), data.size());
    out.resize(size);
    return out;
}

// A terrain file taken apart: the header chunk, the settings chunk, the levels' streams and the rest's stream,
// which `join` puts together again with sound lengths and checksums.
struct Parts
{
    std::string header, settings;
    std::vector<std::string> levels; // inflated
    std::string rest;                // inflated
};

Parts split(const std::string& file)
{
    Parts parts;
    parts.header = file.substr(0, 15);
    std::size_t at = 15 + 14;
    parts.settings = file.substr(at + 14, u32(file, at + 6));
    at += 14 + parts.settings.size();
    while (file.compare(at, 4, "TLDA") == 0)
    {
        const std::uint32_t length = u32(file, at + 6);
        parts.levels.push_back(inflated(file.substr(at + 14, length)));
        at += 14 + length;
    }
    parts.rest = inflated(file.substr(at));
    return parts;
}

std::string join(const Parts& parts)
{
    std::string body = chunk("TGIN", 1, parts.settings);
    for (const std::string& level : parts.levels)
        body += chunk("TLDA", 1, deflated(level));
    return parts.header + chunk("TERR", 2, body + deflated(parts.rest));
}

// The engine on a GL window with a terrain "Terrains/Ground.terrain" in the project's assets.
class TerrainFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.startWithResources()) << host.error;
        std::filesystem::create_directories(assets() + "Terrains");
        engine.vegetationManager->initPagedGeometry();
        engine.reportSink = [this](int type, const std::string& text)
        {
            if (type == Engine::ReportError)
                errors.push_back(text);
        };
        ASSERT_EQ(engine.vegetationManager->loadTerrain(0, 0, path()), "Terrains/Ground.terrain");
    }
    void TearDown() override { engine.reportSink = nullptr; }

    std::string assets() const { return project.path() + "Assets/"; }
    std::string path() const { return assets() + "Terrains/Ground.terrain"; }
    Ogre::Terrain* terrain() const { return engine.vegetationManager->getTerrain(); }
    void raise(long x, long y, float height)
    {
        terrain()->setHeightAtPoint(x, y, height);
        terrain()->update(true);
    }

    TempFolder project{"orvik-terrain-file"};
    EngineTestHost host{project.path()};
    std::vector<std::string> errors;
};
}

// What OGRE itself writes, at every size the Terrain window offers and with none to more layers than the material
// draws, passes the check; the save through a temporary file writes exactly those bytes.
TEST_F(TerrainFileTest, everyTerrainOgreWritesPassesTheCheckAndTheSafeSaveWritesTheSameBytes)
{
    const struct
    {
        int points;
        int layers;
    } cases[] = {{65, 0}, {129, 1}, {257, 5}, {513, 6}, {1025, 10}, {2049, 2}};
    const Ogre::StringVector names = {"Terrain/default_diffuse.jpg", "Terrain/default_normal.jpg"};
    for (const auto& step : cases)
    {
        SCOPED_TRACE(step.points);
        ASSERT_TRUE(engine.vegetationManager->resizeTerrain(step.points));
        while (terrain()->getLayerCount() > step.layers)
            terrain()->removeLayer(static_cast<Ogre::uint8>(terrain()->getLayerCount() - 1));
        while (terrain()->getLayerCount() < step.layers)
            terrain()->addLayer(100.0f, &names);
        raise(step.points / 3, step.points / 5, 12.5f);
        const std::string own = assets() + "Terrains/Own.terrain";
        terrain()->save(own);
        ASSERT_EQ(TerrainFile::save(*terrain(), path()), "");
        const std::string bytes = readBytes(path());
        EXPECT_EQ(TerrainFile::check(bytes), "");
        EXPECT_TRUE(bytes == readBytes(own)) << "OGRE's own bytes";
    }
    EXPECT_TRUE(errors.empty());
}

// Damaged files of each kind are refused with their reason, and so is a sound file cut anywhere.
TEST_F(TerrainFileTest, damagedFilesAreRefusedWithTheirReasonAndSoIsASoundFileCutAnywhere)
{
    raise(20, 30, 5.0f);
    const std::string sound = readBytes(path());
    ASSERT_EQ(TerrainFile::save(*terrain(), path()), "");
    const std::string file = readBytes(path());
    ASSERT_EQ(TerrainFile::check(file), "");
    ASSERT_FALSE(file == sound) << "the raised point was saved";
    const Parts parts = split(file);
    ASSERT_EQ(join(parts), file) << "the test's own writer gives OGRE's bytes";

    const auto changed = [&](const std::function<void(Parts&)>& change)
    {
        Parts copy = parts;
        change(copy);
        return join(copy);
    };
    const auto setU16 = [](std::string& bytes, std::size_t at, std::uint16_t value)
    { std::memcpy(&bytes[at], &value, sizeof value); };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"garbage", std::string(200, '\x5A'), "the file's header is missing or damaged"},
        {"empty", std::string(), "the file's header is cut short"},
        {"half", file.substr(0, file.size() / 2), "the terrain is cut short"},
        {"a changed chunk length", [&] { std::string b = file; b[21]++; return b; }(),
         "the terrain is missing or damaged"},
        {"a size of 100 points", changed([&](Parts& p) { setU16(p.settings, 1, 100); }),
         "the terrain is 100 points wide"},
        {"a batch larger than the terrain", changed([&](Parts& p) { setU16(p.settings, 7, 257); }),
         "the terrain's batch sizes do not fit it"},
        {"an infinite world size", changed([&](Parts& p) { float w = INFINITY; std::memcpy(&p.settings[3], &w, 4); }),
         "the terrain's world size is not a finite number"},
        {"a level short of points", changed([&](Parts& p) { p.levels[0].resize(p.levels[0].size() - 8); }),
         "a level of heights has the wrong number of points"},
        {"a level missing", changed([&](Parts& p) { p.levels.pop_back(); }), "a level of heights is missing or damaged"},
        {"a height that is not a number", changed([&](Parts& p) { std::memcpy(&p.levels[2][0], &nan, 4); }),
         "a height is not a finite number"},
        {"the maps cut short", changed([&](Parts& p) { p.rest.resize(p.rest.size() / 2); }), "the blend data is cut short"},
        {"a sampler's element past its channels",
         changed([&](Parts& p) { p.rest[p.rest.find("TSEL") + 14 + 2] = 3; }), "a layer element does not fit its sampler"},
        {"a derived map of a name OGRE does not know (the fuzz target's, which hung OGRE)",
         changed([&](Parts& p) { p.rest[p.rest.find("normalmap") + 6] = '\x01'; }),
         "a derived map has a name OGRE does not know"},
        {"a settings chunk longer than its fields", changed([&](Parts& p) { p.settings += '\0'; }),
         "the terrain's settings holds more than its fields"},
        {"a normal map of another size",
         changed([&](Parts& p) { setU16(p.rest, p.rest.find("normalmap") + 9, 128); }),
         "the normal map does not match the terrain's size"},
    };
    for (const auto& item : cases)
        EXPECT_EQ(TerrainFile::check(item.bytes), item.reason) << item.name;
    // A sound file of another layer declaration than the engine's material takes: OGRE gives up on it and then
    // waits for it for good, so the load refuses it.
    const Ogre::TerrainLayerDeclaration& engines =
        engine.vegetationManager->terrainOptions->getDefaultMaterialGenerator()->getLayerDeclaration();
    const std::string renamed = changed([&](Parts& p) { p.rest[p.rest.find("albedo_specular")] = 'A'; });
    EXPECT_EQ(TerrainFile::check(renamed), "");
    EXPECT_EQ(TerrainFile::check(renamed, &engines),
              "its layer declaration is not the one the engine's terrain material takes");
    EXPECT_EQ(TerrainFile::check(file, &engines), "");
    writeBytes(path(), renamed);
    EXPECT_EQ(engine.vegetationManager->loadTerrain(0, 0, path()), "");
    writeBytes(path(), file);
    // Every cut through the chunk headers and the levels, then every 37th byte through the maps' stream.
    for (std::size_t cut = 0; cut < file.size(); cut += cut < 600 ? 1 : 37)
    {
        if (TerrainFile::check(file.substr(0, cut)).empty())
            ADD_FAILURE() << "the file cut to " << cut << " bytes passed";
    }
}

// A scene whose terrain file is damaged opens without that terrain, names the file in the console and leaves the
// file as it is; the scene saved again keeps the terrain's record. Dropping such a file does the same.
TEST_F(TerrainFileTest, aSceneWithADamagedTerrainOpensWithoutItAndKeepsTheFileAndItsRecord)
{
    const std::string scene = assets() + "Level.scene";
    SceneSerializer().SaveScene(engine.sceneManager, scene);
    const std::string sound = readBytes(path());
    for (const std::string& damaged : {std::string(200, '\x5A'), sound.substr(0, sound.size() / 2)})
    {
        writeBytes(path(), damaged);
        errors.clear();
        ASSERT_TRUE(SceneSerializer().LoadScene(engine.sceneManager, scene));
        EXPECT_EQ(terrain(), nullptr);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("The terrain file Terrains/Ground.terrain cannot be read"), std::string::npos)
            << errors[0];
        EXPECT_TRUE(readBytes(path()) == damaged) << "the file is kept";

        SceneSerializer().SaveScene(engine.sceneManager, scene);
        writeBytes(path(), sound);
        ASSERT_TRUE(SceneSerializer().LoadScene(engine.sceneManager, scene));
        EXPECT_NE(terrain(), nullptr) << "the saved scene still names the terrain";

        writeBytes(path(), damaged);
        errors.clear();
        EXPECT_EQ(engine.vegetationManager->loadTerrain(0, 0, path()), "") << "a dropped file";
        EXPECT_EQ(errors.size(), 1u);
        writeBytes(path(), sound);
    }
}

// Opening a scene and saving it unchanged leaves its terrain file alone; a change is written through a new file
// renamed over the old one.
TEST_F(TerrainFileTest, aTerrainIsWrittenOnlyWhenItChangedAndThenThroughANewFile)
{
    const std::string scene = assets() + "Level.scene";
    SceneSerializer().SaveScene(engine.sceneManager, scene);
    struct stat first{};
    ASSERT_EQ(::stat(path().c_str(), &first), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

    ASSERT_TRUE(SceneSerializer().LoadScene(engine.sceneManager, scene));
    ASSERT_NE(terrain(), nullptr);
    SceneSerializer().SaveScene(engine.sceneManager, scene);
    struct stat opened{};
    ASSERT_EQ(::stat(path().c_str(), &opened), 0);
    EXPECT_EQ(opened.st_ino, first.st_ino);
    EXPECT_EQ(opened.st_mtim.tv_nsec, first.st_mtim.tv_nsec);
    EXPECT_EQ(opened.st_mtim.tv_sec, first.st_mtim.tv_sec);

    raise(10, 10, 3.0f);
    SceneSerializer().SaveScene(engine.sceneManager, scene);
    struct stat changed{};
    ASSERT_EQ(::stat(path().c_str(), &changed), 0);
    EXPECT_NE(changed.st_ino, first.st_ino) << "a new file took the old one's name";
    ASSERT_TRUE(SceneSerializer().LoadScene(engine.sceneManager, scene));
    EXPECT_FLOAT_EQ(terrain()->getHeightAtPoint(10, 10), 3.0f);
}

// A save killed at any moment leaves the old file or the new one whole. The saving runs in a child process that
// writes two versions in turn until it is killed.
TEST_F(TerrainFileTest, aSaveKilledAtAnyMomentLeavesTheOldOrTheNewFileWhole)
{
    // Heights only, as the child writes them: the child has none of OGRE's worker threads for derived maps.
    terrain()->setHeightAtPoint(40, 40, 1.0f);
    ASSERT_EQ(TerrainFile::save(*terrain(), path()), "");
    const std::string one = readBytes(path());
    terrain()->setHeightAtPoint(40, 40, 2.0f);
    ASSERT_EQ(TerrainFile::save(*terrain(), path()), "");
    const std::string two = readBytes(path());
    ASSERT_FALSE(one == two);

    std::mt19937 random(7);
    constexpr int KILLS = 60;
    int whole = 0;
    std::set<std::string> contents;
    for (int kill = 0; kill < KILLS; ++kill)
    {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            // The two versions the parent wrote, in turn.
            for (float height = 1.0f;; height = 3.0f - height)
            {
                terrain()->setHeightAtPoint(40, 40, height);
                TerrainFile::save(*terrain(), path());
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(500, 150000)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A file cut or torn anywhere fails the check (see the cuts above); the child's two versions pass it.
        const std::string left = readBytes(path());
        contents.insert(left);
        if (TerrainFile::check(left).empty())
            ++whole;
        else
            ADD_FAILURE() << "kill " << kill << " left " << left.size() << " bytes that are not a whole file";
    }
    EXPECT_EQ(whole, KILLS);
    // The child's saves went through: the kills found more than the parent's last file.
    EXPECT_GT(contents.size(), 1u);
    EXPECT_LE(contents.size(), 3u) << "the parent's last file and the child's two versions";
    // The next save removes what the killed ones left.
    ASSERT_EQ(TerrainFile::save(*terrain(), path()), "");
    int temporaries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(assets() + "Terrains"))
        temporaries += entry.path().filename().string().rfind(".Ground.terrain.tmp-", 0) == 0 ? 1 : 0;
    EXPECT_EQ(temporaries, 0);
}

// The slot takes a second terrain: the first one's collider goes with it and its unsaved sculpting is saved.
TEST_F(TerrainFileTest, aSecondTerrainInTheSlotRemovesTheFirstsColliderAndSavesItsChanges)
{
    btDiscreteDynamicsWorld* world = engine.physicsManager->getWorld();
    ASSERT_NE(world, nullptr);
    const int bodies = world->getNumCollisionObjects();
    raise(64, 64, 7.0f);
    ASSERT_NE(engine.vegetationManager->loadTerrain(0, 0, assets() + "Terrains/Other.terrain"), "");
    EXPECT_EQ(engine.vegetationManager->terrainFiles.size(), 1u);
    EXPECT_EQ(world->getNumCollisionObjects(), bodies) << "one collider for the one terrain";
    ASSERT_EQ(engine.vegetationManager->loadTerrain(0, 0, path()), "Terrains/Ground.terrain");
    EXPECT_FLOAT_EQ(terrain()->getHeightAtPoint(64, 64), 7.0f) << "the sculpting was saved with the terrain";
}

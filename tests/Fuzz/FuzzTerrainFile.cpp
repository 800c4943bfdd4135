// A ".terrain" file of the assets folder: checked, and when the check lets it through, read by OGRE into the slot
// as a scene or a drop does, drawn once and removed. OGRE needs the engine on GL (DISPLAY set, as for the tests).
//
// Besides plain byte changes, the target's own mutation takes the file apart (settings chunk, the levels' and the
// maps' zlib streams, unpacked), changes a part and puts the file together with sound lengths and checksums, so
// that the inputs reach OGRE's reading behind the checks of the file's structure.
#include "FuzzTarget.h"

#include "Support/Engine/EngineTestHost.h"

#include "Engine/Services/Engine.h"
#include "Engine/Terrain/TerrainFile.h"
#include "Engine/Terrain/VegetationManager.h"

#include <OgreLogManager.h>
#include <Terrain/OgreTerrain.h>

#include <boost/filesystem.hpp>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace
{
EngineTestHost* host = nullptr;
std::string assets;

std::string readBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::uint32_t u32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value;
    std::memcpy(&value, &bytes[at], sizeof value);
    return value;
}

std::string chunk(const char* id, std::uint16_t version, const std::string& data)
{
    const auto length = static_cast<std::uint32_t>(data.size());
    std::uint32_t name;
    std::memcpy(&name, id, 4);
    const std::uint32_t hash = TerrainFile::chunkChecksum(name, version, length);
    std::string bytes(id, 4);
    bytes.append(reinterpret_cast<const char*>(&version), sizeof version);
    bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
    bytes.append(reinterpret_cast<const char*>(&hash), sizeof hash);
    return bytes + data;
}

std::string packed(const std::string& data)
{
    std::string out(compressBound(data.size()), '\0');
    uLongf size = out.size();
    compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(data.data()), data.size(), 1);
    out.resize(size);
    return out;
}

bool unpacked(const std::string& data, std::string& out)
{
    out.assign(std::size_t(16) << 20, '\0');
    uLongf size = out.size();
    if (uncompress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(data.data()),
                   data.size()) != Z_OK)
        return false;
    out.resize(size);
    return true;
}

// The parts of a sound file; false for bytes that are not laid out as one.
struct Parts
{
    std::string header, settings, rest;
    std::vector<std::string> levels;
};

bool split(const std::string& file, Parts& parts)
{
    if (file.size() < 43 || file.compare(15, 4, "TERR") != 0 || file.compare(29, 4, "TGIN") != 0)
        return false;
    parts.header = file.substr(0, 15);
    std::size_t at = 29;
    const std::uint32_t settings = u32(file, at + 6);
    if (settings > file.size() - at - 14)
        return false;
    parts.settings = file.substr(at + 14, settings);
    at += 14 + settings;
    while (at + 14 <= file.size() && file.compare(at, 4, "TLDA") == 0)
    {
        const std::uint32_t length = u32(file, at + 6);
        std::string level;
        if (length > file.size() - at - 14 || !unpacked(file.substr(at + 14, length), level))
            return false;
        parts.levels.push_back(level);
        at += 14 + length;
    }
    return unpacked(file.substr(at), parts.rest);
}

std::string join(const Parts& parts)
{
    std::string body = chunk("TGIN", 1, parts.settings);
    for (const std::string& level : parts.levels)
        body += chunk("TLDA", 1, packed(level));
    return parts.header + chunk("TERR", 2, body + packed(parts.rest));
}

// One value of a part changed to one that readers tend to trip on.
void poke(std::string& part, std::mt19937_64& random, std::size_t window)
{
    if (part.empty())
        return;
    const std::size_t at = random() % std::min(part.size(), window);
    static const std::uint32_t values[] = {0, 1, 2, 3, 0x7F, 0x80, 0xFF, 0x100, 0x101, 0x401, 0x801, 0xFFFF, 0x7FC00000,
                                           0x7F800000, 0xFF800000, 0x4F000000, 0xFFFFFFFF};
    const std::uint32_t value = values[random() % (sizeof values / sizeof values[0])];
    const std::size_t width = std::size_t(1) << (random() % 3);
    for (std::size_t byte = 0; byte < width && at + byte < part.size(); ++byte)
        part[at + byte] = static_cast<char>(value >> (8 * byte));
}
}

std::vector<std::string> fuzzSeeds()
{
    const std::string project =
        boost::filesystem::temp_directory_path().string() + "/orvik-fuzz-" + std::to_string(::getpid()) + "/";
    host = new EngineTestHost(project);
    if (!host->startWithResources())
    {
        std::fprintf(stderr, "the engine does not start: %s\n", host->error.c_str());
        std::exit(2);
    }
    std::atexit(
        []
        {
            delete host;
            host = nullptr;
            boost::filesystem::remove_all(assets);
        });
    Ogre::LogManager::getSingleton().getDefaultLog()->setLogDetail(Ogre::LL_LOW);
    engine.reportSink = [](int, const std::string&) {};
    assets = project + "Assets/";
    engine.vegetationManager->initPagedGeometry();

    std::vector<std::string> seeds;
    const Ogre::StringVector names = {"Terrain/default_diffuse.jpg", "Terrain/default_normal.jpg"};
    const struct
    {
        int points;
        int layers;
    } kinds[] = {{65, 0}, {129, 2}, {257, 5}};
    for (const auto& kind : kinds)
    {
        const std::string path = assets + "Seed.terrain";
        engine.vegetationManager->loadTerrain(0, 0, path);
        VegetationManager& vegetation = *engine.vegetationManager;
        vegetation.resizeTerrain(kind.points);
        Ogre::Terrain* terrain = vegetation.getTerrain();
        while (terrain->getLayerCount() > kind.layers)
            terrain->removeLayer(static_cast<Ogre::uint8>(terrain->getLayerCount() - 1));
        while (terrain->getLayerCount() < kind.layers)
            terrain->addLayer(50.0f, &names);
        terrain->setHeightAtPoint(kind.points / 3, kind.points / 4, 20.0f);
        terrain->update(true);
        TerrainFile::save(*terrain, path);
        seeds.push_back(readBytes(path));
        vegetation.removeTerrain();
        std::remove(path.c_str());
    }
    return seeds;
}

bool fuzzRead(const std::string& bytes)
{
    if (!TerrainFile::check(bytes).empty())
        return false;
    // What the check lets through OGRE reads, draws and lets go again; whatever breaks there is a finding. A hang
    // leaves the input in "last-input" of the target's project folder.
    const std::string path = assets + "Fuzz.terrain";
    {
        std::ofstream last(assets + "../last-input", std::ios::binary | std::ios::trunc);
        last.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const bool loaded = !engine.vegetationManager->loadTerrain(0, 0, path).empty();
    host->renderFrame();
    engine.vegetationManager->removeTerrain();
    std::remove(path.c_str());
    return loaded;
}

void fuzzMutate(std::string& bytes, std::mt19937_64& random)
{
    Parts parts;
    if (!split(bytes, parts))
        return;
    switch (random() % 4)
    {
    case 0: poke(parts.settings, random, parts.settings.size()); break;
    case 1:
        if (!parts.levels.empty())
        {
            std::string& level = parts.levels[random() % parts.levels.size()];
            if (random() % 4 == 0)
                level.resize(random() % (level.size() + 16));
            else
                poke(level, random, level.size());
        }
        break;
    case 2: poke(parts.rest, random, 400); break;
    default:
    {
        // The maps after the blend data: their names and sizes.
        const std::size_t at = parts.rest.find("TDDA");
        if (at != std::string::npos)
        {
            std::string tail = parts.rest.substr(at);
            poke(tail, random, 40);
            parts.rest = parts.rest.substr(0, at) + tail;
        }
        break;
    }
    }
    bytes = join(parts);
}

#include "ScriptFuzzing.h"

#include "Support/Engine/EngineTestHost.h"

#include "Engine/OgreExtensions/CubemapManager.h"
#include "Engine/OgreExtensions/MaterialScriptTranslators.h"

#include <OgreDataStream.h>
#include <OgreException.h>
#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgreResourceGroupManager.h>
#include <OgreScriptCompiler.h>

#include <boost/filesystem.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <unistd.h>

namespace
{
// A group of its own, so that clearing it after each input leaves the engine's own materials alone.
const char* const GROUP = "FuzzScripts";

EngineTestHost* host = nullptr;
std::string lastInputPath;

std::size_t resourcesInGroup(Ogre::ResourceManager& manager)
{
    std::size_t count = 0;
    for (const auto& entry : manager.getResourceIterator())
        count += entry.second->getGroup() == GROUP ? 1 : 0;
    return count;
}
}

void startEngineForScripts()
{
    const std::string project =
        boost::filesystem::temp_directory_path().string() + "/orvik-fuzz-" + std::to_string(::getpid()) + "/";
    host = new EngineTestHost(project);
    lastInputPath = project + "last-input";
    std::fprintf(stderr, "each input is written to %s before it is read\n", lastInputPath.c_str());
    if (!host->startWithResources())
    {
        std::fprintf(stderr, "the engine does not start: %s\n", host->error.c_str());
        std::exit(2);
    }
    // The engine goes before the static objects that its start made, which its shutdown still reaches.
    std::atexit(
        []
        {
            delete host;
            host = nullptr;
        });
    Ogre::ResourceGroupManager::getSingleton().createResourceGroup(GROUP);
    // Every damaged input is reported in the log; only the findings matter here.
    Ogre::LogManager::getSingleton().getDefaultLog()->setLogDetail(Ogre::LL_LOW);
}

bool compileScript(const std::string& fileName, const std::string& bytes)
{
    // Mono, which the engine starts, takes a segmentation fault over and ends the program in its own way, past
    // the driver's hooks; the input that caused it is then still in this file.
    {
        std::ofstream last(lastInputPath, std::ios::binary | std::ios::trunc);
        last.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    CubemapManager& cubemaps = CubemapManager::getSingleton();
    const std::size_t before = resourcesInGroup(materials) + resourcesInGroup(cubemaps);
    // As the resource groups read a project's scripts: checked first, left out when OGRE throws. Nothing may
    // escape it, so an exception here is a finding.
    Ogre::DataStreamPtr stream(
        new Ogre::MemoryDataStream(fileName, const_cast<char*>(bytes.data()), bytes.size(), false, true));
    compileCheckedScript(stream, GROUP);
    const bool made = resourcesInGroup(materials) + resourcesInGroup(cubemaps) > before;
    Ogre::ResourceGroupManager::getSingleton().clearResourceGroup(GROUP);
    return made;
}

// A ".cubemap" script of the assets folder.
#include "FuzzTarget.h"
#include "ScriptFuzzing.h"

#include <OgreResourceGroupManager.h>

#include "Engine/OgreExtensions/CubemapManager.h"
#include "Engine/OgreExtensions/CubemapSerializer.h"

std::vector<std::string> fuzzSeeds()
{
    // Runs first because the cubemap manager below depends on it. The driver's replay mode also
    // calls this function just for that set-up.
    startEngineForScripts();
    CubemapPtr sky = CubemapManager::getSingleton().create("Sky.cubemap", "FuzzScripts");
    sky->setTextureFront("Sky/front.png");
    sky->setTextureBack("Sky/back.png");
    sky->setTextureLeft("Sky/left.png");
    sky->setTextureRight("Sky/right.png");
    sky->setTextureUp("Sky/up.png");
    sky->setTextureDown("Sky/down.png");
    const std::string script = CubemapSerializer::write(*sky);
    // The script is already written, so the group can be emptied; the original cubemap then
    // doesn't stay registered there while scripts are read.
    Ogre::ResourceGroupManager::getSingleton().clearResourceGroup("FuzzScripts");
    return {script};
}

bool fuzzRead(const std::string& bytes)
{
    return compileScript("fuzz.cubemap", bytes);
}

std::vector<std::string> fuzzFaultSeeds()
{
    return scriptFaultSeeds();
}

void fuzzMutate(std::string& bytes, std::mt19937_64& random)
{
    mutateScript(bytes, random);
}

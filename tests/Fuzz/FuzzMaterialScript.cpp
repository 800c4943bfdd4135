// A ".material" script of the assets folder.
#include "FuzzTarget.h"
#include "ScriptFuzzing.h"

#include <OgreResourceGroupManager.h>

#include "Engine/OgreExtensions/MaterialScriptWriter.h"

#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreTechnique.h>

// Builds a material in the running engine and writes it out as script text, so the seed has the
// form the project's own writer produces. Inputs then go through the script compiler, while the
// fault seeds and mutations come from helpers shared with the particle target.
std::vector<std::string> fuzzSeeds()
{
    // Must come first: the material manager's singleton exists only once the engine runs.
    startEngineForScripts();
    Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().create("Crate", "FuzzScripts");
    Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
    pass->setDiffuse(0.5f, 0.4f, 0.3f, 1.0f);
    pass->setSceneBlending(Ogre::SBT_TRANSPARENT_ALPHA);
    pass->createTextureUnitState("Crate.png");
    const std::string script = MaterialScriptWriter::write(material);
    // The script is already plain text here, so the group can go; a material left behind would
    // keep the name "Crate" taken.
    Ogre::ResourceGroupManager::getSingleton().clearResourceGroup("FuzzScripts");
    return {script};
}

bool fuzzRead(const std::string& bytes)
{
    return compileScript("fuzz.material", bytes);
}

std::vector<std::string> fuzzFaultSeeds()
{
    return scriptFaultSeeds();
}

void fuzzMutate(std::string& bytes, std::mt19937_64& random)
{
    mutateScript(bytes, random);
}

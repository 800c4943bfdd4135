#include "Engine/DeferredShading/MaterialGenerator.h"

#include <OgreGpuProgramManager.h>
#include <OgrePass.h>
#include <OgreTechnique.h>

namespace
{
// A copy of a template can serve several permutations (the template depends on fewer bits than the programs),
// so a pass whose program belongs to another permutation gets this one's, not only an empty pass.
void useProgram(Ogre::Pass* pass, Ogre::GpuProgramType type, const Ogre::GpuProgramPtr& program)
{
    if (!program)
        return;
    if (pass->hasGpuProgram(type) && pass->getGpuProgram(type) == program)
        return;
    const Ogre::String& name = program->getName();
    if (!Ogre::GpuProgramManager::getSingleton().getByName(name, Ogre::RGN_AUTODETECT, true))
        return;
    pass->setGpuProgram(type, name, true);
}
}

MaterialGenerator::~MaterialGenerator()
{
    delete impl;
}

Ogre::MaterialPtr MaterialGenerator::materialFor(Perm permutation, const std::string& suffix)
{
    Ogre::MaterialPtr material = impl->generateTemplateMaterial(permutation & templateMaterialMask, suffix);
    if (!material)
        return material;

    Ogre::GpuProgramPtr vertexProgram = impl->generateVertexShader(permutation & vertexProgramMask);
    Ogre::GpuProgramPtr fragmentProgram = impl->generateFragmentShader(permutation & fragmentProgramMask);

    Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
    useProgram(pass, Ogre::GPT_VERTEX_PROGRAM, vertexProgram);
    useProgram(pass, Ogre::GPT_FRAGMENT_PROGRAM, fragmentProgram);
    return material;
}

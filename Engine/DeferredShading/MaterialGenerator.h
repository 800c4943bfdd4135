#pragma once

#include <OgreGpuProgram.h>
#include <OgreMaterial.h>

#include <string>

// Turns a feature bit set (a permutation) into a material: a template copy from the implementation, into which
// it puts the vertex and fragment programs of the permutation. What each part depends on is given by masks.
class MaterialGenerator
{
public:
    typedef Ogre::uint32 Perm;

    // The three parts of a material, built by a concrete generator.
    class Impl
    {
    public:
        virtual ~Impl() = default;
        virtual Ogre::GpuProgramPtr generateVertexShader(Perm permutation) = 0;
        virtual Ogre::GpuProgramPtr generateFragmentShader(Perm permutation) = 0;
        virtual Ogre::MaterialPtr generateTemplateMaterial(Perm permutation, std::string suffix) = 0;
    };

    virtual ~MaterialGenerator();

    // The material of a permutation; `suffix` names the copy of the template (empty when there is none).
    Ogre::MaterialPtr materialFor(Perm permutation, const std::string& suffix);

    Impl* impl = nullptr; // owned
    std::string materialBaseName;
    Perm vertexProgramMask = 0;
    Perm fragmentProgramMask = 0;
    Perm templateMaterialMask = 0;
};

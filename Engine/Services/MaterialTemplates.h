#pragma once

#include <OgreMaterial.h>

#include <string>

// The starting contents of a new ".material" asset: the Create menu's materials and the materials of imported
// models. The engine's model import needs them too, so they live here; the editor reaches them through
// `AssetFileWriter`. Main thread only.
namespace MaterialTemplates
{
enum Kind
{
    StandardForward = 0,
    StandardDeferred = 1,
    EmptyForward = 2,
    EmptyDeferred = 3
};

// Registers the material folder + name + ".material" in group "Assets", fills it with the kind's technique and
// writes it to the assets folder. Empty when a material of that name is registered already or the kind is not
// one of the four; nothing is registered then. A file that cannot be written leaves the material registered
// without a file and its origin unset: the caller looks for the file.
Ogre::MaterialPtr createMaterial(const std::string& name, const std::string& folder, int kind);

// Each replaces the material's techniques with its kind's one and, for a non-empty name, writes the material to
// the assets path + folder + name + ".material" and links it to that file. Each returns the material.
Ogre::MaterialPtr addForwardStandardTechnique(const Ogre::MaterialPtr& material, const std::string& name,
                                              const std::string& folder);
Ogre::MaterialPtr addDeferredStandardTechnique(const Ogre::MaterialPtr& material, const std::string& name,
                                               const std::string& folder);
Ogre::MaterialPtr addForwardEmptyTechnique(const Ogre::MaterialPtr& material, const std::string& name,
                                           const std::string& folder);
Ogre::MaterialPtr addDeferredEmptyTechnique(const Ogre::MaterialPtr& material, const std::string& name,
                                            const std::string& folder);

// Writes the material as its file holds it (the engine's additions included) to the assets path + folder + name
// + ".material" and sets its origin to folder + name + ".material"; false, with the reason in OGRE's log, when
// the file cannot be written.
bool writeMaterialFile(const Ogre::MaterialPtr& material, const std::string& name, const std::string& folder);
}

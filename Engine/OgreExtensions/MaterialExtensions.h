#pragma once

#include "Engine/OgreExtensions/PreprocessorDefine.h"
#include "Engine/OgreExtensions/ProgramSharedParameter.h"

#include <OgreMaterial.h>

// What the engine keeps beside OGRE's materials: each pass's define list (in the pass's user bindings), each
// material's shared parameters, the cubemap named by a texture unit and the flag of define-variant programs
// (side tables keyed by resource name, emptied when OGRE removes the resource).
class MaterialExtensions
{
public:
    // Sets the flag of an existing entry in place, else appends the name at the end.
    static void setPreprocessorDefine(Ogre::Pass* pass, const Ogre::String& name, bool enabled);
    static void removePreprocessorDefine(Ogre::Pass* pass, const Ogre::String& name);
    static const PreprocessorDefineList& getPreprocessorDefines(const Ogre::Pass* pass);

    // Overwrites a record of the same name in place, else appends it; with `apply`, also sets it on every
    // pass of every technique, supported or not.
    static void setProgramSharedParameter(Ogre::Material* material, const ProgramSharedParameter& parameter,
                                          bool apply = true);
    // A default record (type None) when the material has none of that name.
    static ProgramSharedParameter getProgramSharedParameter(const Ogre::Material* material, const Ogre::String& name);
    static bool hasProgramSharedParameter(const Ogre::Material* material, const Ogre::String& name);
    static const ProgramSharedParameterList& getProgramSharedParameters(const Ogre::Material* material);
    // Sets the record on the pass's vertex and fragment programs that declare its name; true when one does.
    static bool applyProgramSharedParameter(Ogre::Pass* pass, const ProgramSharedParameter& parameter);
    // Every record on every pass of the supported techniques: what each compilation of the material ends with.
    static void applyProgramSharedParameters(Ogre::Material* material);
    // OGRE's compilation followed by the shared parameters; loading a material does the same by itself.
    static void compileMaterial(Ogre::Material* material);
    // OGRE's clone plus the define lists and what the side tables hold (shared parameters, cubemap names).
    static Ogre::MaterialPtr cloneMaterial(const Ogre::MaterialPtr& material, const Ogre::String& newName);

    // The name of the cubemap that a texture unit refers to ("cubemap_ref"); empty for none.
    static void setTextureUnitCubemapName(const Ogre::TextureUnitState* unit, const Ogre::String& cubemapName);
    static Ogre::String getTextureUnitCubemapName(const Ogre::TextureUnitState* unit);
    // Drops the entry of a unit that its material no longer holds; the unit itself is never touched.
    static void forgetTextureUnit(const Ogre::Material* material, const Ogre::TextureUnitState* unit);

    // Programs that `Engine::applyPassDefines` created; a pass stage using one is never given a variant again.
    static void setDefinesVariant(const Ogre::String& programName, bool isVariant);
    static bool isDefinesVariant(const Ogre::String& programName);

    // Drops what the side tables hold for a material, before its script defines it anew.
    static void forgetMaterial(const Ogre::String& materialName);

    // Starts and stops following OGRE's removal and loading of resources.
    static void install();
    static void uninstall();
};

#pragma once

#include <OgreDataStream.h>
#include <OgreScriptLoader.h>
#include <OgreScriptTranslator.h>

#include <functional>

namespace Ogre
{
// Reads a pass's "preprocessor_defines" block: entries "define", a name and "on" or "off".
class PreprocessorDefinesTranslator : public ScriptTranslator
{
public:
    void translate(ScriptCompiler* compiler, const AbstractNodePtr& node) override;
};

// Reads a material's "program_shared_parameters" block: entries of a uniform name, a type word and values.
class ProgramSharedParametersTranslator : public ScriptTranslator
{
public:
    void translate(ScriptCompiler* compiler, const AbstractNodePtr& node) override;
};

// Reads the texture-unit attribute "cubemap_ref", which the compiler listener turns into a child object so
// that it reaches the engine in its place among OGRE's attributes.
class CubemapReferenceTranslator : public ScriptTranslator
{
public:
    void translate(ScriptCompiler* compiler, const AbstractNodePtr& node) override;
};
}

// The id that OGRE's script compiler gave one of the engine's script words ("preprocessor_defines",
// "cubemap_ref", ...); 0 for a word the engine does not add or before installation.
Ogre::uint32 materialScriptWordId(const Ogre::String& word);

// The translator of top-level "cubemap" objects of ".cubemap" scripts; until one is set they are skipped.
void setCubemapScriptTranslator(Ogre::ScriptTranslator* translator);
// Gives a texture unit the cube texture of the named cubemap of the material's group; until one is set,
// no cubemap is found and the unit is left without frames.
typedef std::function<void(Ogre::TextureUnitState* unit, const Ogre::String& cubemapName, const Ogre::String& group)>
    CubemapReferenceResolver;
void setCubemapReferenceResolver(CubemapReferenceResolver resolver);

// Registers the engine's script words, translators, compiler listener and the ".cubemap" script loader with
// OGRE, and starts the material side tables. Call after OGRE's root exists and before resource groups are
// initialised; calling it twice does nothing more.
void installMaterialScriptAdditions();
// Undoes the installation; call before OGRE's root is destroyed.
void uninstallMaterialScriptAdditions();

// Compiles one OGRE script (a ".material", ".program", ".cubemap", ...) as the resource groups do once the
// additions are installed: text that would crash OGRE's compiler, and a script that OGRE throws for, is left out
// with an error in the console naming the file. Through `loader` when given, else OGRE's script compiler manager;
// false when the script was left out.
bool compileCheckedScript(Ogre::DataStreamPtr& stream, const Ogre::String& group, Ogre::ScriptLoader* loader = nullptr);

#include "Engine/OgreExtensions/MaterialScriptTranslators.h"

#include "Engine/OgreExtensions/MaterialExtensions.h"
#include "Engine/OgreExtensions/ParticleScriptCheck.h"
#include "Engine/OgreExtensions/ScriptTextCheck.h"
#include "Engine/Services/Engine.h"

#include "Engine/OgreExtensions/CubemapManager.h"

#include <OgreGpuProgramManager.h>
#include <OgreHighLevelGpuProgramManager.h>
#include <OgreMaterialManager.h>
#include <OgreParticleSystemManager.h>
#include <OgreMaterial.h>
#include <OgrePass.h>
#include <OgreResourceGroupManager.h>
#include <OgreScriptCompiler.h>
#include <OgreScriptLoader.h>
#include <OgreTechnique.h>
#include <OgreStringConverter.h>
#include <OgreTextureUnitState.h>

#include <cstdlib>
#include <iterator>

#include <map>

namespace
{
// In this order, so that the ids follow one another as the engine's saved keyword table expects.
const char* const engineWords[] = {
    "cubemap",       "texture_front",        "texture_back", "texture_left",
    "texture_right", "texture_up",           "texture_down", "uv_type",
    "cubemap_ref",   "preprocessor_defines", "define",       "program_shared_parameters"};

std::map<Ogre::String, Ogre::uint32> wordIds;
Ogre::ScriptTranslator* cubemapScriptTranslator = nullptr;
CubemapReferenceResolver cubemapReferenceResolver;

bool isProgramDeclaration(Ogre::uint32 id)
{
    return id == Ogre::ID_VERTEX_PROGRAM || id == Ogre::ID_GEOMETRY_PROGRAM || id == Ogre::ID_FRAGMENT_PROGRAM;
}

Ogre::ObjectAbstractNode* parentObject(const Ogre::ObjectAbstractNode* object)
{
    return object->parent && object->parent->type == Ogre::ANT_OBJECT
               ? static_cast<Ogre::ObjectAbstractNode*>(object->parent)
               : nullptr;
}

// The parent's OGRE object, or null when the block does not stand inside one of that kind.
template <typename T> T* parentContext(const Ogre::ObjectAbstractNode* object)
{
    Ogre::ObjectAbstractNode* parent = parentObject(object);
    if (!parent)
        return nullptr;
    T** context = Ogre::any_cast<T*>(&parent->context);
    return context ? *context : nullptr;
}

std::vector<Ogre::String> valueTexts(const Ogre::AbstractNodeList& values)
{
    std::vector<Ogre::String> texts;
    for (const Ogre::AbstractNodePtr& value : values)
        texts.push_back(value->getValue());
    return texts;
}

class EngineTranslatorManager : public Ogre::ScriptTranslatorManager
{
public:
    Ogre::ScriptTranslator* getTranslator(const Ogre::AbstractNodePtr& node) override
    {
        if (node->type != Ogre::ANT_OBJECT)
            return nullptr;
        const Ogre::uint32 id = static_cast<Ogre::ObjectAbstractNode*>(node.get())->id;
        if (id == 0)
            return nullptr;
        if (id == materialScriptWordId("cubemap"))
            return cubemapScriptTranslator;
        if (id == materialScriptWordId("preprocessor_defines"))
            return &definesTranslator;
        if (id == materialScriptWordId("program_shared_parameters"))
            return &parametersTranslator;
        if (id == materialScriptWordId("cubemap_ref"))
            return &cubemapReferenceTranslator;
        return nullptr;
    }

private:
    Ogre::PreprocessorDefinesTranslator definesTranslator;
    Ogre::ProgramSharedParametersTranslator parametersTranslator;
    Ogre::CubemapReferenceTranslator cubemapReferenceTranslator;
};

// Lines that OGRE 1.12's pass and texture-unit translators read a fixed number of values from without counting
// them: with fewer they read past the end of the list and crash. Such lines are dropped with an error first.
struct CountedProperty
{
    Ogre::uint32 block; // the id of the block the line stands in
    Ogre::uint32 property;
    const char* word;
    std::size_t from; // lines with fewer values than this are OGRE's to judge ("point_size_attenuation on")
    std::size_t values;
};
const CountedProperty countedProperties[] = {
    {Ogre::ID_PASS, Ogre::ID_SEPARATE_SCENE_BLEND, "separate_scene_blend", 1, 2},
    {Ogre::ID_PASS, Ogre::ID_POINT_SIZE_ATTENUATION, "point_size_attenuation", 2, 4},
    {Ogre::ID_TEXTURE_UNIT, Ogre::ID_SCROLL, "scroll", 1, 2},
    {Ogre::ID_TEXTURE_UNIT, Ogre::ID_SCROLL_ANIM, "scroll_anim", 1, 2},
    {Ogre::ID_TEXTURE_UNIT, Ogre::ID_SCALE, "scale", 1, 2},
    {Ogre::ID_TEXTURE_UNIT, Ogre::ID_WAVE_XFORM, "wave_xform", 1, 6},
};

// OGRE gives an animated texture one entry per frame at once; a count beyond any real animation only exhausts
// the memory.
const unsigned long long MAXIMUM_ANIMATION_FRAMES = 1024;

// The frame count of "anim_texture <name> <count> <duration>" as OGRE reads it: the short form is told by a
// number in the second place.
bool frameCountTooLarge(const Ogre::PropertyAbstractNode& property)
{
    if (property.values.size() < 3)
        return false;
    const Ogre::AbstractNodePtr& second = *std::next(property.values.begin());
    if (second->type != Ogre::ANT_ATOM || !Ogre::StringConverter::isNumber(second->getValue()))
        return false;
    const std::string text = second->getValue();
    if (text.find('-') != std::string::npos)
        return true;
    return std::strtod(text.c_str(), nullptr) > double(MAXIMUM_ANIMATION_FRAMES) ||
           std::strtoull(text.c_str(), nullptr, 10) > MAXIMUM_ANIMATION_FRAMES;
}

// The reason to drop a property line before OGRE reads it, or empty.
std::string unsafePropertyReason(Ogre::uint32 block, const Ogre::PropertyAbstractNode& property)
{
    for (const CountedProperty& counted : countedProperties)
        if (counted.block == block && counted.property == property.id &&
            property.values.size() >= counted.from && property.values.size() < counted.values)
            return "\"" + std::string(counted.word) + "\" needs " + std::to_string(counted.values) +
                   " values; the line is skipped";
    // OGRE throws for a texture of no name, out of the whole group's initialisation.
    const bool textureLine = property.id == Ogre::ID_TEXTURE || property.id == Ogre::ID_CUBIC_TEXTURE ||
                             property.id == Ogre::ID_ANIM_TEXTURE;
    if (block == Ogre::ID_TEXTURE_UNIT && textureLine)
        for (const Ogre::AbstractNodePtr& value : property.values)
            if (value->type == Ogre::ANT_ATOM && value->getValue().empty())
                return "\"" + property.name + "\" needs file names that are not empty; the line is skipped";
    if (block == Ogre::ID_TEXTURE_UNIT && property.id == Ogre::ID_ANIM_TEXTURE && frameCountTooLarge(property))
        return "\"anim_texture\" may have at most " + std::to_string(MAXIMUM_ANIMATION_FRAMES) +
               " frames; the line is skipped";
    return std::string();
}

// OGRE makes a block of a header only when "{" and "}" are its last two children. A brace anywhere else leaves
// blocks below properties, and OGRE's variable lookup then reads such a property as a block and crashes. The
// text check refuses every such script it knows of; this one sees OGRE's own parse, so no other can slip through.
const Ogre::ConcreteNode* findStrayBrace(const Ogre::ConcreteNodeList& nodes, bool topLevel)
{
    for (auto node = nodes.begin(); node != nodes.end(); ++node)
    {
        const Ogre::ConcreteNodeType type = (*node)->type;
        const auto next = std::next(node);
        if (type == Ogre::CNT_LBRACE && (topLevel || next == nodes.end() || (*next)->type != Ogre::CNT_RBRACE ||
                                         std::next(next) != nodes.end()))
            return node->get();
        if (type == Ogre::CNT_RBRACE &&
            (topLevel || node == nodes.begin() || (*std::prev(node))->type != Ogre::CNT_LBRACE || next != nodes.end()))
            return node->get();
        if (const Ogre::ConcreteNode* stray = findStrayBrace((*node)->children, false))
            return stray;
    }
    return nullptr;
}

void dropUnsafeProperties(Ogre::ScriptCompiler* compiler, Ogre::AbstractNodeList& nodes, Ogre::uint32 block = 0)
{
    for (auto node = nodes.begin(); node != nodes.end();)
    {
        if ((*node)->type == Ogre::ANT_OBJECT)
        {
            auto* object = static_cast<Ogre::ObjectAbstractNode*>(node->get());
            dropUnsafeProperties(compiler, object->children, object->id);
        }
        if ((*node)->type == Ogre::ANT_PROPERTY)
        {
            const auto* property = static_cast<const Ogre::PropertyAbstractNode*>(node->get());
            const std::string reason = unsafePropertyReason(block, *property);
            if (!reason.empty())
            {
                compiler->addError(Ogre::ScriptCompiler::CE_FEWERPARAMETERSEXPECTED, property->file, property->line,
                                   reason);
                node = nodes.erase(node);
                continue;
            }
        }
        ++node;
    }
}

// OGRE's name for an error code, in the console's words.
std::string errorText(Ogre::uint32 code)
{
    std::string text = Ogre::ScriptCompiler::formatErrorCode(code);
    return text.empty() ? "error " + std::to_string(code) : text;
}

const char* declarationWord(Ogre::uint32 id)
{
    return id == Ogre::ID_MATERIAL ? "material" : "program";
}

// Why a material or program declaration cannot be made, in words naming both places, or empty: its name is taken
// in the group already (by an earlier script) or earlier in this script.
std::string duplicateDeclaration(Ogre::ScriptCompiler* compiler, const Ogre::ObjectAbstractNode& object,
                                 std::map<std::pair<Ogre::uint32, Ogre::String>, int>& declared)
{
    const bool material = object.id == Ogre::ID_MATERIAL;
    const Ogre::uint32 kind = material ? Ogre::ID_MATERIAL : Ogre::ID_VERTEX_PROGRAM;
    const std::string what = std::string("the ") + declarationWord(object.id) + " \"" + object.name + "\"";
    auto earlier = declared.find({kind, object.name});
    if (earlier != declared.end())
        return what + " is declared twice in " + object.file + ", at lines " + std::to_string(earlier->second) +
               " and " + std::to_string(object.line) + "; the one at line " + std::to_string(earlier->second) +
               " is used";
    // The engine makes its default material after the scripts are read, and would find its name taken.
    if (material && object.name == Engine::DEFAULT_MATERIAL && compiler->getResourceGroup() == "Assets")
        return what + " of " + object.file + " is declared already in the engine; the one in the engine is used";
    Ogre::ResourcePtr existing =
        material ? Ogre::ResourcePtr(Ogre::MaterialManager::getSingleton().getByName(object.name,
                                                                                      compiler->getResourceGroup()))
                 : Ogre::ResourcePtr(Ogre::GpuProgramManager::getSingleton().getByName(
                       object.name, compiler->getResourceGroup()));
    // A name of the global pool does not collide with one of a group of its own.
    if (existing && existing->getGroup() == compiler->getResourceGroup())
    {
        const std::string origin = existing->getOrigin().empty() ? "the engine" : existing->getOrigin();
        return what + " of " + object.file + " is declared already in " + origin + "; the one in " + origin +
               " is used";
    }
    declared[{kind, object.name}] = object.line;
    return std::string();
}

// Mends what would otherwise throw out of OGRE's translators, and moves "cubemap_ref" where a translator of
// the engine's can see it. Everything else goes on to the listener that was there before.
class EngineCompilerListener : public Ogre::ScriptCompilerListener
{
public:
    Ogre::ScriptCompilerListener* previous = nullptr;

    Ogre::ConcreteNodeListPtr importFile(Ogre::ScriptCompiler* compiler, const Ogre::String& name) override
    {
        return previous ? previous->importFile(compiler, name)
                        : Ogre::ScriptCompilerListener::importFile(compiler, name);
    }

    void preConversion(Ogre::ScriptCompiler* compiler, Ogre::ConcreteNodeListPtr nodes) override
    {
        if (const Ogre::ConcreteNode* stray = findStrayBrace(*nodes, true))
        {
            compiler->addError(Ogre::ScriptCompiler::CE_UNEXPECTEDTOKEN, stray->file, static_cast<int>(stray->line),
                               "this brace opens or closes no block; the script is left out");
            nodes->clear();
            return;
        }
        if (previous)
            previous->preConversion(compiler, nodes);
    }

    bool postConversion(Ogre::ScriptCompiler* compiler, const Ogre::AbstractNodeListPtr& nodes) override
    {
        dropUnsafeProperties(compiler, *nodes);
        dropUnsafeParticleNodes(compiler, *nodes);
        // What this script declares, by kind and name: a second declaration would throw out of the group's
        // initialisation and stop the project from opening, so the first stands.
        std::map<std::pair<Ogre::uint32, Ogre::String>, int> declared;
        for (const Ogre::AbstractNodePtr& node : *nodes)
        {
            if (node->type != Ogre::ANT_OBJECT)
                continue;
            Ogre::ObjectAbstractNode* object = static_cast<Ogre::ObjectAbstractNode*>(node.get());
            if (object->abstract)
                continue;
            // OGRE asserts on an empty resource name and the exception would leave the whole group's parsing.
            if (object->name.empty())
            {
                compiler->addError(Ogre::ScriptCompiler::CE_OBJECTNAMEEXPECTED, object->file, object->line,
                                   "\"" + object->cls + "\" needs a name that is not empty; the block is skipped");
                object->abstract = true;
                continue;
            }
            const bool program = isProgramDeclaration(object->id);
            if (program || object->id == Ogre::ID_MATERIAL)
            {
                const std::string duplicate = duplicateDeclaration(compiler, *object, declared);
                if (!duplicate.empty())
                {
                    compiler->addError(Ogre::ScriptCompiler::CE_OBJECTALLOCATIONERROR, object->file, object->line,
                                       duplicate);
                    object->abstract = true;
                    continue;
                }
            }
            // A material script defines its material whole, so what the engine kept for an earlier one goes.
            if (object->id == Ogre::ID_MATERIAL)
                MaterialExtensions::forgetMaterial(object->name);
            convertCubemapReferences(object);
        }
        return previous ? previous->postConversion(compiler, nodes) : true;
    }

    // OGRE's errors and the engine's own reach the console too: a script that does not do what it says should
    // not only be found in the log.
    void handleError(Ogre::ScriptCompiler* compiler, Ogre::uint32 code, const Ogre::String& file, int line,
                     const Ogre::String& message) override
    {
        if (previous)
            previous->handleError(compiler, code, file, line, message);
        else
            Ogre::ScriptCompilerListener::handleError(compiler, code, file, line, message);
        if (engine.reportSink)
            engine.reportSink(Engine::ReportError, "The script " + file + ", line " + std::to_string(line) + ": " +
                                                        (message.empty() ? errorText(code) : message));
    }

    bool handleEvent(Ogre::ScriptCompiler* compiler, Ogre::ScriptCompilerEvent* event, void* result) override
    {
        return previous ? previous->handleEvent(compiler, event, result) : false;
    }

private:
    void convertCubemapReferences(Ogre::ObjectAbstractNode* object)
    {
        for (Ogre::AbstractNodePtr& child : object->children)
        {
            if (child->type == Ogre::ANT_OBJECT)
            {
                convertCubemapReferences(static_cast<Ogre::ObjectAbstractNode*>(child.get()));
                continue;
            }
            if (object->id != Ogre::ID_TEXTURE_UNIT || child->type != Ogre::ANT_PROPERTY)
                continue;
            Ogre::PropertyAbstractNode* property = static_cast<Ogre::PropertyAbstractNode*>(child.get());
            if (property->name != "cubemap_ref")
                continue;
            auto reference = std::make_shared<Ogre::ObjectAbstractNode>(object);
            reference->file = property->file;
            reference->line = property->line;
            reference->cls = property->name;
            reference->id = materialScriptWordId("cubemap_ref");
            reference->values = property->values;
            child = reference;
        }
    }
};

// Compiles ".cubemap" scripts of a group before OGRE's material scripts, which may refer to cubemaps.
class CubemapScriptLoader : public Ogre::ScriptLoader
{
public:
    CubemapScriptLoader() { patterns.push_back("*.cubemap"); }
    const Ogre::StringVector& getScriptPatterns() const override { return patterns; }
    void parseScript(Ogre::DataStreamPtr& stream, const Ogre::String& groupName) override
    {
        compileCheckedScript(stream, groupName);
    }
    // OGRE's script compiler manager, which compiles programs and materials, loads at 90.
    Ogre::Real getLoadingOrder() const override { return 89.0f; }

private:
    Ogre::StringVector patterns;
};

// Stands in a resource group's list of script loaders for one of OGRE's, with its patterns and order, so that
// every ".material", ".program", ".compositor", ".particle" (and OGRE's other) script is checked first.
class CheckedScriptLoader : public Ogre::ScriptLoader
{
public:
    explicit CheckedScriptLoader(Ogre::ScriptLoader* loader) : loader(loader) {}
    Ogre::ScriptLoader* const loader;
    const Ogre::StringVector& getScriptPatterns() const override { return loader->getScriptPatterns(); }
    void parseScript(Ogre::DataStreamPtr& stream, const Ogre::String& groupName) override
    {
        compileCheckedScript(stream, groupName, loader);
    }
    Ogre::Real getLoadingOrder() const override { return loader->getLoadingOrder(); }
};

// What a script that threw halfway made is removed, so that it is left out whole.
void removeResourcesFrom(const Ogre::String& file, const Ogre::String& group)
{
    Ogre::ResourceManager* managers[] = {Ogre::MaterialManager::getSingletonPtr(),
                                         Ogre::GpuProgramManager::getSingletonPtr(),
                                         Ogre::HighLevelGpuProgramManager::getSingletonPtr(),
                                         CubemapManager::getSingletonPtr()};
    for (Ogre::ResourceManager* manager : managers)
    {
        if (!manager)
            continue;
        std::vector<Ogre::ResourcePtr> made;
        for (const auto& entry : manager->getResourceIterator())
            if (entry.second->getOrigin() == file && entry.second->getGroup() == group)
                made.push_back(entry.second);
        for (const Ogre::ResourcePtr& resource : made)
            manager->remove(resource);
    }
    if (Ogre::ParticleSystemManager* particles = Ogre::ParticleSystemManager::getSingletonPtr())
    {
        std::vector<Ogre::String> made;
        for (const auto& entry : particles->getTemplateIterator())
            if (entry.second->getOrigin() == file && entry.second->getResourceGroupName() == group)
                made.push_back(entry.first);
        for (const Ogre::String& name : made)
            particles->removeTemplate(name);
    }
}

EngineTranslatorManager* translatorManager = nullptr;
EngineCompilerListener* compilerListener = nullptr;
CubemapScriptLoader* cubemapLoader = nullptr;
std::vector<CheckedScriptLoader*> checkedLoaders;
}

bool compileCheckedScript(Ogre::DataStreamPtr& stream, const Ogre::String& group, Ogre::ScriptLoader* loader)
{
    const Ogre::String name = stream->getName();
    const std::string text = stream->getAsString();
    const ScriptTextFault fault = findScriptTextFault(text);
    if (!fault.what.empty())
    {
        engine.report(Engine::ReportError, "The script " + name + " is left out: " + fault.what + ".");
        return false;
    }
    try
    {
        Ogre::DataStreamPtr copy(
            new Ogre::MemoryDataStream(name, const_cast<char*>(text.data()), text.size(), false, true));
        if (loader)
            loader->parseScript(copy, group);
        else
            Ogre::ScriptCompilerManager::getSingleton().parseScript(copy, group);
        return true;
    }
    catch (const Ogre::Exception& error)
    {
        removeResourcesFrom(name, group);
        engine.report(Engine::ReportError,
                      "The script " + name + " cannot be read and is left out: " + error.getDescription());
        return false;
    }
    catch (const std::exception& error)
    {
        // OGRE's translators throw more than its own exceptions (std::bad_cast of a block in the wrong place);
        // none of them may end the start.
        removeResourcesFrom(name, group);
        engine.report(Engine::ReportError, "The script " + name + " cannot be read and is left out: " + error.what());
        return false;
    }
}

void Ogre::PreprocessorDefinesTranslator::translate(ScriptCompiler* compiler, const AbstractNodePtr& node)
{
    ObjectAbstractNode* object = static_cast<ObjectAbstractNode*>(node.get());
    Pass* pass = parentContext<Pass>(object);
    if (!pass)
    {
        compiler->addError(ScriptCompiler::CE_INVALIDPARAMETERS, object->file, object->line,
                           "\"preprocessor_defines\" belongs inside a pass; the block is skipped");
        return;
    }
    for (const AbstractNodePtr& child : object->children)
    {
        if (child->type != ANT_PROPERTY)
            continue;
        PropertyAbstractNode* property = static_cast<PropertyAbstractNode*>(child.get());
        if (property->name != "define")
            continue;
        const std::vector<String> values = valueTexts(property->values);
        if (values.empty())
        {
            compiler->addError(ScriptCompiler::CE_STRINGEXPECTED, property->file, property->line,
                               "\"define\" needs the name of the define; the entry is skipped");
            continue;
        }
        const String flag = values.size() == 1 ? String("on") : values[1];
        MaterialExtensions::setPreprocessorDefine(pass, values[0], flag == "on");
    }
}

void Ogre::ProgramSharedParametersTranslator::translate(ScriptCompiler* compiler, const AbstractNodePtr& node)
{
    ObjectAbstractNode* object = static_cast<ObjectAbstractNode*>(node.get());
    Material* material = parentContext<Material>(object);
    if (!material)
    {
        compiler->addError(ScriptCompiler::CE_INVALIDPARAMETERS, object->file, object->line,
                           "\"program_shared_parameters\" belongs inside a material; the block is skipped");
        return;
    }
    for (const AbstractNodePtr& child : object->children)
    {
        if (child->type != ANT_PROPERTY)
            continue;
        PropertyAbstractNode* property = static_cast<PropertyAbstractNode*>(child.get());
        std::vector<String> values = valueTexts(property->values);
        if (values.empty())
        {
            compiler->addError(ScriptCompiler::CE_STRINGEXPECTED, property->file, property->line,
                               "the shared parameter \"" + property->name + "\" needs a type; it is skipped");
            continue;
        }
        const String typeWord = values[0];
        values.erase(values.begin());
        if (values.size() < programSharedParameterValueCount(typeWord))
        {
            compiler->addError(ScriptCompiler::CE_FEWERPARAMETERSEXPECTED, property->file, property->line,
                               "the shared parameter \"" + property->name + "\" of type " + typeWord +
                                   " has too few values; it is skipped");
            continue;
        }
        MaterialExtensions::setProgramSharedParameter(
            material, parseProgramSharedParameter(property->name, typeWord, values), false);
    }
}

void Ogre::CubemapReferenceTranslator::translate(ScriptCompiler*, const AbstractNodePtr& node)
{
    ObjectAbstractNode* object = static_cast<ObjectAbstractNode*>(node.get());
    TextureUnitState* unit = parentContext<TextureUnitState>(object);
    if (!unit || object->values.empty() || object->values.front()->type != ANT_ATOM)
        return;
    const String name = object->values.front()->getValue();
    MaterialExtensions::setTextureUnitCubemapName(unit, name);
    const Material* material = unit->getParent()->getParent()->getParent();
    if (cubemapReferenceResolver)
    {
        cubemapReferenceResolver(unit, name, material->getGroup());
        return;
    }
    // No cubemap of that name exists: the unit shows nothing rather than a stale texture.
    while (unit->getNumFrames() > 0)
        unit->deleteFrameTextureName(0);
}

Ogre::uint32 materialScriptWordId(const Ogre::String& word)
{
    auto it = wordIds.find(word);
    return it != wordIds.end() ? it->second : 0;
}

void setCubemapScriptTranslator(Ogre::ScriptTranslator* translator)
{
    cubemapScriptTranslator = translator;
}

void setCubemapReferenceResolver(CubemapReferenceResolver resolver)
{
    cubemapReferenceResolver = std::move(resolver);
}

void installMaterialScriptAdditions()
{
    if (translatorManager)
        return;
    Ogre::ScriptCompilerManager& compilers = Ogre::ScriptCompilerManager::getSingleton();
    for (const char* word : engineWords)
        wordIds[word] = compilers.registerCustomWordId(word);
    translatorManager = new EngineTranslatorManager();
    compilers.addTranslatorManager(translatorManager);
    compilerListener = new EngineCompilerListener();
    compilerListener->previous = compilers.getListener();
    compilers.setListener(compilerListener);
    Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
    cubemapLoader = new CubemapScriptLoader();
    groups._registerScriptLoader(cubemapLoader);
    for (Ogre::ScriptLoader* loader : {static_cast<Ogre::ScriptLoader*>(&compilers),
                                       static_cast<Ogre::ScriptLoader*>(Ogre::ParticleSystemManager::getSingletonPtr())})
    {
        if (!loader || loader->getScriptPatterns().empty())
            continue;
        groups._unregisterScriptLoader(loader);
        checkedLoaders.push_back(new CheckedScriptLoader(loader));
        groups._registerScriptLoader(checkedLoaders.back());
    }
    MaterialExtensions::install();
}

void uninstallMaterialScriptAdditions()
{
    if (!translatorManager)
        return;
    MaterialExtensions::uninstall();
    if (Ogre::ResourceGroupManager* groups = Ogre::ResourceGroupManager::getSingletonPtr())
    {
        groups->_unregisterScriptLoader(cubemapLoader);
        for (CheckedScriptLoader* checked : checkedLoaders)
        {
            groups->_unregisterScriptLoader(checked);
            groups->_registerScriptLoader(checked->loader);
        }
    }
    for (CheckedScriptLoader* checked : checkedLoaders)
        delete checked;
    checkedLoaders.clear();
    if (Ogre::ScriptCompilerManager* compilers = Ogre::ScriptCompilerManager::getSingletonPtr())
    {
        compilers->setListener(compilerListener->previous);
        compilers->removeTranslatorManager(translatorManager);
    }
    delete cubemapLoader;
    delete compilerListener;
    delete translatorManager;
    cubemapLoader = nullptr;
    compilerListener = nullptr;
    translatorManager = nullptr;
}

#include "Engine/OgreExtensions/MaterialScriptTranslators.h"

#include "Engine/OgreExtensions/MaterialExtensions.h"

#include <OgreGpuProgramManager.h>
#include <OgreMaterial.h>
#include <OgrePass.h>
#include <OgreResourceGroupManager.h>
#include <OgreScriptCompiler.h>
#include <OgreScriptLoader.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>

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

// OGRE 1.12's pass translator reads the second value of "separate_scene_blend" without looking whether there is
// one, and crashes on a line with a single value. Such lines are dropped with an error before it sees them.
void dropUnsafeProperties(Ogre::ScriptCompiler* compiler, Ogre::AbstractNodeList& nodes)
{
    for (auto node = nodes.begin(); node != nodes.end();)
    {
        if ((*node)->type == Ogre::ANT_OBJECT)
            dropUnsafeProperties(compiler, static_cast<Ogre::ObjectAbstractNode*>(node->get())->children);
        if ((*node)->type == Ogre::ANT_PROPERTY)
        {
            const auto* property = static_cast<const Ogre::PropertyAbstractNode*>(node->get());
            if (property->id == Ogre::ID_SEPARATE_SCENE_BLEND && property->values.size() == 1)
            {
                compiler->addError(Ogre::ScriptCompiler::CE_NUMBEREXPECTED, property->file, property->line,
                                   "\"separate_scene_blend\" needs a second value; the line is skipped");
                node = nodes.erase(node);
                continue;
            }
        }
        ++node;
    }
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
        if (previous)
            previous->preConversion(compiler, nodes);
    }

    bool postConversion(Ogre::ScriptCompiler* compiler, const Ogre::AbstractNodeListPtr& nodes) override
    {
        dropUnsafeProperties(compiler, *nodes);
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
            // A second declaration of a program would throw out of the group's initialisation; the first stands.
            if (isProgramDeclaration(object->id) &&
                Ogre::GpuProgramManager::getSingleton().getByName(object->name, compiler->getResourceGroup()))
            {
                compiler->addError(Ogre::ScriptCompiler::CE_OBJECTALLOCATIONERROR, object->file, object->line,
                                   "the program \"" + object->name +
                                       "\" is declared already; this declaration is skipped");
                object->abstract = true;
                continue;
            }
            // A material script defines its material whole, so what the engine kept for an earlier one goes.
            if (object->id == Ogre::ID_MATERIAL)
                MaterialExtensions::forgetMaterial(object->name);
            convertCubemapReferences(object);
        }
        return previous ? previous->postConversion(compiler, nodes) : true;
    }

    void handleError(Ogre::ScriptCompiler* compiler, Ogre::uint32 code, const Ogre::String& file, int line,
                     const Ogre::String& message) override
    {
        if (previous)
            previous->handleError(compiler, code, file, line, message);
        else
            Ogre::ScriptCompilerListener::handleError(compiler, code, file, line, message);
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
        Ogre::ScriptCompilerManager::getSingleton().parseScript(stream, groupName);
    }
    // OGRE's script compiler manager, which compiles programs and materials, loads at 90.
    Ogre::Real getLoadingOrder() const override { return 89.0f; }

private:
    Ogre::StringVector patterns;
};

EngineTranslatorManager* translatorManager = nullptr;
EngineCompilerListener* compilerListener = nullptr;
CubemapScriptLoader* cubemapLoader = nullptr;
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
    cubemapLoader = new CubemapScriptLoader();
    Ogre::ResourceGroupManager::getSingleton()._registerScriptLoader(cubemapLoader);
    MaterialExtensions::install();
}

void uninstallMaterialScriptAdditions()
{
    if (!translatorManager)
        return;
    MaterialExtensions::uninstall();
    if (Ogre::ResourceGroupManager* groups = Ogre::ResourceGroupManager::getSingletonPtr())
        groups->_unregisterScriptLoader(cubemapLoader);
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

#include "Engine/OgreExtensions/MaterialScriptWriter.h"

#include "Engine/OgreExtensions/MaterialExtensions.h"

#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgreMaterialSerializer.h>
#include <OgreScriptCompiler.h>
#include <OgrePass.h>
#include <OgreTechnique.h>
#include <OgreTextureManager.h>
#include <OgreTextureUnitState.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace
{
// A name that would read back as another is left out rather than written wrong.
void unwritable(const std::string& what, const std::string& name)
{
    Ogre::LogManager::getSingleton().logError("MaterialScriptWriter: " + what + " \"" + name +
                                              "\" is not written: a script cannot hold that name");
}

struct Splice
{
    size_t offset = 0;
    size_t erase = 0;
    std::string insert;
};

// OGRE's serializer only lets a listener append at its events; the pass and texture-unit additions belong in
// the middle of OGRE's output, so the listener notes where the sections lie and splices them in afterwards.
class AdditionsListener : public Ogre::MaterialSerializer::Listener
{
public:
    void materialEventRaised(Ogre::MaterialSerializer* serializer, Ogre::MaterialSerializer::SerializeEvent event,
                             bool&, const Ogre::Material* material) override
    {
        if (event != Ogre::MaterialSerializer::MSE_WRITE_BEGIN)
            return;
        serializer->writeAttribute(1, "program_shared_parameters");
        serializer->beginSection(1);
        for (const ProgramSharedParameter& parameter : MaterialExtensions::getProgramSharedParameters(material))
        {
            // The name leads its line, where OGRE's parser takes only a plain word: another could not be read
            // back, so it is left out with an error rather than written as something else.
            if (!MaterialScriptWriter::isBareWord(parameter.name))
            {
                unwritable("the shared parameter", parameter.name);
                continue;
            }
            serializer->writeAttribute(2, parameter.name);
            serializer->writeValue(programSharedParameterTypeWord(parameter.type));
            serializer->writeValue(formatProgramSharedParameterValues(parameter));
        }
        serializer->endSection(1);
        serializer->writeAttribute(0, "");
    }

    void passEventRaised(Ogre::MaterialSerializer* serializer, Ogre::MaterialSerializer::SerializeEvent event, bool&,
                         const Ogre::Pass* pass) override
    {
        const size_t offset = serializer->getQueuedAsString().size();
        if (event == Ogre::MaterialSerializer::MSE_WRITE_BEGIN)
        {
            currentPass = pass;
            passBegin = offset;
            firstUnit = std::string::npos;
        }
        else if (event == Ogre::MaterialSerializer::MSE_WRITE_END && pass == currentPass)
        {
            passes.push_back(PassSection{pass, passBegin, firstUnit == std::string::npos ? offset : firstUnit});
            currentPass = nullptr;
        }
    }

    void textureUnitStateEventRaised(Ogre::MaterialSerializer* serializer,
                                     Ogre::MaterialSerializer::SerializeEvent event, bool&,
                                     const Ogre::TextureUnitState* unit) override
    {
        const size_t offset = serializer->getQueuedAsString().size();
        if (event == Ogre::MaterialSerializer::MSE_PRE_WRITE && currentPass && firstUnit == std::string::npos)
            firstUnit = offset;
        else if (event == Ogre::MaterialSerializer::MSE_WRITE_BEGIN)
            unitBegin = offset;
        else if (event == Ogre::MaterialSerializer::MSE_WRITE_END)
        {
            // OGRE writes the anisotropy of a unit on the default sampler although it is the default, and
            // reading it back gives the unit a sampler of its own with other filtering: leave it out.
            const bool defaultSampler = unit->getSampler() == Ogre::TextureManager::getSingleton().getDefaultSampler();
            units.push_back(
                UnitSection{MaterialExtensions::getTextureUnitCubemapName(unit), defaultSampler, unitBegin, offset});
        }
    }

    std::string splice(const std::string& written) const
    {
        std::vector<Splice> splices;
        for (const PassSection& pass : passes)
            splices.push_back(Splice{definesOffset(written, pass), 0, definesBlock(pass.pass)});
        for (const UnitSection& unit : units)
        {
            if (!unit.cubemap.empty() && !MaterialScriptWriter::canWrite(unit.cubemap))
                unwritable("the cubemap reference", unit.cubemap);
            else if (!unit.cubemap.empty())
                splices.push_back(cubemapSplice(written, unit));
            if (unit.defaultSampler)
                splices.push_back(defaultAnisotropySplice(written, unit));
        }
        // From the end backwards; at one offset the erasure goes first, so it cannot eat inserted text.
        std::stable_sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) {
            return a.offset > b.offset || (a.offset == b.offset && a.erase > b.erase);
        });
        std::string result = written;
        for (const Splice& splice : splices)
            result.replace(splice.offset, splice.erase, splice.insert);
        return result;
    }

private:
    struct PassSection
    {
        const Ogre::Pass* pass;
        size_t begin;
        size_t end; // where the pass's texture units start, or its closing brace when it has none
    };
    struct UnitSection
    {
        Ogre::String cubemap;
        bool defaultSampler;
        size_t begin;
        size_t end;
    };

    // Before the pass's first program reference, which OGRE writes after an empty line at three tabs.
    static size_t definesOffset(const std::string& written, const PassSection& pass)
    {
        const std::string lineStart = "\n\n\t\t\t";
        for (size_t at = written.find(lineStart, pass.begin); at != std::string::npos && at < pass.end;
             at = written.find(lineStart, at + 1))
        {
            const size_t wordBegin = at + lineStart.size();
            const size_t wordEnd = written.find_first_of(" \n", wordBegin);
            const std::string word = written.substr(wordBegin, wordEnd - wordBegin);
            const std::string suffix = "_program_ref";
            if (word.size() > suffix.size() && word.compare(word.size() - suffix.size(), suffix.size(), suffix) == 0)
                return at;
        }
        return pass.end;
    }

    static std::string definesBlock(const Ogre::Pass* pass)
    {
        std::string block = "\n\n\t\t\tpreprocessor_defines\n\t\t\t{";
        for (const PreprocessorDefine& define : MaterialExtensions::getPreprocessorDefines(pass))
        {
            if (!MaterialScriptWriter::canWrite(define.name))
            {
                unwritable("the define", define.name);
                continue;
            }
            block += "\n\t\t\t\tdefine " + MaterialScriptWriter::quoteWord(define.name) +
                     (define.enabled ? " on" : " off");
        }
        return block + "\n\t\t\t}";
    }

    static Splice defaultAnisotropySplice(const std::string& written, const UnitSection& unit)
    {
        const std::string line = "\n\t\t\t\tmax_anisotropy ";
        const size_t at = written.find(line, unit.begin);
        if (at == std::string::npos || at >= unit.end)
            return Splice{unit.end, 0, ""};
        const size_t end = std::min(written.find('\n', at + 1), unit.end);
        return Splice{at, end - at, ""};
    }

    // A unit that shows a cubemap is written by reference: its texture lines go, "cubemap_ref" follows them.
    static Splice cubemapSplice(const std::string& written, const UnitSection& unit)
    {
        const std::string lineStart = "\n\t\t\t\t";
        std::string kept;
        size_t at = unit.begin;
        while (at < unit.end && written.compare(at, lineStart.size(), lineStart) == 0)
        {
            size_t next = written.find(lineStart, at + 1);
            if (next == std::string::npos || next > unit.end)
                next = unit.end;
            const size_t wordBegin = at + lineStart.size();
            const size_t wordEnd = std::min(written.find_first_of(" \n", wordBegin), next);
            const std::string word = written.substr(wordBegin, wordEnd - wordBegin);
            if (word == "texture_alias" || word == "anim_texture")
                kept += written.substr(at, next - at);
            else if (word != "texture" && word != "cubic_texture")
                break;
            at = next;
        }
        return Splice{unit.begin, at - unit.begin,
                      kept + lineStart + "cubemap_ref " + MaterialScriptWriter::quoteWord(unit.cubemap)};
    }

    const Ogre::Pass* currentPass = nullptr;
    size_t passBegin = 0;
    size_t firstUnit = std::string::npos;
    size_t unitBegin = 0;
    std::vector<PassSection> passes;
    std::vector<UnitSection> units;
};
}

namespace
{
// The first name of the material that OGRE's serializer would not write back as it is; empty when there is none.
std::string unwritableName(const Ogre::MaterialPtr& material)
{
    if (!MaterialScriptWriter::serializerWritesBack(material->getName()))
        return material->getName();
    for (const Ogre::Technique* technique : material->getTechniques())
    {
        if (!technique->getName().empty() && !MaterialScriptWriter::serializerWritesBack(technique->getName()))
            return technique->getName();
        for (const Ogre::Pass* pass : technique->getPasses())
        {
            if (!pass->getName().empty() && !MaterialScriptWriter::serializerWritesBack(pass->getName()))
                return pass->getName();
            for (const Ogre::TextureUnitState* unit : pass->getTextureUnitStates())
                if (!unit->getName().empty() && !MaterialScriptWriter::serializerWritesBack(unit->getName()))
                    return unit->getName();
        }
    }
    return {};
}
}

bool MaterialScriptWriter::queue(const Ogre::MaterialPtr& material)
{
    const std::string bad = unwritableName(material);
    if (!bad.empty() || material->getName().empty())
    {
        Ogre::LogManager::getSingleton().logError("MaterialScriptWriter: the material \"" + material->getName() +
                                                  "\" is not written: the name \"" + bad +
                                                  "\" in it would not read back as it is");
        return false;
    }
    text += write(material);
    return true;
}

std::string MaterialScriptWriter::write(const Ogre::MaterialPtr& material)
{
    Ogre::MaterialSerializer serializer;
    AdditionsListener listener;
    serializer.addListener(&listener);
    serializer.queueForExport(material, true, false);
    serializer.removeListener(&listener);
    std::string text = listener.splice(serializer.getQueuedAsString());
    // OGRE writes an unnamed pass with a blank after the word.
    const std::string unnamedPass = "\n\t\tpass \n";
    for (size_t at = text.find(unnamedPass); at != std::string::npos; at = text.find(unnamedPass, at))
        text.erase(at + unnamedPass.size() - 2, 1);
    return text;
}

bool MaterialScriptWriter::isBareWord(const std::string& word)
{
    // A "/" starts a comment where a word starts; "$" a variable.
    return !word.empty() && word.find_first_of(" \t\r\n\f\v{}$:\"") == std::string::npos && word.front() != '/';
}

bool MaterialScriptWriter::canWrite(const std::string& word)
{
    if (isBareWord(word))
        return true;
    // In quotes OGRE's lexer drops a backslash before another or before a quote, and a last one escapes the
    // closing quote: such a name cannot be read back.
    return word.find("\\\\") == std::string::npos && word.find("\\\"") == std::string::npos &&
           (word.empty() || word.back() != '\\');
}

bool MaterialScriptWriter::serializerWritesBack(const std::string& name)
{
    // The serializer puts quotes around a name with blanks or script characters and escapes nothing.
    if (name.empty() || name.find_first_of("\"\r\n\f\v") != std::string::npos)
        return false;
    if (name.find_first_of("{}$: \t") == std::string::npos)
        return name.front() != '/';
    return canWrite(name);
}

std::string MaterialScriptWriter::quoteWord(const std::string& word)
{
    if (isBareWord(word))
        return word;
    // OGRE's lexer reads a quote after a backslash as part of the word.
    std::string quoted = "\"";
    for (char c : word)
    {
        if (c == '"')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

bool MaterialScriptWriter::save(const std::string& path, std::string& error) const
{
    const std::string temporary = path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        file.close();
        if (!file)
        {
            std::remove(temporary.c_str());
            error = "MaterialScriptWriter: cannot write \"" + temporary + "\"";
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        error = "MaterialScriptWriter: cannot replace \"" + path + "\"";
        return false;
    }
    return true;
}

namespace
{
// A reader of script text at the level of OGRE's lexer: blanks, "//" and "/*" comments, quoted words, braces.
struct ScriptScanner
{
    const std::string& text;
    size_t at = 0;

    void skipBlanksAndComments()
    {
        while (at < text.size())
        {
            const char c = text[at];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v')
                ++at;
            else if (text.compare(at, 2, "//") == 0)
            {
                const size_t end = text.find('\n', at);
                at = end == std::string::npos ? text.size() : end + 1;
            }
            else if (text.compare(at, 2, "/*") == 0)
            {
                const size_t end = text.find("*/", at + 2);
                at = end == std::string::npos ? text.size() : end + 2;
            }
            else
                break;
        }
    }

    // The next word, quoted or bare, or a single "{" or "}"; `value` is the word as the lexer reads it.
    bool next(size_t& begin, std::string& value)
    {
        skipBlanksAndComments();
        if (at >= text.size())
            return false;
        begin = at;
        value.clear();
        const char c = text[at];
        if (c == '{' || c == '}')
        {
            value = c;
            ++at;
            return true;
        }
        if (c == '"')
        {
            ++at;
            while (at < text.size() && text[at] != '"')
            {
                if (text[at] == '\\' && at + 1 < text.size() && (text[at + 1] == '"' || text[at + 1] == '\\'))
                    ++at;
                value += text[at++];
            }
            if (at < text.size())
                ++at;
            return true;
        }
        while (at < text.size() && std::string(" \t\r\n\f\v{}\"").find(text[at]) == std::string::npos &&
               text.compare(at, 2, "//") != 0 && text.compare(at, 2, "/*") != 0)
            value += text[at++];
        return true;
    }

    // After an opening "{": to one past its closing "}"; false when the text ends first.
    bool skipBlock()
    {
        int depth = 1;
        size_t begin = 0;
        std::string word;
        while (depth > 0 && next(begin, word))
        {
            if (word == "{" && text[begin] == '{')
                ++depth;
            else if (word == "}" && text[begin] == '}')
                --depth;
        }
        return depth == 0;
    }
};

bool isBrace(const std::string& text, size_t begin, const std::string& word, char brace)
{
    return word.size() == 1 && word[0] == brace && text[begin] == brace;
}
}

namespace
{
// One material's block as the files hold it. Empty techniques that the engine adds for a scheme at run time are
// left out.
std::string materialBlock(const Ogre::MaterialPtr& material)
{
    // A technique named after its scheme and without passes is the stand-in the scheme handler made.
    const auto isStandIn = [](const Ogre::Technique* technique) {
        return technique->getNumPasses() == 0 && !technique->getName().empty() &&
               technique->getName() == technique->getSchemeName();
    };
    std::string block;
    const auto& techniques = material->getTechniques();
    if (std::none_of(techniques.begin(), techniques.end(), isStandIn))
        block = MaterialScriptWriter::write(material);
    else
    {
        Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
        std::string temporaryName;
        for (unsigned number = 0; temporaryName.empty() || materials.resourceExists(temporaryName, material->getGroup());
             ++number)
            temporaryName = material->getName() + "_temp_" + std::to_string(number);
        Ogre::MaterialPtr copy = MaterialExtensions::cloneMaterial(material, temporaryName);
        for (unsigned short index = copy->getNumTechniques(); index-- > 0;)
            if (isStandIn(copy->getTechnique(index)))
                copy->removeTechnique(index);
        try
        {
            block = MaterialScriptWriter::write(copy);
        }
        catch (...)
        {
            MaterialExtensions::forgetMaterial(temporaryName);
            materials.remove(copy);
            throw;
        }
        MaterialExtensions::forgetMaterial(temporaryName);
        materials.remove(copy);
        // The copy's script names the copy: its header gets the material's own name back.
        MaterialScriptWriter::ScriptBlock header;
        if (MaterialScriptWriter::findBlock(block, "material", temporaryName, header))
            block.replace(header.nameBegin, header.nameEnd - header.nameBegin,
                          MaterialScriptWriter::quoteWord(material->getName()));
    }
    return block;
}
}

bool MaterialScriptWriter::findBlock(const std::string& text, const std::string& keyword, const std::string& name,
                                     ScriptBlock& block)
{
    ScriptScanner scanner{text};
    size_t begin = 0;
    std::string word;
    while (scanner.next(begin, word))
    {
        if (isBrace(text, begin, word, '{'))
        {
            if (!scanner.skipBlock())
                return false;
            continue;
        }
        if (word != keyword || text[begin] == '"')
            continue;
        ScriptBlock found;
        found.begin = begin;
        if (!scanner.next(found.nameBegin, found.name) || isBrace(text, found.nameBegin, found.name, '{'))
            return false;
        found.nameEnd = scanner.at;
        // The header may go on (": parent"); the block starts at the next "{".
        bool opened = false;
        while (scanner.next(begin, word))
            if (isBrace(text, begin, word, '{'))
            {
                opened = true;
                break;
            }
        if (!opened || !scanner.skipBlock())
            return false;
        found.end = scanner.at;
        if (name.empty() || found.name == name)
        {
            block = found;
            return true;
        }
    }
    return false;
}

std::string MaterialScriptWriter::spliceMaterial(const std::string& text, const std::string& name,
                                                 const std::string& block)
{
    std::string trimmed = block;
    while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r'))
        trimmed.pop_back();
    // The writer starts its script with a line end, which would add a blank line at every save.
    trimmed.erase(0, trimmed.find_first_not_of("\r\n"));
    ScriptBlock found;
    if (findBlock(text, "material", name, found))
        return text.substr(0, found.begin) + trimmed + text.substr(found.end);
    std::string result = text;
    if (!result.empty() && result.back() != '\n')
        result += '\n';
    if (!result.empty())
        result += '\n';
    return result + trimmed + "\n";
}

bool MaterialScriptWriter::saveMaterialInto(const Ogre::MaterialPtr& material, const std::string& path,
                                            const std::string& oldName, std::string& error)
{
    const std::string bad = unwritableName(material);
    if (!bad.empty() || material->getName().empty())
    {
        error = "MaterialScriptWriter: the material \"" + material->getName() + "\" is not written: the name \"" +
                bad + "\" in it would not read back as it is";
        return false;
    }
    const std::string block = materialBlock(material);
    std::string text;
    {
        std::ifstream file(path, std::ios::binary);
        if (file)
            text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    MaterialScriptWriter writer;
    writer.text = spliceMaterial(text, oldName.empty() ? material->getName() : oldName, block);
    return writer.save(path, error);
}

namespace
{
// What the material's block in the script text holds that a written block cannot: the parent it inherits from
// and the script variables it reads or sets. Empty when there is none (or the text has no such block).
std::string scriptOnlyParts(const std::string& text, const std::string& name)
{
    MaterialScriptWriter::ScriptBlock block;
    if (!MaterialScriptWriter::findBlock(text, "material", name, block))
        return {};
    ScriptScanner scanner{text};
    scanner.at = block.nameEnd;
    size_t begin = 0;
    std::string word;
    std::string parents;
    while (scanner.next(begin, word) && !isBrace(text, begin, word, '{'))
        if (word != ":")
            parents += (parents.empty() ? "" : ", ") + word;
    std::vector<std::string> variables;
    while (scanner.at < block.end && scanner.next(begin, word))
        if (word.size() > 1 && word[0] == '$' && text[begin] == '$' &&
            std::find(variables.begin(), variables.end(), word) == variables.end())
            variables.push_back(word);
    std::string parts;
    if (!parents.empty())
        parts = "inherits from " + parents;
    if (!variables.empty())
    {
        parts += parts.empty() ? "uses the script variables " : " and uses the script variables ";
        for (size_t index = 0; index < variables.size(); ++index)
            parts += (index ? ", " : "") + variables[index];
    }
    return parts;
}

// The first line at which two texts differ, counted from 1, with both lines.
std::string firstDifference(const std::string& expected, const std::string& found)
{
    std::istringstream a(expected), b(found);
    std::string lineA, lineB;
    for (int number = 1;; ++number)
    {
        const bool moreA = bool(std::getline(a, lineA)), moreB = bool(std::getline(b, lineB));
        if (!moreA && !moreB)
            return {};
        if (!moreA || !moreB || lineA != lineB)
            return "line " + std::to_string(number) + " of its block reads back as \"" + (moreB ? lineB : "") +
                   "\" where \"" + (moreA ? lineA : "") + "\" was written";
    }
}

// The block compiled under a name of its own in the material's group and written again: empty when that gives
// the block back, else where it does not. What the compile made goes again.
std::string readBackDifference(const Ogre::MaterialPtr& material, const std::string& block)
{
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    const std::string group = material->getGroup();
    std::string temporaryName;
    for (unsigned number = 0; temporaryName.empty() || materials.resourceExists(temporaryName, group); ++number)
        temporaryName = material->getName() + "_read_back_" + std::to_string(number);
    std::string script = block;
    MaterialScriptWriter::ScriptBlock header;
    if (!MaterialScriptWriter::findBlock(script, "material", material->getName(), header))
        return "its block has no header that names it";
    script.replace(header.nameBegin, header.nameEnd - header.nameBegin, MaterialScriptWriter::quoteWord(temporaryName));
    // An origin of its own, so that nothing of the material's real file is taken for what this compile made.
    const std::string origin = material->getOrigin() + " (read back)";
    std::string difference;
    try
    {
        Ogre::DataStreamPtr stream(
            new Ogre::MemoryDataStream(origin, const_cast<char*>(script.data()), script.size(), false, true));
        Ogre::ScriptCompilerManager::getSingleton().parseScript(stream, group);
        Ogre::MaterialPtr readBack = materials.getByName(temporaryName, group);
        if (!readBack)
            difference = "its block does not read back as a material";
        else
        {
            std::string written = materialBlock(readBack);
            if (MaterialScriptWriter::findBlock(written, "material", temporaryName, header))
                written.replace(header.nameBegin, header.nameEnd - header.nameBegin,
                                MaterialScriptWriter::quoteWord(material->getName()));
            difference = firstDifference(block, written);
        }
    }
    catch (const std::exception& error)
    {
        difference = std::string("its block cannot be read back: ") + error.what();
    }
    std::vector<Ogre::ResourcePtr> made;
    for (const auto& entry : materials.getResourceIterator())
        if (entry.second->getOrigin() == origin && entry.second->getGroup() == group)
            made.push_back(entry.second);
    for (const Ogre::ResourcePtr& resource : made)
    {
        MaterialExtensions::forgetMaterial(resource->getName());
        materials.remove(resource);
    }
    return difference;
}
}

bool MaterialScriptWriter::saveMaterialReadingBack(const Ogre::MaterialPtr& material, const std::string& path,
                                                   std::string& error)
{
    const std::string bad = unwritableName(material);
    if (!bad.empty() || material->getName().empty())
    {
        error = "MaterialScriptWriter: the material \"" + material->getName() + "\" is not written: the name \"" +
                bad + "\" in it would not read back as it is";
        return false;
    }
    std::string text;
    {
        std::ifstream file(path, std::ios::binary);
        if (!file)
        {
            error = "MaterialScriptWriter: cannot read \"" + path + "\"";
            return false;
        }
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // Written out whole, the block would lose them, and a variable it set would leave its parent reading nothing:
    // the script check then leaves the whole file out at the next start. The rest of the file stays as it is.
    const std::string kept = scriptOnlyParts(text, material->getName());
    if (!kept.empty())
    {
        error = "its block in " + path + " " + kept + ", which a save cannot keep; the change stays in memory";
        return false;
    }
    const std::string block = materialBlock(material);
    MaterialScriptWriter writer;
    writer.text = spliceMaterial(text, material->getName(), block);
    const std::string difference = readBackDifference(material, block);
    if (!difference.empty())
    {
        error = "it would not read back the same: " + difference + "; the change stays in memory";
        return false;
    }
    return writer.save(path, error);
}

#pragma once

#include <OgreMaterial.h>

#include <string>

// Writes material scripts as OGRE's serializer does, with the engine's additions in their places: the
// material's "program_shared_parameters" block before its techniques, each pass's "preprocessor_defines"
// block before its program references, and "cubemap_ref" after a texture unit's texture lines. The text
// uses LF line ends.
class MaterialScriptWriter
{
public:
    // Appends one material's script to the text; attributes at OGRE's defaults are left out. A material whose own
    // name, or a technique, pass or texture unit name, would not read back the same is refused with an error in the
    // log: false, and the text is left as it was.
    bool queue(const Ogre::MaterialPtr& material);
    const std::string& getText() const { return text; }
    void clear() { text.clear(); }
    // Writes the text beside the file first and renames it over the file, so a failed save keeps the old one.
    bool save(const std::string& path, std::string& error) const;

    // The script of one material.
    static std::string write(const Ogre::MaterialPtr& material);
    // A name as a script word that reads back the same: in double quotes, with its quotes escaped, unless it is a
    // bare word.
    static std::string quoteWord(const std::string& word);
    // True when OGRE's lexer reads the name unquoted as one word: not empty, no blanks, line breaks or script
    // characters, not starting a comment. Only such names can lead a line.
    static bool isBareWord(const std::string& word);
    // True when quoteWord gives a word that reads back as the name; names that cannot be are left out of what the
    // writers write, with an error in the log.
    static bool canWrite(const std::string& word);
    // True when OGRE's serializer, which writes the names of materials, techniques, passes and texture units
    // itself, writes the name so that it reads back as it is.
    static bool serializerWritesBack(const std::string& name);

    // Where one top-level object of a script stands: from its keyword to its closing "}", and its name.
    struct ScriptBlock
    {
        size_t begin = 0;     // the keyword
        size_t nameBegin = 0; // the name as written, quotes included
        size_t nameEnd = 0;
        size_t end = 0; // one past the closing "}"
        std::string name;
    };
    // Finds the block of the object `keyword` ("material", "cubemap") named `name` (the first such object when
    // `name` is empty) at the top level of a script, passing over comments, quoted words and other blocks.
    static bool findBlock(const std::string& text, const std::string& keyword, const std::string& name,
                          ScriptBlock& block);
    // The text with `block` (one material's script) in place of the material named `name`; what stands outside that
    // material's block (other materials, comments, imports, program declarations) is kept byte for byte. A text
    // without that material gets the block appended.
    static std::string spliceMaterial(const std::string& text, const std::string& name, const std::string& block);
    // Writes the material into the script file at `path` in place of its block there (named `oldName`, or its own
    // name when that is empty) and keeps the rest of the file; a missing file is created with the block alone.
    // Empty techniques that the engine adds for a scheme at run time are left out.
    static bool saveMaterialInto(const Ogre::MaterialPtr& material, const std::string& path,
                                 const std::string& oldName, std::string& error);
    // The material editor's save into the material's existing file: refused (false, `error` in the user's words)
    // when it would not read back as the material is: its block inherits from another or uses script variables,
    // which a written block cannot keep, or the written block, compiled again, is written otherwise.
    static bool saveMaterialReadingBack(const Ogre::MaterialPtr& material, const std::string& path,
                                        std::string& error);

private:
    std::string text;
};

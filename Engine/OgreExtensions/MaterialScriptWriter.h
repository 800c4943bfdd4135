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

private:
    std::string text;
};

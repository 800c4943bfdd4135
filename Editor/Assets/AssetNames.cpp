#include "Editor/Assets/AssetNames.h"

#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Scene/AssetPaths.h"

#include <algorithm>
#include <iterator>
#include <cstring>

namespace AssetNames
{
namespace
{
const size_t maximumNameBytes = 255;

std::string refusal(bool isFolder)
{
    return isFolder ? "Incorrect folder name!" : "Incorrect file name!";
}

bool hasRefusedCharacter(const std::string& name)
{
    return std::any_of(name.begin(), name.end(), [](char c) {
        const unsigned char byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f || std::strchr("/\\<>:\"|?*", c) != nullptr;
    });
}

// C#'s reserved words: a class cannot take one of these names without an "@", which a file name cannot carry.
const char* const csharpKeywords[] = {
    "abstract", "as",       "base",     "bool",      "break",     "byte",     "case",      "catch",     "char",
    "checked",  "class",    "const",    "continue",  "decimal",   "default",  "delegate",  "do",        "double",
    "else",     "enum",     "event",    "explicit",  "extern",    "false",    "finally",   "fixed",     "float",
    "for",      "foreach",  "goto",     "if",        "implicit",  "in",       "int",       "interface", "internal",
    "is",       "lock",     "long",     "namespace", "new",       "null",     "object",    "operator",  "out",
    "override", "params",   "private",  "protected", "public",    "readonly", "ref",       "return",    "sbyte",
    "sealed",   "short",    "sizeof",   "stackalloc", "static",   "string",   "struct",    "switch",    "this",
    "throw",    "true",     "try",      "typeof",    "uint",      "ulong",    "unchecked", "unsafe",    "ushort",
    "using",    "virtual",  "void",     "volatile",  "while"};

bool isAsciiLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
}

std::string checkName(const std::string& name, bool isFolder)
{
    if (name.empty() || name == "." || name == ".." || name.size() > maximumNameBytes || hasRefusedCharacter(name))
        return refusal(isFolder);
    if (name.back() == ' ' || name.back() == '.')
        return refusal(isFolder);
    return "";
}

std::string checkRelativePath(const std::string& relativePath, bool isFolder)
{
    const size_t slash = relativePath.find_last_of('/');
    const std::string lastComponent = slash == std::string::npos ? relativePath : relativePath.substr(slash + 1);
    const std::string nameFault = checkName(lastComponent, isFolder);
    if (!nameFault.empty())
        return nameFault;
    // Any stand-in folder does: the check is lexical, and only whether the path stays below it matters.
    if (relativePath.find('\\') != std::string::npos || resolveAssetPath(relativePath, "/assets/").empty())
        return refusal(isFolder);
    return "";
}

std::string checkScriptClassName(const std::string& className)
{
    if (className.empty())
        return "a script needs a class name";
    if (std::find(std::begin(csharpKeywords), std::end(csharpKeywords), className) != std::end(csharpKeywords))
        return "\"" + className + "\" is a C# keyword and cannot name a class";
    // Every script derives from MonoBehaviour and opens the namespaces OrvikEngine and System: a class of one of
    // these names breaks the compile of every script.
    for (const char* taken : {"MonoBehaviour", "OrvikEngine", "System"})
        if (className == taken)
            return "\"" + className + "\" is a name every script uses and cannot name a class";
    const unsigned char first = static_cast<unsigned char>(className[0]);
    if (first >= '0' && first <= '9')
        return "a class name cannot start with a digit (\"" + className + "\")";
    // Letters beyond ASCII are valid in C# names, so bytes of UTF-8 sequences pass; ASCII punctuation does not.
    for (const char c : className)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x80 && !isAsciiLetter(byte) && !(byte >= '0' && byte <= '9') && byte != '_')
            return "a class name can hold only letters, digits and \"_\" (\"" + className + "\" has \"" +
                   std::string(1, c) + "\")";
    }
    return "";
}

std::string scriptOfClass(const std::string& assetsFolder, const std::string& className)
{
    std::string found;
    FileSystemHelpers::listFiles(assetsFolder, true, {}, [&](const std::string& parent, const std::string& name) {
        if (found.empty() && FileSystemHelpers::getExtension(name) == "cs" &&
            name.compare(0, name.size() - 3, className) == 0 && name.size() == className.size() + 3)
            found = (parent + name).substr(assetsFolder.size());
    });
    return found;
}
}

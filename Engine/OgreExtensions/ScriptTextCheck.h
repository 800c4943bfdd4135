#pragma once

#include <string>

// What makes OGRE's script compiler crash rather than report: blocks that do not close or close twice, and a
// variable read where no block encloses it, in a block's header ("pass $v {") or that the script never sets (OGRE
// 1.12 now and then crashes looking such a variable up, also when the script imports others). The text is read as
// OGRE's lexer reads it (comments, quoted words).
struct ScriptTextFault
{
    int line = 0;
    std::string what; // empty when the text has none of these faults
};
ScriptTextFault findScriptTextFault(const std::string& text);

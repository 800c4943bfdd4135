/*
 * Checks a function that reads a script's text and returns the first fault in its blocks, quotes
 * and variables. Each case goes through findScriptTextFault, and both the message and the line are
 * compared. The cases pin down how braces, comments, quotes and words are told apart, and when a
 * variable counts as set, misplaced or circular. No engine is started, as the function needs
 * nothing but the text.
 */
#include "Engine/OgreExtensions/ScriptTextCheck.h"

#include <gtest/gtest.h>

TEST(ScriptTextCheckTest, findsBlocksAndVariablesAsOgresLexerReadsThem)
{
    struct Case
    {
        const char* text;
        // Counts from 1; 0 together with an empty message means that the text has no fault.
        int line;
        const char* what;
    };
    const Case cases[] = {
        {"material A\n{\n\ttechnique\n\t{\n\t}\n}\n", 0, ""},
        {"n{s{e $r}", 1, "the block opened at line 1 is not closed"},
        {"a\n{\n\tb\n\t{\n}\n", 2, "the block opened at line 2 is not closed"},
        {"a\n{\n}\n}\n", 4, "the \"}\" at line 4 closes no block"},
        {"}", 1, "the \"}\" at line 1 closes no block"},
        {"a{} $r", 1, "the variable \"$r\" at line 1 stands outside a block"},
        {"set $r \"x\"\na\n{\n\tb $r\n}\n", 0, ""},
        // Braces in comments and quotes are no blocks; a "//" inside a word starts no comment.
        {"a\n{\n\t// }\n\t/* } { */\n\tb \"}{\"\n}\n", 0, ""},
        {"a\n{\n\tb c//d {\n}\n", 2, "the block opened at line 2 is not closed"},
        {"a\n{\n\tb \"x\\\"}\"\n}\n", 0, ""},
        {"a\r\n{\r\n\tb \"open\r\n}\r\n", 3, "the quote opened at line 3 is not closed"},
        {"a:b{c{}}", 0, ""},
        {"a\n{\n\tpass $v 2d\n\t{\n\t}\n}\n", 3, "the variable \"$v\" at line 3 stands in the header of a block"},
        {"a\n{\n\tpass $v\n\n\t{\n\t}\n}\n", 3, "the variable \"$v\" at line 3 stands in the header of a block"},
        {"m : $v {}", 1, "the variable \"$v\" at line 1 stands outside a block"},
        {"a\n{\n\tset $v 1\n\tb $v\n\tc\n\t{\n\t}\n}\n", 0, ""},
        {"a\n{\n\tb $v\n}\n", 3, "the variable \"$v\" at line 3 is never set"},
        {"import * from \"base.material\"\na\n{\n\tb $v\n}\n", 4, "the variable \"$v\" at line 4 is never set"},
        // A brace with a word right after it is part of that word: the blocks it seems to close stay open.
        {"s{set $v 2\n2{s $v }\n}x", 1, "the block opened at line 1 is not closed"},
        {"a\n{\n\tb\n\t{\n\t\tc\n\t}x\n}", 2, "the block opened at line 2 is not closed"},
        {"a{}$r", 1, "the block opened at line 1 is not closed"},
        {"a\n{\n\tb {x\n}\n", 0, ""},
        {"a\n{\n\tb\n\t{\n\t}}\n", 0, ""},
        {"a{b{}}", 0, ""},
        {"a\n{\n}\n", 0, ""},
        // A value that leads back to its own variable would be expanded for ever.
        {"a\n{\n\tset $v \"1 $v\"\n\tb $v\n}\n", 3, "the variable \"$v\" set at line 3 refers to itself"},
        {"a\n{\n\tset $v $w\n\tset $w \"2 $v\"\n\tb $v\n}\n", 3,
         "the variable \"$v\" set at line 3 refers to itself"},
        {"a\n{\n\tset $v \"1 2\"\n\tset $w $v\n\tb $w\n}\n", 0, ""},
        {"a\n{\n\tset $v \"1 $u\"\n\tb $v\n}\n", 3, "the variable \"$u\" at line 3 is never set"},
        {"", 0, ""},
    };
    for (const Case& c : cases)
    {
        // The text is added to both failure messages, since the cases have no names.
        const ScriptTextFault fault = findScriptTextFault(c.text);
        EXPECT_EQ(fault.what, c.what) << c.text;
        EXPECT_EQ(fault.line, c.line) << c.text;
    }
}

/*
 * Checks conversions between byte strings in a chosen code page and wide strings, in a setup where
 * the ANSI code page is UTF-8 itself. Valid text has to survive the trip unchanged, while
 * malformed bytes, embedded zeros, characters the target lacks and unknown code pages each have a
 * fixed substitute or an empty result. The expectations are direct calls on literal text, so the
 * tests share nothing but two constants and can run in any order. The wide cases need a 32-bit
 * wchar_t, because they expect one element per code point.
 */
#include "Engine/Core/CodePageHelpers.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Both constants hold 65001, so converting from one to the other has the same code page on both
// sides.
const unsigned int acp = CodePageHelpers::ansiCodePage;
const unsigned int utf8 = CodePageHelpers::utf8CodePage;
}

TEST(CodePageHelpersTest, TheAnsiCodePageIsUtf8)
{
    EXPECT_EQ(CodePageHelpers::ansiCodePage, 65001u);
    EXPECT_EQ(CodePageHelpers::utf8CodePage, 65001u);
}

TEST(CodePageHelpersTest, EmptyTextConvertsToEmptyTextInEveryDirection)
{
    EXPECT_EQ(CodePageHelpers::convert("", acp, utf8), "");
    EXPECT_EQ(CodePageHelpers::convertString("", utf8, acp), "");
    EXPECT_EQ(CodePageHelpers::acpToUtf8(""), "");
    EXPECT_EQ(CodePageHelpers::utf8ToAcp(""), "");
    EXPECT_EQ(CodePageHelpers::toWide("", acp), L"");
    EXPECT_EQ(CodePageHelpers::toNarrow(L"", acp), "");
}

TEST(CodePageHelpersTest, ValidUtf8PassesUnchangedBetweenAnsiAndUtf8)
{
    const std::string texts[] = {"Assets/Models/tree.fbx", "Bäume/Größe.png", "日本語のシーン.scene", "emoji 😀 end"};
    for (const std::string& text : texts)
    {
        EXPECT_EQ(CodePageHelpers::acpToUtf8(text), text);
        EXPECT_EQ(CodePageHelpers::utf8ToAcp(text), text);
        EXPECT_EQ(CodePageHelpers::convertString(text, 0, utf8), text) << "code page 0 is the ANSI code page";
    }
}

TEST(CodePageHelpersTest, WideStringsHoldUtf32)
{
    // The four characters take 1, 2, 3 and 4 bytes in UTF-8, so ten bytes become four elements.
    // With a 16-bit wchar_t the last one would need two.
    const std::wstring wide = CodePageHelpers::toWide("aä日😀", utf8);
    ASSERT_EQ(wide.size(), 4u);
    EXPECT_EQ(wide[0], L'a');
    EXPECT_EQ(static_cast<unsigned>(wide[1]), 0xE4u);
    EXPECT_EQ(static_cast<unsigned>(wide[2]), 0x65E5u);
    EXPECT_EQ(static_cast<unsigned>(wide[3]), 0x1F600u);
    EXPECT_EQ(CodePageHelpers::toNarrow(wide, acp), "aä日😀");
}

TEST(CodePageHelpersTest, InvalidUtf8BecomesReplacementCharacters)
{
    struct Case
    {
        std::string input;
        std::string expected;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    // The number of replacements follows how far a sequence was valid. E6 97 is a correct
    // beginning cut short and gives one U+FFFD; in E0 80 AF the 80 may not follow E0, so each of
    // the three bytes is replaced separately.
    const Case cases[] = {
        {"a\x80"
         "b",
         "a" + fffd + "b"},                              // stray continuation byte
        {"a\xC3", "a" + fffd},                           // truncated at the end
        {"\xC3(", fffd + "("},                           // lead byte without continuation
        {"\xC0\xAF", fffd + fffd},                       // overlong form of "/"
        {"\xE0\x80\xAF", fffd + fffd + fffd},            // overlong three-byte form
        {"\xED\xA0\x80", fffd + fffd + fffd},            // encoded surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd}, // above U+10FFFF
        {"\xE6\x97", fffd},                              // truncated three-byte sequence: one U+FFFD
        {"\xE6\x97"
         "x",
         fffd + "x"},
        {"\xFF\xFE", fffd + fffd},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CodePageHelpers::utf8ToAcp(c.input), c.expected);
        EXPECT_EQ(CodePageHelpers::acpToUtf8(c.input), c.expected);
    }
    const std::wstring wide = CodePageHelpers::toWide("a\x80", utf8);
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_EQ(static_cast<unsigned>(wide[1]), 0xFFFDu);
}

TEST(CodePageHelpersTest, ConvertStringStopsAtAnEmbeddedZero)
{
    // The length is 6 + 1 + 5 = 12. Without it the constructor would stop at the zero and the test
    // would prove nothing.
    const std::string text("before\0after", 12);
    EXPECT_EQ(CodePageHelpers::convertString(text, acp, utf8), "before");
    EXPECT_EQ(CodePageHelpers::acpToUtf8(text), "before");
    EXPECT_EQ(CodePageHelpers::toWide(text, acp), L"before");
}

TEST(CodePageHelpersTest, ToNarrowKeepsEmbeddedZeros)
{
    const std::wstring wide(L"before\0after", 12);
    const std::string narrow = CodePageHelpers::toNarrow(wide, acp);
    EXPECT_EQ(narrow, std::string("before\0after", 12));
}

TEST(CodePageHelpersTest, WideTextOutsideUnicodeBecomesReplacementCharacters)
{
    // A lone surrogate and the first value above U+10FFFF, each replaced by one U+FFFD. The casts
    // are needed because no character literal can name these values.
    const std::wstring wide{L'a', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000), L'b'};
    // The literal is split because a hex escape takes in every hex digit that follows, so "b"
    // would become part of \xBD.
    EXPECT_EQ(CodePageHelpers::toNarrow(wide, utf8), "a\xEF\xBF\xBD\xEF\xBF\xBD"
                                                     "b");
}

TEST(CodePageHelpersTest, ConvertsToAndFromSingleByteCodePages)
{
    EXPECT_EQ(CodePageHelpers::convert("\x80 \xE4", CodePageHelpers::windows1252CodePage, utf8), "€ ä");
    EXPECT_EQ(CodePageHelpers::convert("€ ä", utf8, CodePageHelpers::windows1252CodePage), "\x80 \xE4");
    EXPECT_EQ(CodePageHelpers::convert("\xE4", CodePageHelpers::latin1CodePage, utf8), "ä");
    // Characters that the target cannot hold come out as "?", and converting back does not restore them.
    const std::string ascii = CodePageHelpers::convert("Größe 日", utf8, CodePageHelpers::asciiCodePage);
    // Substitution goes by character and not by byte: the three-byte 日 gives a single "?".
    EXPECT_EQ(ascii, "Gr??e ?");
    EXPECT_EQ(CodePageHelpers::convert(ascii.c_str(), CodePageHelpers::asciiCodePage, utf8), "Gr??e ?");
    EXPECT_EQ(CodePageHelpers::toNarrow(L"日本", CodePageHelpers::windows1252CodePage), "??");
}

TEST(CodePageHelpersTest, UnknownCodePagesAndNullTextGiveEmptyResults)
{
    // An unknown code page on either side empties the result; the text is not passed through
    // unconverted.
    EXPECT_EQ(CodePageHelpers::convert("abc", 12345, utf8), "");
    EXPECT_EQ(CodePageHelpers::convert("abc", utf8, 12345), "");
    EXPECT_EQ(CodePageHelpers::convert(nullptr, utf8, utf8), "");
    EXPECT_EQ(CodePageHelpers::toWide("abc", 12345), L"");
    EXPECT_EQ(CodePageHelpers::toNarrow(L"abc", 12345), "");
}

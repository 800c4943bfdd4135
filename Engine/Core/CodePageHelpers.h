#pragma once

#include <string>

// The boundary conversions between the program's narrow strings and other encodings. On this platform the
// "ANSI code page" is UTF-8, so the conversions between it and UTF-8 only repair invalid UTF-8 (each
// invalid sequence becomes U+FFFD). Wide strings hold UTF-32. Supported code pages: 0 (the ANSI code
// page), 65001 (UTF-8), 1252 (Windows Western), 28591 (ISO 8859-1) and 20127 (US-ASCII); any other gives
// an empty result. Characters that a target code page cannot hold become "?", as on Windows.
class CodePageHelpers
{
public:
    static constexpr unsigned int ansiCodePage = 65001; // what GetACP returns here
    static constexpr unsigned int utf8CodePage = 65001;
    static constexpr unsigned int windows1252CodePage = 1252;
    static constexpr unsigned int latin1CodePage = 28591;
    static constexpr unsigned int asciiCodePage = 20127;

    // Converts zero-terminated text through wide text; empty on any failure (null text, unknown code page).
    static std::string convert(const char* text, unsigned int sourceCodePage, unsigned int targetCodePage);
    // `convert` of the string's characters: anything after an embedded zero is dropped.
    static std::string convertString(const std::string& text, unsigned int sourceCodePage, unsigned int targetCodePage);
    static std::string acpToUtf8(const std::string& text);
    static std::string utf8ToAcp(const std::string& text);
    // The text up to its first zero character, as UTF-32.
    static std::wstring toWide(const std::string& text, unsigned int codePage);
    // The whole wide string, embedded zero characters included.
    static std::string toNarrow(const std::wstring& text, unsigned int codePage);
};

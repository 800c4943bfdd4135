/*
 * Converts text between encodings in two steps: `decode` turns the source bytes into one UTF-32
 * wide character per code point, and `encode` turns those into the target bytes. `encodingOf`
 * first reduces a code page number to one of a few encodings, and an unsupported one ends in an
 * empty result. Equal source and target pages take the same route, so text passed from UTF-8 to
 * UTF-8 is still checked and rebuilt. Both steps append to the string they are given, and no state
 * is kept between calls.
 */
#include "Engine/Core/CodePageHelpers.h"

#include <cstdint>
#include <cstring>

// Each code point is stored in a single wchar_t by a plain cast; a 16-bit type would cut off
// values above 0xFFFF.
static_assert(sizeof(wchar_t) == 4, "wide strings hold UTF-32 on this platform");

namespace
{
constexpr char32_t replacementCharacter = 0xFFFD;

// Unicode code points of the Windows-1252 bytes 0x80 to 0x9F; 0 marks the five bytes it leaves undefined,
// which Windows maps to the C1 control of the same value.
constexpr char32_t windows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,      // 0x88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178, // 0x98
};

enum class Encoding
{
    Unsupported,
    Utf8,
    Windows1252,
    Latin1,
    Ascii
};

Encoding encodingOf(unsigned int codePage)
{
    switch (codePage)
    {
    // Page 0 stands for the ANSI code page, which is UTF-8 here, so it shares the UTF-8 case.
    case 0:
    case CodePageHelpers::utf8CodePage:
        return Encoding::Utf8;
    case CodePageHelpers::windows1252CodePage:
        return Encoding::Windows1252;
    case CodePageHelpers::latin1CodePage:
        return Encoding::Latin1;
    case CodePageHelpers::asciiCodePage:
        return Encoding::Ascii;
    default:
        return Encoding::Unsupported;
    }
}

// Decodes UTF-8 after Unicode's "maximal subpart" practice: every ill-formed subsequence (a stray
// continuation byte, a truncated sequence, an overlong form, a surrogate, a value above U+10FFFF) becomes
// one U+FFFD, and decoding resumes at the first byte that cannot continue it.
void decodeUtf8(const unsigned char* text, size_t size, std::wstring& out)
{
    size_t i = 0;
    while (i < size)
    {
        const unsigned char lead = text[i];
        if (lead < 0x80)
        {
            out.push_back(static_cast<wchar_t>(lead));
            ++i;
            continue;
        }
        int length = 0;
        // These bounds apply to the second byte only, where the special leads E0, ED, F0 and F4
        // narrow them. Later bytes always use 80 to BF.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        char32_t value = 0;
        // C0 and C1 are left out because they could only start overlong forms of values below
        // 0x80; they fall to the last branch along with stray continuation bytes and F5 to FF.
        if (lead >= 0xC2 && lead <= 0xDF)
        {
            length = 2;
            value = lead & 0x1F;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            length = 3;
            value = lead & 0x0F;
            if (lead == 0xE0)
                low = 0xA0; // no overlong forms
            else if (lead == 0xED)
                high = 0x9F; // no surrogates
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            length = 4;
            value = lead & 0x07;
            if (lead == 0xF0)
                low = 0x90; // no overlong forms
            else if (lead == 0xF4)
                high = 0x8F; // nothing above U+10FFFF
        }
        else
        {
            out.push_back(static_cast<wchar_t>(replacementCharacter));
            ++i;
            continue;
        }

        size_t next = i + 1;
        bool valid = true;
        for (int k = 1; k < length; ++k, ++next)
        {
            // The 0 merely avoids reading past the end; the size test below rejects the sequence
            // in that case.
            const unsigned char byte = next < size ? text[next] : 0;
            const unsigned char min = k == 1 ? low : 0x80;
            const unsigned char max = k == 1 ? high : 0xBF;
            if (next >= size || byte < min || byte > max)
            {
                valid = false;
                break;
            }
            // Each continuation byte adds six bits. For E2 82 AC the value goes from 2 to 0x82 and
            // then to 0x20AC.
            value = (value << 6) | (byte & 0x3F);
        }
        out.push_back(static_cast<wchar_t>(valid ? value : replacementCharacter));
        // `next` is the first byte not consumed and is at least i + 1, so the loop always
        // advances. In E2 82 41 the third byte is refused, giving one U+FFFD, and 41 is then
        // decoded by itself as "A".
        i = next;
    }
}

// Chooses one to four bytes by the size of the value, with the lead byte taking the top bits and
// each following byte six more. U+1F600 takes the last branch and becomes F0 9F 98 80.
void encodeUtf8(char32_t value, std::string& out)
{
    // Wide text from a caller may hold surrogates or numbers beyond Unicode, which have no valid
    // UTF-8 form. The replacement happens before the length is chosen, so it is written as a
    // normal three-byte character.
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        value = replacementCharacter;
    if (value < 0x80)
        out.push_back(static_cast<char>(value));
    else if (value < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (value >> 6)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    }
    else if (value < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | (value >> 12)));
        out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (value >> 18)));
        out.push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    }
}

bool decode(const char* text, size_t size, Encoding encoding, std::wstring& out)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    switch (encoding)
    {
    case Encoding::Utf8:
        decodeUtf8(bytes, size, out);
        return true;
    case Encoding::Windows1252:
        for (size_t i = 0; i < size; ++i)
        {
            const unsigned char byte = bytes[i];
            // Only 0x80 to 0x9F differ from Latin-1, so other bytes give 0 here and are then used
            // as their own code point. Byte 0x80 becomes U+20AC, while 0x81 has a 0 entry and
            // becomes U+0081.
            const char32_t mapped = (byte >= 0x80 && byte <= 0x9F) ? windows1252High[byte - 0x80] : 0;
            out.push_back(static_cast<wchar_t>(mapped != 0 ? mapped : byte));
        }
        return true;
    case Encoding::Latin1:
        for (size_t i = 0; i < size; ++i)
            out.push_back(static_cast<wchar_t>(bytes[i]));
        return true;
    case Encoding::Ascii:
        for (size_t i = 0; i < size; ++i)
            out.push_back(static_cast<wchar_t>(bytes[i] < 0x80 ? bytes[i] : replacementCharacter));
        return true;
    case Encoding::Unsupported:
        break;
    }
    return false;
}

bool encode(const wchar_t* text, size_t size, Encoding encoding, std::string& out)
{
    for (size_t i = 0; i < size; ++i)
    {
        const auto value = static_cast<char32_t>(text[i]);
        switch (encoding)
        {
        case Encoding::Utf8:
            encodeUtf8(value, out);
            break;
        case Encoding::Windows1252:
        {
            char byte = '?';
            if (value < 0x80 || (value >= 0xA0 && value <= 0xFF))
                byte = static_cast<char>(value);
            else
                for (int k = 0; k < 32; ++k)
                    if (windows1252High[k] == value || (windows1252High[k] == 0 && value == char32_t(0x80 + k)))
                    {
                        byte = static_cast<char>(0x80 + k);
                        break;
                    }
            out.push_back(byte);
            break;
        }
        case Encoding::Latin1:
            out.push_back(value <= 0xFF ? static_cast<char>(value) : '?');
            break;
        case Encoding::Ascii:
            out.push_back(value < 0x80 ? static_cast<char>(value) : '?');
            break;
        case Encoding::Unsupported:
            return false;
        }
    }
    return true;
}
}

std::string CodePageHelpers::convert(const char* text, unsigned int sourceCodePage, unsigned int targetCodePage)
{
    if (text == nullptr)
        return {};
    const Encoding source = encodingOf(sourceCodePage);
    const Encoding target = encodingOf(targetCodePage);
    if (source == Encoding::Unsupported || target == Encoding::Unsupported)
        return {};
    std::wstring wide;
    if (!decode(text, std::strlen(text), source, wide))
        return {};
    std::string result;
    if (!encode(wide.data(), wide.size(), target, result))
        return {};
    // The result ends at its first zero, like the text a zero-terminated buffer holds.
    const size_t zero = result.find('\0');
    if (zero != std::string::npos)
        result.resize(zero);
    return result;
}

std::string CodePageHelpers::convertString(const std::string& text, unsigned int sourceCodePage,
                                           unsigned int targetCodePage)
{
    return convert(text.c_str(), sourceCodePage, targetCodePage);
}

std::string CodePageHelpers::acpToUtf8(const std::string& text)
{
    return convertString(text, ansiCodePage, utf8CodePage);
}

std::string CodePageHelpers::utf8ToAcp(const std::string& text)
{
    return convertString(text, utf8CodePage, ansiCodePage);
}

std::wstring CodePageHelpers::toWide(const std::string& text, unsigned int codePage)
{
    const Encoding source = encodingOf(codePage);
    std::wstring wide;
    // An unsupported code page needs no test of its own here, since `decode` returns false for it.
    if (!decode(text.c_str(), std::strlen(text.c_str()), source, wide))
        return {};
    return wide;
}

std::string CodePageHelpers::toNarrow(const std::wstring& text, unsigned int codePage)
{
    if (text.empty())
        return {};
    std::string narrow;
    if (!encode(text.data(), text.size(), encodingOf(codePage), narrow))
        return {};
    return narrow;
}

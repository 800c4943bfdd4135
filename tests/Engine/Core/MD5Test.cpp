/*
 * Compares MD5 digests with fixed hexadecimal strings, both through the one-call md5Hex and
 * through an MD5 object that is fed with update, closed with finalize and read with hexdigest. The
 * inputs are short texts, runs of one letter and a repeating byte ramp. The digest of the ramp of
 * 1000000 bytes appears twice, so whole and piecewise feeding are held to the same value.
 */
#include "Engine/Core/MD5.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct Vector
{
    std::string input;
    const char* digest;
};

std::string repeated(char c, size_t count)
{
    return std::string(count, c);
}

// The ramp repeats every 251 bytes, which is not a multiple of the 64-byte block, so neighbouring
// blocks differ and one that is skipped, repeated or swapped changes the digest.
std::string byteRamp(size_t count)
{
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(i % 251);
    return bytes;
}
}

TEST(MD5Test, RFC1321TestSuiteGivesTheListedDigests)
{
    const Vector vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Vector& vector : vectors)
        EXPECT_EQ(md5Hex(vector.input), vector.digest) << "input \"" << vector.input << "\"";
}

// Lengths around the padding boundary (56 bytes modulo 64) and the block size, checked against md5sum.
TEST(MD5Test, InputsAroundTheBlockBoundariesMatchMd5sum)
{
    const Vector vectors[] = {
        {repeated('a', 55), "ef1772b6dff9a122358552954ad0df65"},
        {repeated('a', 56), "3b0c8ac703f828b04c6c197006d17218"},
        {repeated('a', 63), "b06521f39153d618550606be297466d5"},
        {repeated('a', 64), "014842d480b571495a4a0363793f7367"},
        {repeated('a', 65), "c743a45e0d2e6a95cb859adae0248435"},
    };
    for (const Vector& vector : vectors)
        EXPECT_EQ(md5Hex(vector.input), vector.digest) << vector.input.size() << " bytes";
}

TEST(MD5Test, LargeInputsMatchMd5sum)
{
    // Both lengths are whole numbers of 64-byte blocks, 15625 and 16384, so the padding needs a
    // block of its own.
    EXPECT_EQ(md5Hex(repeated('a', 1000000)), "7707d6ae4e027c70eea2a935c2296f21");
    EXPECT_EQ(md5Hex(repeated('a', 1048576)), "7202826a7791073fe2787f0c94603278");
    EXPECT_EQ(md5Hex(byteRamp(1000000)), "35efddb2811ce9ecbdfa17f18472e604");
}

TEST(MD5Test, EmbeddedZeroBytesAreDigestedAsStored)
{
    // The length 3 is passed explicitly; without it the string would end at the zero byte and hold
    // only "a".
    EXPECT_EQ(md5Hex(std::string("a\0b", 3)), "70350f6027bce3713f6b76473084309b");
}

TEST(MD5Test, FeedingInUnevenPiecesGivesTheSameDigest)
{
    const std::string data = byteRamp(1000000);
    // Sizes below, at and above one block leave different remainders buffered between calls. The
    // last piece is cut to what is left: with 4096 it has 576 bytes.
    const size_t pieces[] = {1, 7, 55, 56, 63, 64, 65, 127, 4096};
    for (size_t piece : pieces)
    {
        MD5 digest;
        for (size_t offset = 0; offset < data.size(); offset += piece)
            digest.update(data.data() + offset, std::min(piece, data.size() - offset));
        EXPECT_EQ(digest.finalize().hexdigest(), "35efddb2811ce9ecbdfa17f18472e604") << "pieces of " << piece;
    }
}

TEST(MD5Test, HexDigestIsEmptyUntilFinalised)
{
    MD5 digest;
    digest.update("abc", 3);
    EXPECT_EQ(digest.hexdigest(), "");
    digest.finalize();
    EXPECT_EQ(digest.hexdigest(), "900150983cd24fb0d6963f7d28e17f72");
    // Finalising twice or feeding afterwards changes nothing.
    digest.update("more", 4);
    digest.finalize();
    EXPECT_EQ(digest.hexdigest(), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(MD5Test, HexTextIsAlways32LowerCaseDigits)
{
    // Many different digests make it likely that bytes below 16 occur, which need a leading zero
    // to keep the text at 32 digits.
    for (size_t length = 0; length < 200; ++length)
    {
        const std::string hex = md5Hex(byteRamp(length));
        ASSERT_EQ(hex.size(), 32u);
        for (char c : hex)
            ASSERT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << hex;
    }
}

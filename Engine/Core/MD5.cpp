/*
 * Computes a digest from bytes fed in pieces of arbitrary size. `update` hands each full 64-byte
 * block to `transform`, which folds it into `state`, and keeps the remainder in `buffer`;
 * `byteCount` modulo 64 is the buffer's fill level, so it is not stored separately. `finalize`
 * sends the padding and length through the same `update` path, writes `state` out as `digest`, and
 * closes the object to further input.
 */
#include "Engine/Core/MD5.h"

#include <cstring>

namespace
{
constexpr uint32_t sineTable[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int shifts[64] = {7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
                            14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
                            4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};

// The count must stay within 1 to 31, because shifting a 32-bit value by 32 is undefined; the
// shift table holds 4 to 23.
uint32_t rotateLeft(uint32_t value, int count)
{
    return (value << count) | (value >> (32 - count));
}
}

MD5::MD5()
{
    state[0] = 0x67452301;
    state[1] = 0xefcdab89;
    state[2] = 0x98badcfe;
    state[3] = 0x10325476;
    std::memset(buffer, 0, sizeof(buffer));
    std::memset(digest, 0, sizeof(digest));
}

MD5::MD5(const std::string& text) : MD5()
{
    update(text.data(), text.size());
    finalize();
}

void MD5::transform(const unsigned char block[64])
{
    // The words are put together byte by byte, lowest byte first, so the result depends on neither
    // the host's byte order nor the block's alignment.
    uint32_t words[16];
    for (int i = 0; i < 16; ++i)
        words[i] = uint32_t(block[i * 4]) | (uint32_t(block[i * 4 + 1]) << 8) | (uint32_t(block[i * 4 + 2]) << 16) |
                   (uint32_t(block[i * 4 + 3]) << 24);

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i)
    {
        uint32_t f;
        int g;
        if (i < 16)
        {
            f = (b & c) | (~b & d);
            g = i;
        }
        else if (i < 32)
        {
            f = (d & b) | (~d & c);
            // Each round group reads all 16 words in its own order: here step 16 takes word 81 %
            // 16 = 1 and step 17 takes word 86 % 16 = 6.
            g = (5 * i + 1) % 16;
        }
        else if (i < 48)
        {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        }
        else
        {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const uint32_t next = d;
        d = c;
        c = b;
        b = b + rotateLeft(a + f + sineTable[i] + words[g], shifts[i]);
        a = next;
    }
    // Adding to the old state, rather than replacing it, chains this block to the ones before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void MD5::update(const unsigned char* data, size_t size)
{
    if (finalized || size == 0)
        return;
    // The fill level has to be read before `byteCount` grows.
    size_t used = static_cast<size_t>(byteCount % 64);
    byteCount += size;

    if (used > 0)
    {
        // With 60 bytes waiting and 10 arriving, 4 complete the block and are transformed; the
        // other 6 end up at the start of the buffer.
        const size_t take = size < 64 - used ? size : 64 - used;
        std::memcpy(buffer + used, data, take);
        data += take;
        size -= take;
        used += take;
        if (used < 64)
            return;
        transform(buffer);
    }
    for (; size >= 64; data += 64, size -= 64)
        transform(data);
    if (size > 0)
        std::memcpy(buffer, data, size);
}

void MD5::update(const char* data, size_t size)
{
    update(reinterpret_cast<const unsigned char*>(data), size);
}

MD5& MD5::finalize()
{
    if (finalized)
        return *this;
    // Taken before padding, since the `update` calls below advance `byteCount` too.
    const uint64_t bitCount = byteCount * 8;
    unsigned char lengthBytes[8];
    for (int i = 0; i < 8; ++i)
        lengthBytes[i] = static_cast<unsigned char>(bitCount >> (8 * i));

    // Pad with 0x80 and zeros up to 56 bytes modulo 64, then the bit count (little-endian).
    static const unsigned char padding[64] = {0x80};
    const size_t used = static_cast<size_t>(byteCount % 64);
    // After 3 bytes of input this adds 53, reaching 56; after 60 bytes it adds 60, reaching 120.
    // The 8 length bytes then complete a block, so nothing is left waiting in the buffer.
    update(padding, used < 56 ? 56 - used : 120 - used);
    update(lengthBytes, 8);

    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            digest[i * 4 + k] = static_cast<unsigned char>(state[i] >> (8 * k));
    std::memset(buffer, 0, sizeof(buffer));
    // Set only after the padding has gone in, because `update` ignores its input once this is
    // true.
    finalized = true;
    return *this;
}

std::string MD5::hexdigest() const
{
    if (!finalized)
        return {};
    static const char digits[] = "0123456789abcdef";
    std::string text(32, '0');
    for (int i = 0; i < 16; ++i)
    {
        text[i * 2] = digits[digest[i] >> 4];
        text[i * 2 + 1] = digits[digest[i] & 0x0F];
    }
    return text;
}

std::string md5Hex(const std::string& text)
{
    return MD5(text).hexdigest();
}

/*
 * Compresses greedily through a hash table of three-byte sequences, and expands the result again.
 * compress walks the input once, looks up the latest position with the same hash, and passes
 * literal runs and matches to Output, which encodes them and refuses whatever would overrun the
 * buffer. decompress reads those instructions back, checking each length and distance before
 * copying. No state survives a call, so every block stands alone.
 */
#include "Libraries/FastLZ/FastLZ.h"

#include <cstdint>
#include <vector>

namespace FastLZ
{
namespace
{
constexpr int HASH_BITS = 13;

std::uint32_t hashAt(const unsigned char* at)
{
    const std::uint32_t value = at[0] | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16;
    // Keeping the top 13 bits of the product gives a slot from 0 to 8191, within the table.
    // Different triples can share a slot, so compress still compares the bytes.
    return (value * 2654435761u) >> (32 - HASH_BITS);
}

class Output
{
public:
    Output(unsigned char* bytes, std::size_t capacity) : bytes(bytes), capacity(capacity) {}

    bool literals(const unsigned char* from, std::size_t count)
    {
        while (count > 0)
        {
            // The length is stored less one, so a full run of 32 becomes 31 and leaves the top
            // three bits at 000. 70 bytes go out as runs of 32, 32 and 6.
            const std::size_t run = count < std::size_t(MAX_LITERAL_RUN) ? count : std::size_t(MAX_LITERAL_RUN);
            if (!room(run + 1))
                return false;
            bytes[size++] = static_cast<unsigned char>(run - 1);
            for (std::size_t index = 0; index < run; ++index)
                bytes[size++] = from[index];
            from += run;
            count -= run;
        }
        return true;
    }

    // `length` MIN_MATCH to MAX_MATCH, `distance` 1 to MAX_DISTANCE.
    bool match(std::size_t length, std::size_t distance)
    {
        // Length 5 at distance 300 gives code 299 and length code 3, written as the bytes 97 (3 <<
        // 5 | 1) and 43.
        const std::size_t code = distance - 1;
        const std::size_t lengthCode = length - 2;
        if (lengthCode < 7)
        {
            if (!room(2))
                return false;
            bytes[size++] = static_cast<unsigned char>(lengthCode << 5 | code >> 8);
        }
        else
        {
            if (!room(3))
                return false;
            bytes[size++] = static_cast<unsigned char>(7 << 5 | code >> 8);
            // Length 9 stores 0 here and length 264 stores 255, the most a byte holds.
            bytes[size++] = static_cast<unsigned char>(lengthCode - 7);
        }
        bytes[size++] = static_cast<unsigned char>(code & 0xFF);
        return true;
    }

    std::size_t size = 0;

private:
    // The subtraction cannot wrap, because every write is preceded by this check and so size stays
    // within capacity.
    bool room(std::size_t count) const { return count <= capacity - size; }

    unsigned char* bytes;
    std::size_t capacity;
};
}

std::size_t maxCompressedSize(std::size_t size)
{
    // Every run of 32 literals costs one byte more; matches only ever save.
    return size + (size + MAX_LITERAL_RUN - 1) / MAX_LITERAL_RUN;
}

std::size_t compress(const unsigned char* input, std::size_t size, unsigned char* output, std::size_t capacity)
{
    if (size == 0 || !input || !output)
        return 0;
    Output out(output, capacity);
    std::vector<std::size_t> table(std::size_t(1) << HASH_BITS, SIZE_MAX);
    std::size_t anchor = 0; // first byte not yet written
    std::size_t at = 0;
    while (at + MIN_MATCH <= size)
    {
        const std::uint32_t hash = hashAt(input + at);
        const std::size_t candidate = table[hash];
        table[hash] = at;
        // The SIZE_MAX test must come first: an empty slot is no position, and the later tests
        // would index the input with it.
        if (candidate == SIZE_MAX || at - candidate > std::size_t(MAX_DISTANCE) || input[candidate] != input[at] ||
            input[candidate + 1] != input[at + 1] || input[candidate + 2] != input[at + 2])
        {
            ++at;
            continue;
        }
        std::size_t length = MIN_MATCH;
        while (at + length < size && length < std::size_t(MAX_MATCH) && input[candidate + length] == input[at + length])
            ++length;
        // The first instruction carries the level, so it must be literals: position 0 never matches (the table is
        // empty there), so `anchor` < `at` for the first match.
        if (!out.literals(input + anchor, at - anchor) || !out.match(length, at - candidate))
            return 0;
        // Positions inside the match are indexed too, so later data can refer to them; the bound
        // leaves hashAt three readable bytes.
        for (std::size_t next = at + 1; next < at + length && next + MIN_MATCH <= size; ++next)
            table[hashAt(input + next)] = next;
        at += length;
        anchor = at;
    }
    if (!out.literals(input + anchor, size - anchor))
        return 0;
    return out.size; // level 1: the first literal run's top bits are already 000
}

long decompress(const unsigned char* block, std::size_t size, unsigned char* output, std::size_t capacity)
{
    if (size == 0)
        return 0;
    if (!block || (capacity > 0 && !output) || block[0] >> 5 != 0)
        return -1; // level 2 blocks, and anything else, are not ours
    std::size_t in = 0;
    std::size_t out = 0;
    while (in < size)
    {
        const unsigned int control = block[in++];
        const unsigned int kind = control >> 5;
        if (kind == 0)
        {
            const std::size_t run = (control & 31) + 1;
            // Comparing with what remains, instead of adding to the position, keeps these checks
            // free of overflow.
            if (run > size - in || run > capacity - out)
                return -1;
            for (std::size_t index = 0; index < run; ++index)
                output[out++] = block[in++];
            continue;
        }
        std::size_t length = kind + 2;
        if (kind == 7)
        {
            if (in >= size)
                return -1;
            length += block[in++];
        }
        if (in >= size)
            return -1;
        const std::size_t distance = ((control & 31) << 8) + block[in++] + 1;
        // A distance beyond the bytes produced so far would read before the start of the output.
        if (distance > out || length > capacity - out)
            return -1;
        // The copy must go forward byte by byte: at distance 1 each step reads the byte just
        // written, repeating it.
        for (std::size_t index = 0; index < length; ++index, ++out)
            output[out] = output[out - distance];
    }
    return static_cast<long>(out);
}
}

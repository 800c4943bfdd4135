/*
 * Exercises reading from zip archives that the tests build themselves with libzip in a temporary
 * folder. Each archive is written and closed, reopened read-only, and its raw handle is passed to
 * the static ZipArchive functions that list, look up and read entries. For the failure cases the
 * finished file is loaded as bytes, cut short or patched, and saved under a second name.
 * Throughout, a failed read must give a null buffer and a size of 0, which keeps it distinct from
 * an entry that is merely empty.
 */
#include "Engine/Core/ZipArchive.h"

#include "Support/TempFolder.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
struct Entry
{
    std::string name; // UTF-8
    std::string bytes;
    bool stored; // true: no compression
};

// Writes an archive with libzip itself; throws (fails the test) when libzip refuses.
void writeArchive(const std::string& path, const std::vector<Entry>& entries)
{
    int error = 0;
    // Truncating lets a test write the same path again without keeping entries from the previous
    // round.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr) << "libzip error " << error;
    for (const Entry& entry : entries)
    {
        // The final 0 leaves ownership of the buffer with the caller. libzip reads it only in
        // zip_close, so the entries must stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
        ASSERT_NE(source, nullptr);
        const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << zip_strerror(archive);
        ASSERT_EQ(zip_set_file_compression(archive, index, entry.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0), 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

// Closes by discarding, which releases the handle without writing anything back to the file.
struct ArchiveCloser
{
    void operator()(zip_t* archive) const
    {
        if (archive != nullptr)
            zip_discard(archive);
    }
};
using OpenArchive = std::unique_ptr<zip_t, ArchiveCloser>;

// Returns an empty pointer when libzip cannot open the file; errorOut then holds its error code,
// and 0 after a success.
OpenArchive openArchive(const std::string& path, int* errorOut = nullptr)
{
    int error = 0;
    OpenArchive archive(zip_open(path.c_str(), ZIP_RDONLY, &error));
    if (errorOut != nullptr)
        *errorOut = error;
    return archive;
}

// Since 13 is half of 26, the bytes alternate between A and N: i = 1 gives 13, i = 2 gives 26 % 26
// = 0.
std::string pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('A' + (i * 13) % 26);
    return bytes;
}

// Overwrites four existing bytes, lowest first, as the zip format stores its numbers: 300 (0x12C)
// becomes 2C 01 00 00.
void putUint32(std::string& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Offsets of the one entry's local header and central directory header in an archive's bytes.
std::pair<size_t, size_t> headerOffsets(const std::string& bytes)
{
    // Takes the first match of each signature, which suits archives with a single entry. A missing
    // one gives npos, which callers check before using the offsets.
    const size_t local = bytes.find(std::string("PK\x03\x04", 4));
    const size_t central = bytes.find(std::string("PK\x01\x02", 4));
    return {local, central};
}

// Turns a null buffer into a visible marker, so that a failed read cannot pass for an empty entry.
// The text is built from the reported size, not from a terminator.
std::string readBack(zip_t* archive, const std::string& name, int32_t& size)
{
    std::unique_ptr<char[]> buffer = ZipArchive::readEntry(archive, name, size);
    if (!buffer)
        return "<null>";
    return std::string(buffer.get(), static_cast<size_t>(size));
}

// The escapes fix the UTF-8 bytes whatever encoding the source is saved in. A \x escape swallows
// all hex digits that follow, so each one here has to end before a character that is not one.
const std::string utf8Name = "Szenen/B\xC3\xA4ume \xE6\x97\xA5\xE6\x9C\xAC.scene"; // "Szenen/Bäume 日本.scene"
}

TEST(ZipArchiveTest, ListsFindsAndReadsEntries)
{
    TempFolder temp;
    const std::string path = temp.path() + "assets.resources";
    const std::string big = pattern(1 << 20);
    writeArchive(path, {{"scene.scene", pattern(250), false},
                        {"empty.txt", "", false},
                        {utf8Name, "umlaut", true},
                        {"Models/big.bin", big, false}});
    OpenArchive archive = openArchive(path);
    ASSERT_TRUE(archive);

    // Names are expected in the order in which the entries were added, not sorted.
    const std::vector<std::string> expected = {"scene.scene", "empty.txt", utf8Name, "Models/big.bin"};
    EXPECT_EQ(ZipArchive::listEntries(archive.get()), expected);

    EXPECT_TRUE(ZipArchive::hasEntry(archive.get(), "scene.scene"));
    EXPECT_TRUE(ZipArchive::hasEntry(archive.get(), utf8Name));
    EXPECT_FALSE(ZipArchive::hasEntry(archive.get(), "missing.scene"));
    EXPECT_FALSE(ZipArchive::hasEntry(archive.get(), "SCENE.scene")) << "names are case-sensitive";

    int32_t size = -1;
    EXPECT_EQ(readBack(archive.get(), "scene.scene", size), pattern(250));
    EXPECT_EQ(size, 250);
    EXPECT_EQ(readBack(archive.get(), utf8Name, size), "umlaut");
    EXPECT_EQ(size, 6);
    EXPECT_EQ(readBack(archive.get(), "Models/big.bin", size), big);
    EXPECT_EQ(size, 1 << 20);
}

TEST(ZipArchiveTest, AZeroByteEntryReadsAsAnEmptyBuffer)
{
    TempFolder temp;
    const std::string path = temp.path() + "a.zip";
    writeArchive(path, {{"empty.txt", "", false}, {"stored-empty", "", true}});
    OpenArchive archive = openArchive(path);
    ASSERT_TRUE(archive);
    for (const char* name : {"empty.txt", "stored-empty"})
    {
        // Starting from -1 shows that the size is really written. The buffer must not be null even
        // with nothing in it, because null means failure.
        int32_t size = -1;
        std::unique_ptr<char[]> buffer = ZipArchive::readEntry(archive.get(), name, size);
        EXPECT_NE(buffer, nullptr) << name;
        EXPECT_EQ(size, 0) << name;
    }
}

TEST(ZipArchiveTest, MissingEntriesAndNullArchivesGiveNoBuffer)
{
    TempFolder temp;
    const std::string path = temp.path() + "a.zip";
    writeArchive(path, {{"a.txt", "a", false}});
    OpenArchive archive = openArchive(path);
    ASSERT_TRUE(archive);
    // The 77 is a leftover value that a failed read has to replace with 0.
    int32_t size = 77;
    EXPECT_EQ(ZipArchive::readEntry(archive.get(), "b.txt", size), nullptr);
    EXPECT_EQ(size, 0);
    size = 77;
    EXPECT_EQ(ZipArchive::readEntry(nullptr, "a.txt", size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_FALSE(ZipArchive::hasEntry(nullptr, "a.txt"));
    EXPECT_TRUE(ZipArchive::listEntries(nullptr).empty());
}

TEST(ZipArchiveTest, AnArchiveWithoutEntriesListsNothing)
{
    TempFolder temp;
    const std::string path = temp.path() + "empty.zip";
    // libzip writes no file for an archive without entries, so write the 22-byte end record ourselves.
    temp.writeFile("empty.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    OpenArchive archive = openArchive(path);
    ASSERT_TRUE(archive);
    EXPECT_TRUE(ZipArchive::listEntries(archive.get()).empty());
    EXPECT_FALSE(ZipArchive::hasEntry(archive.get(), "a"));
}

TEST(ZipArchiveTest, ATruncatedArchiveFailsToOpen)
{
    TempFolder temp;
    const std::string path = temp.path() + "a.zip";
    writeArchive(path, {{"scene.scene", pattern(5000), false}, {"b.txt", pattern(300), true}});
    const std::string bytes = temp.readFile("a.zip");
    // The end record is the last 22 bytes. Dropping 10 leaves it incomplete, while keeping half
    // the file or only 30 bytes loses it altogether.
    for (size_t keep : {bytes.size() / 2, bytes.size() - 10, size_t(30), size_t(0)})
    {
        temp.writeFile("cut.zip", bytes.substr(0, keep));
        int error = 0;
        OpenArchive archive = openArchive(temp.path() + "cut.zip", &error);
        // libzip treats a zero-length file as an empty archive; anything else cut short is no archive.
        if (keep == 0)
        {
            if (archive)
            {
                EXPECT_TRUE(ZipArchive::listEntries(archive.get()).empty());
            }
            // Either outcome is accepted for the empty file, so the checks for a refused archive
            // are skipped.
            continue;
        }
        EXPECT_FALSE(archive) << "kept " << keep << " of " << bytes.size() << " bytes";
        EXPECT_NE(error, 0);
    }
    temp.writeFile("garbage.zip", pattern(1000));
    EXPECT_FALSE(openArchive(temp.path() + "garbage.zip"));
}

TEST(ZipArchiveTest, CorruptEntryDataFailsToRead)
{
    TempFolder temp;
    const std::string path = temp.path() + "a.zip";
    const std::string content = pattern(20000);
    // Any bytes are valid content for a stored entry, so only the checksum can reveal the damage
    // there; in a deflated entry the decompression itself may fail as well.
    for (bool stored : {false, true})
    {
        writeArchive(path, {{"data.bin", content, stored}});
        std::string bytes = temp.readFile("a.zip");
        const auto [local, central] = headerOffsets(bytes);
        ASSERT_NE(local, std::string::npos);
        ASSERT_NE(central, std::string::npos);
        // Damage the middle of the entry's data, leaving the headers and the directory as they were.
        const size_t dataMiddle = local + 30 + 8 + (central - local - 38) / 2;
        // The offset skips the 30 fixed bytes of the local header and the 8 letters of data.bin;
        // 20000 stored bytes put the damage 10000 bytes into the data. Inverting changes each byte
        // whatever its value, which writing a constant would not guarantee.
        for (size_t i = 0; i < 16; ++i)
            bytes[dataMiddle + i] = static_cast<char>(~bytes[dataMiddle + i]);
        temp.writeFile("bad.zip", bytes);

        OpenArchive archive = openArchive(temp.path() + "bad.zip");
        ASSERT_TRUE(archive);
        int32_t size = 77;
        EXPECT_EQ(ZipArchive::readEntry(archive.get(), "data.bin", size), nullptr) << (stored ? "stored" : "deflated");
        EXPECT_EQ(size, 0);
    }
}

TEST(ZipArchiveTest, DeclaredSizesThatDoNotMatchTheDataFailToRead)
{
    TempFolder temp;
    const std::string path = temp.path() + "a.zip";
    writeArchive(path, {{"data.bin", pattern(250), true}});
    const std::string original = temp.readFile("a.zip");
    const auto [local, central] = headerOffsets(original);
    ASSERT_NE(local, std::string::npos);
    ASSERT_NE(central, std::string::npos);

    // Sizes beyond the limit (and beyond 32 bits' signed range), a size longer than the data, a size
    // shorter than the data.
    for (uint32_t declared : {0xF0000000u, 0x7FFFFFF0u, 0x40000001u, 300u, 100u})
    {
        // Each round patches a fresh copy, so no earlier declared size carries over.
        std::string bytes = original;
        // The uncompressed size sits at offset 22 of the local header and 24 of the central one.
        // Both get the same value, so the headers agree with each other and contradict only the
        // 250 bytes of data.
        putUint32(bytes, local + 22, declared);
        putUint32(bytes, central + 24, declared);
        temp.writeFile("bad.zip", bytes);
        OpenArchive archive = openArchive(temp.path() + "bad.zip");
        if (!archive)
            continue; // refusing the archive outright is a clear failure too
        // The name is still found, so the null buffer below comes from reading the entry and not
        // from a failed lookup.
        EXPECT_TRUE(ZipArchive::hasEntry(archive.get(), "data.bin"));
        int32_t size = 77;
        EXPECT_EQ(ZipArchive::readEntry(archive.get(), "data.bin", size), nullptr) << "declared " << declared;
        EXPECT_EQ(size, 0);
    }
}

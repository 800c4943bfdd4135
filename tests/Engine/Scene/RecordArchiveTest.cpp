/*
 * Checks the binary record format byte by byte, and how reading and writing behave when data or
 * disk fail. makeSample() supplies the object, and expectedHeader() and expectedSampleBody() spell
 * out its 149 bytes by hand. message() reads bytes from memory and returns the error text, while
 * the file tests use writeRecordFile() and readRecordFile() in a temporary folder. The damage
 * tests alter a captured record at offsets worked out from the layout, so a change to Sample,
 * Nested or the sample values moves those offsets.
 */
#include "Engine/Scene/RecordArchive.h"

#include "Support/TempFolder.h"

#include <boost/archive/binary_oarchive.hpp>
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
// Records shaped like the scene records: a nested record, vectors of records, strings and primitives.
struct Nested
{
    float value = 0.0f;
    bool flag = false;
    // One function serves both directions, as & writes or reads depending on the archive, and the
    // order of the calls is the order in the file. The version is ignored, so an older one reads
    // the same five bytes.
    template <class Archive>
    void serialize(Archive& archive, unsigned int)
    {
        archive & value;
        archive & flag;
    }
};

struct Sample
{
    int number = 0;
    std::string text;
    // Stands before the list, so Nested's class information is written here once and the list's
    // elements follow without it.
    Nested single;
    std::vector<Nested> list;
    std::vector<std::string> names;
    std::vector<int> numbers;
    template <class Archive>
    void serialize(Archive& archive, unsigned int)
    {
        archive & number;
        archive & text;
        archive & single;
        archive & list;
        archive & names;
        archive & numbers;
    }
};

// Throws half way through saving, after some members are written.
struct FailingRecord
{
    template <class Archive>
    void serialize(Archive& archive, unsigned int)
    {
        int first = 1;
        archive & first;
        throw std::runtime_error("capture failed");
    }
};
}

// The macro specialises a Boost template and has to stand at global scope, so the unnamed
// namespace is closed before it and reopened after. The versions differ, which shows in the bytes
// whose version is whose.
BOOST_CLASS_VERSION(Nested, 2)
BOOST_CLASS_VERSION(Sample, 3)

namespace
{
std::string u8(unsigned int value)
{
    return std::string(1, static_cast<char>(value));
}

std::string u32(std::uint32_t value)
{
    std::string bytes;
    for (int byte = 0; byte < 4; ++byte)
        bytes.push_back(static_cast<char>(value >> (8 * byte)));
    return bytes;
}

std::string u64(std::uint64_t value)
{
    std::string bytes;
    for (int byte = 0; byte < 8; ++byte)
        bytes.push_back(static_cast<char>(value >> (8 * byte)));
    return bytes;
}

// memcpy() takes the bit pattern without converting the value or breaking aliasing rules. 1.5f is
// 0x3fc00000 and comes out as 00 00 c0 3f.
std::string f32(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return u32(bits);
}

std::string str(const std::string& text)
{
    return u64(text.size()) + text;
}

Sample makeSample()
{
    Sample sample;
    sample.number = 7;
    sample.text = "abc";
    sample.single = {1.5f, true};
    sample.list = {{2.0f, false}, {3.0f, true}};
    sample.names = {"x", "yz"};
    sample.numbers = {5, -1};
    return sample;
}

// The body of makeSample() laid out by hand.
std::string expectedSampleBody()
{
    // Behind the 40 header bytes, Sample's class information is at 40, number at 45, the length of
    // text at 49, Nested's class information at 60, single at 65 and the list's count at 75. The
    // damage tests build their offsets from these sizes.
    std::string bytes;
    bytes += u8(0) + u32(3);                         // Sample: tracking 0, version 3
    bytes += u32(7);                                 // number
    bytes += str("abc");                             // text: u64 length, bytes
    bytes += u8(0) + u32(2);                         // Nested at its first occurrence: tracking 0, version 2
    bytes += f32(1.5f) + u8(1);                      // single
    bytes += u8(0) + u32(0);                         // std::vector<Nested>: class information, version 0
    bytes += u64(2) + u32(2);                        // count, item version (Nested's version)
    bytes += f32(2.0f) + u8(0) + f32(3.0f) + u8(1);  // elements without prefix: Nested was seen already
    bytes += u8(0) + u32(0);                         // std::vector<std::string>: class information
    bytes += u64(2) + u32(0) + str("x") + str("yz"); // count, item version 0, strings
    // std::vector<int>: Boost's collection traits give vectors of fundamental types no class information, and
    // its array optimisation writes their elements as one block without item version.
    bytes += u64(2) + u32(5) + u32(static_cast<std::uint32_t>(-1));
    return bytes;
}

std::string expectedHeader()
{
    // The library version is at 30, the sizes of int, long, float and double at 32 to 35, the byte
    // order at 36. long is recorded as four bytes, so writing an eight-byte long would contradict
    // the header.
    return u64(22) + "serialization::archive" + std::string("\x11\x00", 2) + "\x04\x04\x04\x08" + u32(1);
}

std::string message(const std::string& bytes)
{
    Sample sample;
    try
    {
        RecordArchive::readBuffer(bytes.data(), bytes.size(), sample);
    }
    catch (const boost::archive::archive_exception& error)
    {
        return error.what();
    }
    return "no error";
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    // compare() stops at the end of the text, so one shorter than the prefix is simply unequal.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Only . and .. are dropped; other hidden names stay, since a save's temporary files begin with a
// dot. readdir() promises no order, so callers expect one name at most. A folder that cannot be
// opened gives an empty list.
std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> entries;
    if (DIR* directory = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(directory))
        {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                entries.push_back(name);
        }
        closedir(directory);
    }
    return entries;
}

// The general template answers false. The specialisation takes over when save() can be called with
// a const T&; otherwise substitution fails quietly and false stands. Only the declaration counts,
// so an archive has to refuse a type through its overloads: an assertion inside the body of save()
// would not show here.
template <class Archive, class T, class = void>
struct CanSave : std::false_type
{
};
template <class Archive, class T>
struct CanSave<Archive, T, std::void_t<decltype(std::declval<Archive&>().save(std::declval<const T&>()))>>
    : std::true_type
{
};
template <class Archive, class T, class = void>
struct CanLoad : std::false_type
{
};
template <class Archive, class T>
struct CanLoad<Archive, T, std::void_t<decltype(std::declval<Archive&>().load(std::declval<T&>()))>>
    : std::true_type
{
};
}

TEST(RecordArchive, BoostsOwnBinaryArchiveLaysOutCountsVersionsAndTrackingAsTheFilesHaveThem)
{
    // The check the design asks for: on this 64-bit Linux Boost writes u64 counts and lengths, u32 class and
    // item versions and a 1-byte tracking flag, so no primitive needs to be written by hand.
    std::ostringstream out(std::ios::binary);
    {
        // Boost's own header is left out because it would differ, for instance in the size of
        // long; only the body is common to both.
        boost::archive::binary_oarchive archive(out, boost::archive::no_header);
        const Sample sample = makeSample();
        archive << sample;
    }
    EXPECT_EQ(out.str(), expectedSampleBody());
}

TEST(RecordArchive, AFileIsTheFortyHeaderBytesFollowedByTheSameBodyAsBoostWrites)
{
    EXPECT_EQ(RecordArchive::header(), expectedHeader());
    EXPECT_EQ(RecordArchive::header().size(), RecordArchive::HEADER_SIZE);
    EXPECT_EQ(RecordArchive::capture(makeSample()), expectedHeader() + expectedSampleBody());
}

TEST(RecordArchive, ARecordSurvivesAWriteAndARead)
{
    TempFolder folder("orvik-record");
    const std::string path = folder.filePath("sample.record");
    writeRecordFile(path, makeSample());

    Sample read;
    readRecordFile(path, read);
    EXPECT_EQ(read.number, 7);
    EXPECT_EQ(read.text, "abc");
    EXPECT_EQ(read.single.value, 1.5f);
    EXPECT_TRUE(read.single.flag);
    // ASSERT ends the test on a wrong size, because the next lines index element 1.
    ASSERT_EQ(read.list.size(), 2u);
    EXPECT_EQ(read.list[1].value, 3.0f);
    EXPECT_TRUE(read.list[1].flag);
    EXPECT_EQ(read.names, (std::vector<std::string>{"x", "yz"}));
    EXPECT_EQ(read.numbers, (std::vector<int>{5, -1}));
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"sample.record"}) << "no temporary file is left";
}

TEST(RecordArchive, AWrongHeaderIsRefusedWithBoostsMessages)
{
    const std::string body = expectedSampleBody();
    const std::string header = expectedHeader();

    EXPECT_EQ(message("this is a text file, not an archive at all" + body), "invalid signature");
    // Wrong from its first byte, and so no cut header. Bytes that match the header as far as they
    // go give an input stream error instead, as the test that cuts the file at each size shows.
    EXPECT_EQ(message("short"), "invalid signature");
    std::string renamed = header + body;
    renamed[8] = 'S';
    EXPECT_EQ(message(renamed), "invalid signature");

    std::string newer = header + body;
    newer[30] = 18; // Boost 1.74's own library version
    EXPECT_EQ(message(newer), "unsupported version");

    std::string wideLong = header + body;
    wideLong[33] = 8; // what Boost writes for long on 64-bit Linux
    EXPECT_TRUE(startsWith(message(wideLong), "incompatible native format")) << message(wideLong);
    std::string bigEndian = header + body;
    // The 32-bit 1 changes from 01 00 00 00 to 00 00 00 01, its big-endian form.
    bigEndian[36] = 0;
    bigEndian[39] = 1;
    EXPECT_TRUE(startsWith(message(bigEndian), "incompatible native format")) << message(bigEndian);
}

TEST(RecordArchive, AStoredClassVersionNewerThanTheProgramsNamesTheClass)
{
    const std::string file = RecordArchive::capture(makeSample());
    std::string newerRoot = file;
    newerRoot[41] = 4; // Sample's version, after its tracking byte
    EXPECT_EQ(message(newerRoot), "class version (anonymous namespace)::Sample");

    std::string newerNested = file;
    // 40 of header, 5 of Sample's class information, 4 of number and 11 of text put Nested's
    // tracking byte at 60 and its version at 61.
    newerNested[40 + 5 + 4 + 11 + 1] = 3; // Nested's version at its first occurrence
    EXPECT_EQ(message(newerNested), "class version (anonymous namespace)::Nested");

    std::string olderNested = file;
    olderNested[40 + 5 + 4 + 11 + 1] = 1; // an older version reads (the record decides what it has)
    EXPECT_EQ(message(olderNested), "no error");
}

TEST(RecordArchive, AFileCutAnywhereIsAnInputStreamError)
{
    const std::string file = RecordArchive::capture(makeSample());
    for (std::size_t size = 0; size < file.size(); ++size)
    {
        EXPECT_EQ(message(file.substr(0, size)), "input stream error") << "cut at " << size;
    }
}

TEST(RecordArchive, AReadErrorTellsWhereTheFileFailedAndWhetherItsHeaderWasSound)
{
    const std::string file = RecordArchive::capture(makeSample());
    auto failure = [](const std::string& bytes)
    {
        Sample sample;
        try
        {
            RecordArchive::readBuffer(bytes.data(), bytes.size(), sample);
        }
        catch (const RecordReadError& error)
        {
            return error;
        }
        // FAIL() contains a plain return, which a lambda returning a value cannot have, so the
        // failure is recorded and a dummy error returned.
        ADD_FAILURE() << "no RecordReadError";
        return RecordReadError(boost::archive::archive_exception(boost::archive::archive_exception::other_exception),
                               0, 0, false);
    };
    for (std::size_t size : {std::size_t(0), std::size_t(20), std::size_t(39), std::size_t(40), std::size_t(47),
                             file.size() - 1})
    {
        // 39 and 40 are the two sides of the header's end. 47 lies inside number, which starts at
        // 45: position is where the bytes ran out.
        const RecordReadError cut = failure(file.substr(0, size));
        EXPECT_EQ(cut.fileSize, size);
        EXPECT_EQ(cut.position, size) << "a cut file fails where it ends";
        EXPECT_EQ(cut.headerSound, size >= 40) << size;
    }

    std::string newer = file;
    newer[41] = 4;
    const RecordReadError version = failure(newer);
    EXPECT_EQ(version.code, boost::archive::archive_exception::unsupported_class_version);
    EXPECT_TRUE(version.headerSound);
    // The class version at 41 to 44 is judged once it is read, hence 45. The library version below
    // is reported at its own start, 30.
    EXPECT_EQ(version.position, 45u) << "after the version";
    EXPECT_EQ(version.storedVersion, 4u);
    EXPECT_EQ(version.newestVersion, 3u);

    std::string library = file;
    library[30] = 18;
    const RecordReadError header = failure(library);
    EXPECT_FALSE(header.headerSound);
    EXPECT_EQ(header.position, 30u);
    EXPECT_EQ(header.storedVersion, 18u);
    EXPECT_EQ(header.newestVersion, 17u);

    std::string hugeString = file;
    hugeString.replace(40 + 5 + 4, 8, u64(0x7fffffffffffull));
    const RecordReadError length = failure(hugeString);
    EXPECT_EQ(length.position, 40u + 5 + 4 + 8) << "right after the length that cannot be genuine";
    EXPECT_EQ(length.fileSize, file.size());
}

TEST(RecordArchive, LengthsAndCountsBeyondTheEndOfTheFileAreInputStreamErrorsNotAllocations)
{
    const std::string file = RecordArchive::capture(makeSample());
    const std::size_t textLength = 40 + 5 + 4;
    std::string hugeString = file;
    // The length must be held against the bytes left before memory is requested, or this would end
    // in a huge allocation and not in an archive error.
    hugeString.replace(textLength, 8, u64(0x7fffffffffffull));
    EXPECT_EQ(message(hugeString), "input stream error");

    const std::size_t listCount = 40 + 5 + 4 + 11 + 5 + 5 + 5;
    std::string hugeList = file;
    hugeList.replace(listCount, 8, u64(0xffffffffffffffffull));
    EXPECT_EQ(message(hugeList), "input stream error");

    // A count that fits in what is left but is still wrong fails when the elements run out.
    std::string longList = file;
    // 66 bytes follow the count, so 40 passes a plain comparison with what is left. The elements
    // need 5 bytes each, 200 in all, but only 62 remain after the item version.
    longList.replace(listCount, 8, u64(40));
    EXPECT_EQ(message(longList), "input stream error");
}

TEST(RecordArchive, DamagedBytesGiveAnArchiveErrorOrARecordButNothingElse)
{
    const std::string file = RecordArchive::capture(makeSample());
    std::mt19937 random(1234);
    for (int trial = 0; trial < 5000; ++trial)
    {
        std::string damaged = file;
        // One to four writes, all behind the header, since a damaged header would end a trial
        // before the body is read. They can hit the same byte twice or leave its value as it was,
        // so a file may still load.
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int change = 0; change < changes; ++change)
            damaged[40 + random() % (damaged.size() - 40)] = static_cast<char>(random());
        Sample sample;
        try
        {
            RecordArchive::readBuffer(damaged.data(), damaged.size(), sample);
        }
        catch (const boost::archive::archive_exception&)
        {
        }
        // Any other exception fails the test by escaping.
    }
}

TEST(RecordArchive, AFailedCaptureKeepsThePreviousFileAndLeavesNoTemporaryFile)
{
    TempFolder folder("orvik-record");
    const std::string path = folder.filePath("sample.record");
    writeRecordFile(path, makeSample());
    const std::string before = folder.readFile("sample.record");

    // Writing straight into the target would already have lost the old content when this exception
    // comes.
    EXPECT_THROW(writeRecordFile(path, FailingRecord()), std::runtime_error);
    EXPECT_EQ(folder.readFile("sample.record"), before);
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"sample.record"});
}

TEST(RecordArchive, ASaveWritesThroughAHiddenTemporaryFileAndRemovesThoseOfKilledSaves)
{
    TempFolder folder("orvik-record");
    // The child ends at once and so supplies the id of a process that no longer runs. Until it is
    // waited for, it stays in the process table and could pass for a save still in progress.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const std::string ended = std::to_string(child);
    folder.writeFile("sample.record.tmp-" + ended + "-0", std::string(100, 'x')); // as older versions named them
    folder.writeFile(".sample.record.tmp-" + ended + "-5", std::string(100, 'x'));
    writeRecordFile(folder.filePath("sample.record"), makeSample());
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"sample.record"});
}

TEST(RecordArchive, ASaveIntoAMissingFolderIsAnOutputStreamError)
{
    TempFolder folder("orvik-record");
    try
    {
        writeRecordFile(folder.filePath("missing/sample.record"), makeSample());
        FAIL() << "no error";
    }
    catch (const boost::archive::archive_exception& error)
    {
        EXPECT_EQ(error.code, boost::archive::archive_exception::output_stream_error);
        EXPECT_TRUE(startsWith(error.what(), "output stream error")) << error.what();
    }
    EXPECT_TRUE(folderEntries(folder.path()).empty());
}

TEST(RecordArchive, AFileThatCannotBeOpenedIsAnInputStreamError)
{
    TempFolder folder("orvik-record");
    Sample sample;
    try
    {
        readRecordFile(folder.filePath("missing.record"), sample);
        FAIL() << "no error";
    }
    catch (const boost::archive::archive_exception& error)
    {
        EXPECT_EQ(error.code, boost::archive::archive_exception::input_stream_error);
    }
    // Opening a folder for reading can succeed and only the read fail, so both steps have to end
    // in an archive error.
    EXPECT_THROW(readRecordFile(folder.path(), sample), boost::archive::archive_exception) << "a folder";
}

TEST(RecordArchive, LongIsRefusedByBothArchivesAtCompileTime)
{
    // Settled while compiling. int is checked beside long, so that a trait answering false for
    // everything would not pass as a refusal.
    static_assert(CanSave<RecordOArchive, int>::value, "int is a record member type");
    static_assert(!CanSave<RecordOArchive, long>::value, "long must never be written");
    static_assert(CanLoad<RecordIArchive, int>::value, "int is a record member type");
    static_assert(!CanLoad<RecordIArchive, long>::value, "long must never be read");
    SUCCEED();
}

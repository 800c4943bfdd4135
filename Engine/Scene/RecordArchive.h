#pragma once

// Record files (scenes, prefabs, settings, the asset database, player preferences,
// the project list and model caches) are Boost binary archives holding one root record. The 40-byte header is our
// own, fixed whatever the platform: the signature, library version 17, sizes of int, long, float, double 4, 4, 4,
// 8, endianness 1; the body is written and read by Boost with `no_header`.
//
// Errors: every failure of reading or writing a record file is a boost::archive::archive_exception whose what()
// begins with Boost's text for its code:
//   "invalid signature"            the file does not begin with the signature (also a file too short for it);
//   "unsupported version"          the header's library version is newer than 17 (or older than 8, whose headers
//                                  are laid out differently);
//   "incompatible native format"   the header's sizes are not 4, 4, 4, 8 or its byte-order check is not 1;
//   "class version <ClassName>"    a stored class version is newer than the program's (demangled C++ class name);
//   "input stream error"           a read ran past the end (a truncated or damaged body, a length or count larger
//                                  than what is left of the file, a file that cannot be opened or read);
//   "output stream error"          the file could not be written completely or not renamed into place.
// Boost 1.74 itself never raises the class-version error; RecordIArchive checks every class version as it is read.
// Reading throws RecordReadError, an archive_exception that also tells where the file failed (see below).
// Scene and prefab files are read without Boost by RecordArchive::RecordReader (RecordReader.h), which walks these
// bytes itself and fails in the same way.
//
// Byte layout on this 64-bit Linux (checked by tests/Engine/Scene/RecordArchiveTest.cpp): Boost writes string
// lengths and collection counts as 8-byte std::size_t, class and item versions as 4 bytes and the tracking flag
// as 1 byte, which is the layout the files have, so the body uses Boost's own primitives unchanged. Vectors of
// fundamental types (which no record file has) get no class information and no item version, from Boost's
// collection traits and array optimisation. Never serialize a `long`: the header records it as 4 bytes and it is 8
// here; both archives refuse it at compile time.

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/binary_iarchive_impl.hpp>
#include <boost/archive/binary_oarchive_impl.hpp>
#include <boost/mpl/bool.hpp>
#include <boost/serialization/array_optimization.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/item_version_type.hpp>
#include <boost/serialization/level.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/version.hpp>

#include <cstddef>
#include <cstdint>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

static_assert(sizeof(int) == 4 && sizeof(float) == 4 && sizeof(double) == 8, "record files need 4-byte int and float, 8-byte double");

// A record file that could not be read, with what the reader knew when it failed, so that a caller can say in plain
// words what is wrong with the file. `code` and what() are Boost's, as listed at the top of this file.
class RecordReadError : public boost::archive::archive_exception
{
public:
    RecordReadError(const boost::archive::archive_exception& cause, std::size_t fileSize, std::size_t position,
                    bool headerSound);

    std::size_t fileSize; // bytes of the whole file
    std::size_t position; // bytes from the start of the file that were read when reading failed
    bool headerSound;     // the 40 header bytes are valid: the failure is in the body
    // For "unsupported version" (the header's library version) and "class version": the stored number and the
    // newest this program reads; 0 otherwise.
    unsigned int storedVersion = 0;
    unsigned int newestVersion = 0;
};

namespace RecordArchive
{
constexpr std::size_t HEADER_SIZE = 40;
constexpr unsigned int LIBRARY_VERSION = 17; // what we write and the newest we read
constexpr unsigned int OLDEST_LIBRARY_VERSION = 8; // older Boost headers have other field widths

// The 40 header bytes that every record file starts with.
std::string header();
// Checks the header at the start of `data`; returns its library version. Throws RecordReadError.
unsigned int checkHeader(const char* data, std::size_t size);
// Writes `bytes` to a hidden temporary file beside `path` (FileSystemHelpers::temporaryFileName), syncs it, renames
// it over `path` and syncs the folder; on any failure the temporary file is removed, the previous file stays and
// archive_exception(output_stream_error) is thrown (after a failed folder sync the new file is in place, but may
// not survive a power cut). Temporary files of `path` left by killed saves are removed first.
void replaceFile(const std::string& path, const std::string& bytes);
// The whole file; archive_exception(input_stream_error) when it cannot be opened or read.
std::vector<char> readFile(const std::string& path);

// A read-only stream over bytes in memory; it knows how many bytes are left, which the input archive's guards use.
class MemoryBuffer : public std::streambuf
{
public:
    MemoryBuffer(const char* data, std::size_t size);
    std::size_t remaining() const { return static_cast<std::size_t>(egptr() - gptr()); }
};
}

// Boost's binary input archive with guards: lengths and counts are checked against what is left of the file,
// bool bytes are read as 0 or not 0, and class versions newer than the program's are refused.
class RecordIArchive
    : public boost::archive::binary_iarchive_impl<RecordIArchive, char, std::char_traits<char>>
{
    using Base = boost::archive::binary_iarchive_impl<RecordIArchive, char, std::char_traits<char>>;
    using Primitive = boost::archive::basic_binary_iprimitive<RecordIArchive, char, std::char_traits<char>>;
    friend class boost::archive::detail::interface_iarchive<RecordIArchive>;
    friend class boost::archive::detail::common_iarchive<RecordIArchive>;
    friend class boost::archive::basic_binary_iarchive<RecordIArchive>;
    friend class boost::archive::load_access;

public:
    // `libraryVersion` comes from the header that RecordArchive::checkHeader read.
    RecordIArchive(RecordArchive::MemoryBuffer& body, unsigned int libraryVersion);

    using Primitive::load;
    void load(std::string& text);
    void load(bool& value);
    void load(boost::serialization::collection_size_type& count);
    void load(long&) = delete;

    // Bytes left in the file; a length or count that exceeds them cannot be genuine.
    std::size_t remaining() const { return body.remaining(); }

protected:
    template <class T>
    void load_override(T& value)
    {
        if constexpr (boost::serialization::implementation_level<T>::value >=
                      boost::serialization::object_class_info)
        {
            // The class information of T (tracking flag, version) is read first; load_override(version_type&)
            // checks the version against this entry.
            pendingClasses.push_back({boost::serialization::version<T>::value, &typeid(T)});
            Base::load_override(value);
            pendingClasses.pop_back();
        }
        else
        {
            Base::load_override(value);
        }
    }
    void load_override(boost::archive::version_type& version);

private:
    struct PendingClass
    {
        unsigned int version;
        const std::type_info* type;
    };
    RecordArchive::MemoryBuffer& body;
    std::vector<PendingClass> pendingClasses;
};

// Boost's binary output archive; it only refuses `long`.
class RecordOArchive
    : public boost::archive::binary_oarchive_impl<RecordOArchive, char, std::char_traits<char>>
{
    using Base = boost::archive::binary_oarchive_impl<RecordOArchive, char, std::char_traits<char>>;
    using Primitive = boost::archive::basic_binary_oprimitive<RecordOArchive, char, std::char_traits<char>>;
    friend class boost::archive::detail::interface_oarchive<RecordOArchive>;
    friend class boost::archive::detail::common_oarchive<RecordOArchive>;
    friend class boost::archive::basic_binary_oarchive<RecordOArchive>;
    friend class boost::archive::save_access;

public:
    explicit RecordOArchive(std::streambuf& out);

    using Primitive::save;
    void save(const long&) = delete;
};

// Vectors of primitives are read as one block (Boost's array optimisation, the layout the files have);
// vectors of records and strings are read element by element, so a damaged count fails at the end of the
// file instead of allocating its whole size first.
BOOST_SERIALIZATION_USE_ARRAY_OPTIMIZATION(RecordIArchive)
BOOST_SERIALIZATION_USE_ARRAY_OPTIMIZATION(RecordOArchive)

template <class U, class Allocator>
void load(RecordIArchive& archive, std::vector<U, Allocator>& items, const unsigned int, boost::mpl::false_)
{
    static_assert(std::is_default_constructible<U>::value, "records are default-constructed before they are read");
    boost::serialization::collection_size_type count;
    archive >> BOOST_SERIALIZATION_NVP(count);
    boost::serialization::item_version_type itemVersion(0);
    if (boost::serialization::library_version_type(3) < archive.get_library_version())
        archive >> BOOST_SERIALIZATION_NVP(itemVersion);
    items.clear();
    for (std::size_t index = 0; index < count; ++index)
    {
        items.emplace_back();
        archive >> boost::serialization::make_nvp("item", items.back());
    }
}

namespace RecordArchive
{
// The class-version error with the record's demangled class name and both versions.
RecordReadError classVersionError(const std::type_info& type, unsigned int stored, unsigned int newest);

// The file's bytes: header, then the root record.
template <class T>
std::string capture(const T& record)
{
    std::stringbuf out(std::ios::out | std::ios::binary);
    const std::string head = header();
    out.sputn(head.data(), static_cast<std::streamsize>(head.size()));
    {
        RecordOArchive archive(out);
        archive << record;
    }
    return out.str();
}

// Runs `read` (a reader of the body of a file of `size` bytes) and turns what it throws into RecordReadError with
// the position `remaining` tells: the bytes read when reading failed.
template <class Read, class Remaining> void guardedRead(std::size_t size, Read read, Remaining remaining)
{
    using boost::archive::archive_exception;
    try
    {
        read();
    }
    catch (RecordReadError& error)
    {
        error.fileSize = size;
        error.position = size - remaining();
        error.headerSound = true;
        throw;
    }
    catch (const archive_exception& error)
    {
        throw RecordReadError(error, size, size - remaining(), true);
    }
    catch (const std::bad_alloc&)
    {
        throw RecordReadError(archive_exception(archive_exception::input_stream_error), size, size - remaining(),
                              true);
    }
    catch (const std::length_error&)
    {
        throw RecordReadError(archive_exception(archive_exception::input_stream_error), size, size - remaining(),
                              true);
    }
}

// Reads one root record from bytes in memory (the runtime mode reads packed files this way). Throws
// RecordReadError.
template <class T>
void readBuffer(const char* data, std::size_t size, T& record)
{
    const unsigned int version = checkHeader(data, size);
    MemoryBuffer body(data + HEADER_SIZE, size - HEADER_SIZE);
    guardedRead(
        size,
        [&]
        {
            RecordIArchive archive(body, version);
            archive >> record;
        },
        [&] { return body.remaining(); });
}
}

// Writes the record file: everything is captured in memory first, then written beside the old file and renamed
// over it, so a failed save never loses the previous file. Throws archive_exception (see the top of this file).
template <class T>
void writeRecordFile(const std::string& path, const T& record)
{
    RecordArchive::replaceFile(path, RecordArchive::capture(record));
}

// Reads the record file into `record` (which should be default-constructed). Throws archive_exception (a file that
// cannot be opened or read) or RecordReadError (its bytes are not a readable record); a record
// that fails half way is partly filled and should be discarded.
template <class T>
void readRecordFile(const std::string& path, T& record)
{
    const std::vector<char> bytes = RecordArchive::readFile(path);
    RecordArchive::readBuffer(bytes.data(), bytes.size(), record);
}

#pragma once

// A reader of the record files' bytes that does not go through Boost. Boost looks every object's class up in a set,
// keeps version books per object and makes a stream call per number, which made reading a scene of 100,000 nodes
// take most of its load; this reader walks the same bytes with a pointer and keeps one entry per class.
//
// It reads exactly what RecordIArchive reads (the layout at the top of RecordArchive.h) with the same version
// rules, and fails the same way: the same archive_exception codes, at the same file positions. A class's
// information (tracking byte, class version) comes at its first occurrence in the file; a stored version newer than
// the program's is refused as "class version <ClassName>". A class stored as tracked gives each object an object
// id; an id of an object already read leaves the object as it is, which is what Boost does. Lengths and counts
// larger than what is left of the file are refused before anything is allocated for them. Records reach it
// through their own serialize templates, instantiated for it beside the other archives.

#include "Engine/Core/HeapReuse.h"
#include "Engine/Scene/RecordArchive.h"

#include <boost/serialization/level.hpp>
#include <boost/serialization/version.hpp>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace RecordArchive
{
namespace Detail
{
template <class T> struct IsVector : std::false_type
{
};
template <class U, class Allocator> struct IsVector<std::vector<U, Allocator>> : std::true_type
{
};

inline std::size_t nextClassSlot()
{
    static std::atomic<std::size_t> next{0};
    return next.fetch_add(1);
}
// A small number per record class, so that the reader's class books are a plain array.
template <class T> std::size_t classSlot()
{
    static const std::size_t slot = nextClassSlot();
    return slot;
}
}

class RecordReader
{
public:
    // `body` follows the 40 header bytes; `libraryVersion` comes from RecordArchive::checkHeader.
    RecordReader(const char* body, std::size_t size, unsigned int libraryVersion)
        : cursor(body), end(body + size), libraryVersion(libraryVersion)
    {
    }

    template <class T> RecordReader& operator&(T& value)
    {
        read(value);
        return *this;
    }
    template <class T> RecordReader& operator>>(T& value)
    {
        read(value);
        return *this;
    }

    std::size_t remaining() const { return static_cast<std::size_t>(end - cursor); }
    unsigned int getLibraryVersion() const { return libraryVersion; }

    template <class T> void read(T& value)
    {
        static_assert(!std::is_same<T, long>::value && !std::is_same<T, unsigned long>::value,
                      "the header records long as 4 bytes; it is 8 here");
        static_assert(!std::is_pointer<T>::value, "record files hold no pointers");
        if constexpr (std::is_same<T, bool>::value)
        {
            std::uint8_t byte = 0;
            primitive(byte);
            value = byte != 0;
        }
        else if constexpr (std::is_enum<T>::value)
        {
            // Boost stores enumerations as int.
            int code = 0;
            primitive(code);
            value = static_cast<T>(code);
        }
        else if constexpr (std::is_arithmetic<T>::value)
        {
            primitive(value);
        }
        else if constexpr (std::is_same<T, std::string>::value)
        {
            text(value);
        }
        else
        {
            static_assert(boost::serialization::implementation_level<T>::value ==
                              boost::serialization::object_class_info,
                          "records and vectors of records carry class information; nothing else is read here");
            object(value);
        }
    }

private:
    struct ClassBook
    {
        bool seen = false;
        bool tracked = false;
        unsigned int version = 0;
    };

    [[noreturn]] void truncated()
    {
        // Boost's stream hands over what is left before it finds the read short.
        cursor = end;
        throw boost::archive::archive_exception(boost::archive::archive_exception::input_stream_error);
    }
    [[noreturn]] static void tooLong()
    {
        throw boost::archive::archive_exception(boost::archive::archive_exception::input_stream_error);
    }

    // Inlined into each record's reader: a call per number was a sixth of reading a node.
    template <class T> __attribute__((always_inline)) void primitive(T& value)
    {
        if (remaining() < sizeof(T))
            truncated();
        std::memcpy(&value, cursor, sizeof(T));
        cursor += sizeof(T);
    }

    void text(std::string& value)
    {
        std::uint64_t length = 0;
        primitive(length);
        if (length > remaining())
            tooLong();
        // Most of a record's texts are empty or the default they already have ("0" tags and layers).
        const auto size = static_cast<std::size_t>(length);
        if (size != value.size() || std::memcmp(value.data(), cursor, size) != 0)
            value.assign(cursor, size);
        cursor += length;
    }

    template <class T> void object(T& value)
    {
        const std::size_t slot = Detail::classSlot<T>();
        if (slot >= books.size())
            books.resize(slot + 1);
        if (!books[slot].seen)
        {
            std::int8_t tracking = 0;
            primitive(tracking);
            std::uint32_t version = 0;
            primitive(version);
            if (version > boost::serialization::version<T>::value)
                throw classVersionError(typeid(T), version, boost::serialization::version<T>::value);
            books[slot] = ClassBook{true, tracking != 0, version};
        }
        const ClassBook book = books[slot];
        if (book.tracked)
        {
            std::uint32_t id = 0;
            primitive(id);
            if (id < trackedObjects)
                return;
            ++trackedObjects;
        }
        if constexpr (Detail::IsVector<T>::value)
            items(value);
        else
            value.serialize(*this, book.version);
    }

    template <class U, class Allocator> void items(std::vector<U, Allocator>& list)
    {
        static_assert(std::is_default_constructible<U>::value, "records are default-constructed before they are read");
        std::uint64_t count = 0;
        primitive(count);
        // Every element takes at least one byte of the file.
        if (count > remaining())
            tooLong();
        // The items' version, which the library versions this program reads always have and nothing uses.
        std::uint32_t itemVersion = 0;
        primitive(itemVersion);
        list.clear();
        if (count == 0)
            return; // most of a node's lists
        // Growing a list of large records moves each of them several times; room for every item at once is
        // made only as far as the rest of the file could hold them, so a damaged count cannot claim much more
        // memory than the file's own size.
        list.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, RESERVE_FACTOR * remaining() / sizeof(U))));
        HeapReuse::preferHugePages(list.data(), list.capacity() * sizeof(U));
        for (std::uint64_t index = 0; index < count; ++index)
        {
            list.emplace_back();
            read(list.back());
        }
    }

    static constexpr std::uint64_t RESERVE_FACTOR = 8;

    const char* cursor;
    const char* end;
    unsigned int libraryVersion;
    std::vector<ClassBook> books;
    std::uint32_t trackedObjects = 0;
};

// Reads one root record from bytes in memory as readBuffer does, and fails as it does. Throws RecordReadError.
template <class T> void readBufferDirect(const char* data, std::size_t size, T& record)
{
    const unsigned int version = checkHeader(data, size);
    RecordReader reader(data + HEADER_SIZE, size - HEADER_SIZE, version);
    guardedRead(size, [&] { reader >> record; }, [&] { return reader.remaining(); });
}
}

// Instantiates a record's serialize template for the archives and the direct reader, the only ones its file is
// written with and read by.
#define ORVIK_RECORD_READERS(Record)                                                                               \
    template void Record::serialize<RecordIArchive>(RecordIArchive&, unsigned int);                                \
    template void Record::serialize<RecordOArchive>(RecordOArchive&, unsigned int);                                \
    template void Record::serialize<RecordArchive::RecordReader>(RecordArchive::RecordReader&, unsigned int);

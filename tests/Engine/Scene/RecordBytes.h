#pragma once

// Builds record-file bytes by hand, member by member, for comparison with what the program writes.

#include "Engine/Scene/RecordArchive.h"

#include <boost/archive/archive_exception.hpp>

#include <cstdint>
#include <cstring>
#include <string>

class Bytes
{
public:
    Bytes& u8(unsigned int value)
    {
        data.push_back(static_cast<char>(value));
        return *this;
    }
    Bytes& boolean(bool value) { return u8(value ? 1 : 0); }
    Bytes& u32(std::uint32_t value) { return little(value, 4); }
    Bytes& i32(std::int32_t value) { return little(static_cast<std::uint32_t>(value), 4); }
    Bytes& u64(std::uint64_t value) { return little(value, 8); }
    Bytes& f32(float value)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        return little(bits, 4);
    }
    Bytes& f64(double value)
    {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, 8);
        return little(bits, 8);
    }
    Bytes& str(const std::string& text)
    {
        u64(text.size());
        data += text;
        return *this;
    }
    // Class information at a class's first occurrence in a file: tracking flag 0, then the class version.
    Bytes& cls(std::uint32_t version) { return u8(0).u32(version); }
    // A vector's count and item version (its own class information comes before, at its first occurrence).
    Bytes& count(std::uint64_t items, std::uint32_t itemVersion) { return u64(items).u32(itemVersion); }
    // An empty vector at its type's first occurrence.
    Bytes& emptyVector(std::uint32_t itemVersion) { return cls(0).count(0, itemVersion); }
    Bytes& raw(const std::string& bytes)
    {
        data += bytes;
        return *this;
    }

    std::string data;

private:
    Bytes& little(std::uint64_t value, int size)
    {
        for (int byte = 0; byte < size; ++byte)
            data.push_back(static_cast<char>(value >> (8 * byte)));
        return *this;
    }
};

// The 40 header bytes of every record file.
inline std::string recordHeader()
{
    return Bytes().u64(22).raw("serialization::archive").u8(17).u8(0).u8(4).u8(4).u8(4).u8(8).u32(1).data;
}

inline std::string recordFile(const Bytes& body)
{
    return recordHeader() + body.data;
}

template <class T>
T readRecord(const std::string& file)
{
    T record;
    RecordArchive::readBuffer(file.data(), file.size(), record);
    return record;
}

// The archive error's text, "no error" when the bytes read, or what else escaped.
template <class T>
std::string readError(const std::string& file)
{
    try
    {
        T record;
        RecordArchive::readBuffer(file.data(), file.size(), record);
    }
    catch (const boost::archive::archive_exception& error)
    {
        return error.what();
    }
    catch (const std::exception& error)
    {
        return std::string("not an archive error: ") + error.what();
    }
    return "no error";
}

#include "Engine/Scene/RecordArchive.h"

// The archive classes derive from Boost's templates, whose out-of-line parts Boost compiles only for its own
// archives: instantiate them here for ours.
#include <boost/archive/impl/archive_serializer_map.ipp>
#include <boost/archive/impl/basic_binary_iarchive.ipp>
#include <boost/archive/impl/basic_binary_iprimitive.ipp>
#include <boost/archive/impl/basic_binary_oarchive.ipp>
#include <boost/archive/impl/basic_binary_oprimitive.ipp>
#include <boost/core/demangle.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace boost
{
namespace archive
{
template class basic_binary_iprimitive<RecordIArchive, char, std::char_traits<char>>;
template class basic_binary_iarchive<RecordIArchive>;
template class detail::archive_serializer_map<RecordIArchive>;
template class basic_binary_oprimitive<RecordOArchive, char, std::char_traits<char>>;
template class basic_binary_oarchive<RecordOArchive>;
template class detail::archive_serializer_map<RecordOArchive>;
}
}

using boost::archive::archive_exception;

namespace
{
const char SIGNATURE[] = "serialization::archive";
constexpr std::size_t SIGNATURE_LENGTH = sizeof(SIGNATURE) - 1; // 22
constexpr std::size_t SIGNATURE_END = 8 + SIGNATURE_LENGTH;     // the u64 length, then the text
constexpr unsigned char NATIVE_SIZES[4] = {4, 4, 4, 8};         // int, long, float, double as the header has them
const char* const NATIVE_SIZE_NAMES[4] = {"size of int", "size of long", "size of float", "size of double"};

template <class T>
void appendLittleEndian(std::string& out, T value)
{
    for (std::size_t byte = 0; byte < sizeof(T); ++byte)
        out.push_back(static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * byte)) & 0xff));
}

std::uint64_t readLittleEndian(const char* data, std::size_t bytes)
{
    std::uint64_t value = 0;
    for (std::size_t byte = 0; byte < bytes; ++byte)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(data[byte])) << (8 * byte);
    return value;
}

[[noreturn]] void fail(archive_exception::exception_code code, const char* detail = nullptr)
{
    throw archive_exception(code, detail);
}

// Writes all bytes, retrying after signals; false when the file takes fewer (a full disk, a size limit).
bool writeAll(int descriptor, const char* data, std::size_t size)
{
    while (size > 0)
    {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}
}

namespace RecordArchive
{
MemoryBuffer::MemoryBuffer(const char* data, std::size_t size)
{
    char* begin = const_cast<char*>(data); // the get area is only read
    setg(begin, begin, begin + size);
}

std::string header()
{
    std::string bytes;
    appendLittleEndian<std::uint64_t>(bytes, SIGNATURE_LENGTH);
    bytes.append(SIGNATURE, SIGNATURE_LENGTH);
    appendLittleEndian<std::uint16_t>(bytes, LIBRARY_VERSION);
    bytes.append(reinterpret_cast<const char*>(NATIVE_SIZES), sizeof(NATIVE_SIZES));
    appendLittleEndian<std::int32_t>(bytes, 1);
    return bytes;
}

unsigned int checkHeader(const char* data, std::size_t size)
{
    const std::string expected = header();
    if (size < SIGNATURE_END)
    {
        // A file cut inside a genuine signature is truncated; anything else is not an archive.
        if (size == 0 || std::memcmp(data, expected.data(), size) == 0)
            fail(archive_exception::input_stream_error);
        fail(archive_exception::invalid_signature);
    }
    if (std::memcmp(data, expected.data(), SIGNATURE_END) != 0)
        fail(archive_exception::invalid_signature);
    if (size < SIGNATURE_END + 2)
        fail(archive_exception::input_stream_error);
    const unsigned int version = static_cast<unsigned int>(readLittleEndian(data + SIGNATURE_END, 2));
    if (version > LIBRARY_VERSION || version < OLDEST_LIBRARY_VERSION)
        fail(archive_exception::unsupported_version);
    if (size < HEADER_SIZE)
        fail(archive_exception::input_stream_error);
    for (std::size_t index = 0; index < 4; ++index)
    {
        if (static_cast<unsigned char>(data[SIGNATURE_END + 2 + index]) != NATIVE_SIZES[index])
            fail(archive_exception::incompatible_native_format, NATIVE_SIZE_NAMES[index]);
    }
    if (readLittleEndian(data + SIGNATURE_END + 6, 4) != 1)
        fail(archive_exception::incompatible_native_format, "endian setting");
    return version;
}

void replaceFile(const std::string& path, const std::string& bytes)
{
    static std::atomic<unsigned int> counter{0};
    const std::string temporary =
        path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));

    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0)
        fail(archive_exception::output_stream_error, std::strerror(errno));

    // A replaced file keeps its permissions.
    struct stat previous;
    if (::stat(path.c_str(), &previous) == 0 && S_ISREG(previous.st_mode))
        (void)::fchmod(descriptor, previous.st_mode & 07777);

    const bool written = writeAll(descriptor, bytes.data(), bytes.size()) && ::fsync(descriptor) == 0;
    const int writeError = errno;
    const bool closed = ::close(descriptor) == 0;
    if (!written || !closed)
    {
        ::unlink(temporary.c_str());
        fail(archive_exception::output_stream_error, std::strerror(written ? errno : writeError));
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0)
    {
        const int renameError = errno;
        ::unlink(temporary.c_str());
        fail(archive_exception::output_stream_error, std::strerror(renameError));
    }
}

std::vector<char> readFile(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        fail(archive_exception::input_stream_error, std::strerror(errno));
    std::vector<char> bytes;
    struct stat status;
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode))
        bytes.reserve(static_cast<std::size_t>(status.st_size));
    char chunk[65536];
    for (;;)
    {
        const ssize_t count = ::read(descriptor, chunk, sizeof(chunk));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
        {
            const int readError = errno;
            ::close(descriptor);
            fail(archive_exception::input_stream_error, std::strerror(readError));
        }
        if (count == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
    ::close(descriptor);
    return bytes;
}

archive_exception classVersionError(const std::type_info& type)
{
    const std::string name = boost::core::demangle(type.name());
    return archive_exception(archive_exception::unsupported_class_version, name.c_str());
}
}

RecordIArchive::RecordIArchive(RecordArchive::MemoryBuffer& body, unsigned int libraryVersion)
    : Base(static_cast<std::streambuf&>(body), boost::archive::no_header), body(body)
{
    set_library_version(boost::serialization::library_version_type(libraryVersion));
}

void RecordIArchive::load(std::string& text)
{
    std::size_t length = 0;
    load_binary(&length, sizeof(length));
    if (length > remaining())
        fail(archive_exception::input_stream_error);
    text.resize(length);
    if (length > 0)
        load_binary(&text[0], length);
}

void RecordIArchive::load(bool& value)
{
    unsigned char byte = 0;
    load_binary(&byte, 1);
    value = byte != 0;
}

void RecordIArchive::load(boost::serialization::collection_size_type& count)
{
    std::size_t stored = 0;
    load_binary(&stored, sizeof(stored));
    // Every element takes at least one byte of the file.
    if (stored > remaining())
        fail(archive_exception::input_stream_error);
    count = boost::serialization::collection_size_type(stored);
}

void RecordIArchive::load_override(boost::archive::version_type& version)
{
    Base::load_override(version);
    if (!pendingClasses.empty() && static_cast<unsigned int>(version) > pendingClasses.back().version)
        throw RecordArchive::classVersionError(*pendingClasses.back().type);
}

RecordOArchive::RecordOArchive(std::streambuf& out) : Base(out, boost::archive::no_header)
{
}

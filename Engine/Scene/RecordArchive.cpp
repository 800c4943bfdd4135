/*
 * Builds and checks the fixed header of record files, moves whole files between disk and memory,
 * and keeps Boost's input archive within the bytes it was given. A load takes the bytes from
 * readFile through checkHeader, whose result sets the library version of RecordIArchive, which
 * then reads the body from a MemoryBuffer. A save puts header() before the body and hands the
 * finished bytes to replaceFile. Both archives are opened with no_header, so the header must be
 * dealt with before either of them starts. The input guards measure lengths and counts against the
 * read position of the shared MemoryBuffer.
 */
#include "Engine/Scene/RecordArchive.h"

#include "Engine/Core/FileSystemHelpers.h"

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

// Only the low sizeof(T) bytes are written, so the type argument fixes the field's width: 17 as
// std::uint16_t becomes the bytes 0x11, 0x00.
template <class T>
void appendLittleEndian(std::string& out, T value)
{
    for (std::size_t byte = 0; byte < sizeof(T); ++byte)
        out.push_back(static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * byte)) & 0xff));
}

// The caller makes sure that `bytes` bytes exist and asks for at most 8, the width of the result.
std::uint64_t readLittleEndian(const char* data, std::size_t bytes)
{
    std::uint64_t value = 0;
    // Going through unsigned char keeps a byte such as 0xff from being sign-extended over the
    // higher bytes.
    for (std::size_t byte = 0; byte < bytes; ++byte)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(data[byte])) << (8 * byte);
    return value;
}

[[noreturn]] void fail(archive_exception::exception_code code, const char* detail = nullptr)
{
    throw archive_exception(code, detail);
}

// A header that is wrong or cut; `position` is where the fault lies: the start of the field that is wrong, or the
// end of a file cut inside the header.
[[noreturn]] void refuse(std::size_t size, archive_exception::exception_code code, std::size_t position,
                         const char* detail = nullptr)
{
    throw RecordReadError(archive_exception(code, detail), size, position, false);
}

// Writes all bytes, retrying after signals; false when the file takes fewer (a full disk, a size limit).
bool writeAll(int descriptor, const char* data, std::size_t size)
{
    while (size > 0)
    {
        // A write may take only part of the data: if 4 of 10 bytes are taken, the next round
        // offers the other 6. A result of 0 counts as failure, since retrying it could loop for
        // ever.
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
// The bytes are not copied, so they must outlive the buffer. No refill is defined, so reading
// stops at the end of the get area, and each read moves the position that remaining() measures
// from.
MemoryBuffer::MemoryBuffer(const char* data, std::size_t size)
{
    char* begin = const_cast<char*>(data); // the get area is only read
    setg(begin, begin, begin + size);
}

// The fields add up to HEADER_SIZE: 8 bytes of length, 22 of signature, 2 of library version, 4 of
// sizes and 4 of endianness make 40.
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

// Each field is checked only once the size shows that it is there, in file order, so the error
// names the first thing wrong. A caller may skip HEADER_SIZE bytes only after this returns.
unsigned int checkHeader(const char* data, std::size_t size)
{
    const std::string expected = header();
    // Twelve bytes that match the signature's start fail as truncated at position 12; twelve
    // others fail as an invalid signature at 0. The test for size 0 comes first because an empty
    // file's data pointer may be null.
    if (size < SIGNATURE_END)
    {
        // A file cut inside a genuine signature is truncated; anything else is not an archive.
        if (size == 0 || std::memcmp(data, expected.data(), size) == 0)
            refuse(size, archive_exception::input_stream_error, size);
        refuse(size, archive_exception::invalid_signature, 0);
    }
    if (std::memcmp(data, expected.data(), SIGNATURE_END) != 0)
        refuse(size, archive_exception::invalid_signature, 0);
    if (size < SIGNATURE_END + 2)
        refuse(size, archive_exception::input_stream_error, size);
    const unsigned int version = static_cast<unsigned int>(readLittleEndian(data + SIGNATURE_END, 2));
    // The version is judged before the fields behind it, because headers of older versions are
    // laid out differently. Versions 8 to 17 pass; 18 is refused at position 30 with both numbers
    // for the caller's message.
    if (version > LIBRARY_VERSION || version < OLDEST_LIBRARY_VERSION)
    {
        RecordReadError error(archive_exception(archive_exception::unsupported_version), size, SIGNATURE_END, false);
        error.storedVersion = version;
        error.newestVersion = LIBRARY_VERSION;
        throw error;
    }
    if (size < HEADER_SIZE)
        refuse(size, archive_exception::input_stream_error, size);
    // The position points at the single size that differs: a file that records long as 8 bytes is
    // refused at 30 + 2 + 1 = 33.
    for (std::size_t index = 0; index < 4; ++index)
    {
        if (static_cast<unsigned char>(data[SIGNATURE_END + 2 + index]) != NATIVE_SIZES[index])
            refuse(size, archive_exception::incompatible_native_format, SIGNATURE_END + 2 + index,
                   NATIVE_SIZE_NAMES[index]);
    }
    if (readLittleEndian(data + SIGNATURE_END + 6, 4) != 1)
        refuse(size, archive_exception::incompatible_native_format, SIGNATURE_END + 6, "endian setting");
    return version;
}

void replaceFile(const std::string& path, const std::string& bytes)
{
    // The folder keeps its slash, so names can simply be appended: "Settings/Main.settings" splits
    // into "Settings/" and "Main.settings". A bare file name leaves the folder empty, which the
    // sync at the end replaces with ".".
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Temporary files of saves that were killed would otherwise stay in the folder for ever.
    FileSystemHelpers::removeStaleTemporaryFiles(path);
    // Atomic, so that saves on several threads of this process get different numbers for their
    // temporary names.
    static std::atomic<unsigned int> counter{0};
    const std::string temporary = folder + FileSystemHelpers::temporaryFileName(name, counter.fetch_add(1));

    // O_EXCL makes the call fail if the name already exists, instead of writing into a file that
    // something else may be using.
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0)
        fail(archive_exception::output_stream_error, std::strerror(errno));

    // A replaced file keeps its permissions.
    struct stat previous;
    // When there is no previous file, the new one keeps the mode it was created with: 0666 less
    // the umask.
    if (::stat(path.c_str(), &previous) == 0 && S_ISREG(previous.st_mode))
        (void)::fchmod(descriptor, previous.st_mode & 07777);

    // The bytes reach the disk before the rename, and the folder's entry after it: a power cut after a save that
    // succeeded keeps the new file, one during it the old.
    const bool written = writeAll(descriptor, bytes.data(), bytes.size()) && ::fsync(descriptor) == 0;
    // Kept now because close may overwrite errno.
    const int writeError = errno;
    const bool closed = ::close(descriptor) == 0;
    if (!written || !closed)
    {
        ::unlink(temporary.c_str());
        fail(archive_exception::output_stream_error, std::strerror(written ? errno : writeError));
    }
    // The temporary file lies in the same folder, so the rename replaces the old file in one step
    // and a reader opening `path` finds either the old file or the new one, not a half-written
    // one.
    if (::rename(temporary.c_str(), path.c_str()) != 0)
    {
        // Kept because unlink may overwrite errno before the message is made.
        const int renameError = errno;
        ::unlink(temporary.c_str());
        fail(archive_exception::output_stream_error, std::strerror(renameError));
    }
    if (!FileSystemHelpers::syncFolder(folder.empty() ? "." : folder))
        fail(archive_exception::output_stream_error, std::strerror(errno));
}

std::vector<char> readFile(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        fail(archive_exception::input_stream_error, std::strerror(errno));
    std::vector<char> bytes;
    struct stat status;
    // The size only saves reallocations. The loop below reads until read returns 0, so a file
    // whose length changes meanwhile is still taken as far as it goes.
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

// Used by both RecordIArchive and RecordReader, so they refuse a newer class with the same error.
// The header counts as sound because class versions are stored in the body.
RecordReadError classVersionError(const std::type_info& type, unsigned int stored, unsigned int newest)
{
    const std::string name = boost::core::demangle(type.name());
    // Where the version was read is filled in by readBuffer, which knows the whole file.
    RecordReadError error(archive_exception(archive_exception::unsupported_class_version, name.c_str()), 0, 0, true);
    error.storedVersion = stored;
    error.newestVersion = newest;
    return error;
}
}

// Copying the cause keeps its code and text. The two version numbers stay 0 unless the thrower
// sets them.
RecordReadError::RecordReadError(const archive_exception& cause, std::size_t fileSize, std::size_t position,
                                 bool headerSound)
    : archive_exception(cause), fileSize(fileSize), position(position), headerSound(headerSound)
{
}

// The archive keeps a reference to `body`, which must outlive it.
RecordIArchive::RecordIArchive(RecordArchive::MemoryBuffer& body, unsigned int libraryVersion)
    : Base(static_cast<std::streambuf&>(body), boost::archive::no_header), body(body)
{
    // With no_header Boost reads no version itself, yet its loading code depends on it: the vector
    // loader, for one, expects an item version only above library version 3.
    set_library_version(boost::serialization::library_version_type(libraryVersion));
}

void RecordIArchive::load(std::string& text)
{
    std::size_t length = 0;
    load_binary(&length, sizeof(length));
    // Checked before the resize, so a damaged length fails at once instead of claiming memory: a
    // length of 4 with 3 bytes left is refused.
    if (length > remaining())
        fail(archive_exception::input_stream_error);
    text.resize(length);
    if (length > 0)
        load_binary(&text[0], length);
}

void RecordIArchive::load(bool& value)
{
    // Read through an unsigned char because a bool must not hold a byte other than 0 or 1; a
    // stored 2 becomes true.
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

// The last entry of pendingClasses is the innermost class being read, since the load_override
// template pushes it before Boost reads its class information and pops it afterwards. For
// ProjectSettings, at version 7, a stored 8 throws while a stored 5 passes and reaches serialize
// as its version.
void RecordIArchive::load_override(boost::archive::version_type& version)
{
    Base::load_override(version);
    if (!pendingClasses.empty() && static_cast<unsigned int>(version) > pendingClasses.back().version)
        throw RecordArchive::classVersionError(*pendingClasses.back().type, static_cast<unsigned int>(version),
                                               pendingClasses.back().version);
}

// Boost writes no header of its own, so the caller must put header() into `out` first, as capture
// does.
RecordOArchive::RecordOArchive(std::streambuf& out) : Base(out, boost::archive::no_header)
{
}

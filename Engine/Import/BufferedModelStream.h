#pragma once

#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>

#include <cstddef>
#include <string>

// A read-only stream over a model's bytes held in memory (a packed archive's entry). Every stream keeps its own
// read position, so several imports may read from memory at the same time.
class BufferedModelStream : public Assimp::IOStream
{
public:
    BufferedModelStream(const char* bytes, size_t size) : bytes(bytes), size(size) {}

    size_t Read(void* buffer, size_t itemSize, size_t count) override;
    size_t Write(const void*, size_t, size_t) override { return 0; }
    // From the end, the offset is taken as signed (the C convention that Assimp's readers follow): 0 is the
    // end itself, size_t(-n) is n bytes before it. A target outside the buffer fails and leaves the position.
    aiReturn Seek(size_t offset, aiOrigin origin) override;
    size_t Tell() const override { return position; }
    size_t FileSize() const override { return size; }
    void Flush() override {}

private:
    const char* bytes;
    size_t size;
    size_t position = 0;
};

// Serves one in-memory model under one file name; every other name does not exist.
class BufferedModelSystem : public Assimp::IOSystem
{
public:
    BufferedModelSystem(std::string fileName, const char* bytes, size_t size)
        : fileName(std::move(fileName)), bytes(bytes), size(size)
    {
    }

    bool Exists(const char* file) const override { return file && fileName == file; }
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream* Open(const char* file, const char* mode) override;
    void Close(Assimp::IOStream* stream) override { delete stream; }

private:
    std::string fileName;
    const char* bytes;
    size_t size;
};

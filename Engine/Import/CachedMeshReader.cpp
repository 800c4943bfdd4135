#include "Engine/Import/CachedMeshReader.h"

#include "Engine/Import/QuietOgreLog.h"

#include <OgreDataStream.h>
#include <OgreHardwareBufferManager.h>
#include <OgreMesh.h>
#include <OgreMeshSerializer.h>
#include <OgreSubMesh.h>

#include <sys/mman.h>

#include <cstring>
#include <new>
#include <utility>

// What a large mesh costs to read is memory touched for the first time: every new page is a fault. The render
// system's buffer (and its shadow) are new memory in any case; the serialiser's discarding lock then makes the GL
// driver allocate and clear the buffer again. Here the serialiser's read of a whole buffer is passed through:
// the bytes go from `bytes` into the buffer in one write, which fills the shadow and the driver's first memory.

namespace
{
// Where the serialiser believes it reads a buffer to: untouched anonymous memory, which costs no page until written,
// so that a read passed through needs none.
class Placeholder
{
public:
    ~Placeholder() { release(); }
    char* room(size_t size)
    {
        if (size > capacity)
        {
            release();
            void* memory =
                ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (memory == MAP_FAILED)
                throw std::bad_alloc();
            bytes = static_cast<char*>(memory);
            capacity = size;
        }
        return bytes;
    }

private:
    void release()
    {
        if (bytes)
            ::munmap(bytes, capacity);
        bytes = nullptr;
        capacity = 0;
    }
    char* bytes = nullptr;
    size_t capacity = 0;
};

// The mesh bytes as the serialiser reads them. While a buffer is staged, one read of all of it into the placeholder
// only notes where its bytes are; any other read into the placeholder copies as usual (after the noted bytes, if
// any, so that the placeholder then holds everything).
class PassingStream : public Ogre::MemoryDataStream
{
public:
    explicit PassingStream(std::string_view bytes)
        : Ogre::MemoryDataStream(const_cast<char*>(bytes.data()), bytes.size(), false, true)
    {
    }

    void stage(char* placeholder, size_t length)
    {
        staged = placeholder;
        stagedLength = length;
        passed = nullptr;
        copied = false;
    }
    // The buffer's bytes: in the model bytes when passed through, else in the placeholder.
    const char* unstage()
    {
        const char* source = copied || !passed ? staged : passed;
        staged = nullptr;
        passed = nullptr;
        return source;
    }

    size_t read(void* destination, size_t count) override
    {
        char* to = static_cast<char*>(destination);
        const bool intoPlaceholder = staged && to >= staged && to < staged + stagedLength;
        if (!intoPlaceholder)
            return Ogre::MemoryDataStream::read(destination, count);
#if OGRE_ENDIAN == OGRE_ENDIAN_LITTLE
        // The serialiser changes nothing it read on a little-endian machine, so the bytes may stay where they are.
        if (to == staged && count == stagedLength && !passed && !copied && count <= static_cast<size_t>(mEnd - mPos))
        {
            passed = reinterpret_cast<const char*>(mPos);
            mPos += count;
            return count;
        }
#endif
        if (passed && !copied)
            std::memcpy(staged, passed, stagedLength);
        copied = true;
        return Ogre::MemoryDataStream::read(destination, count);
    }

private:
    char* staged = nullptr;
    size_t stagedLength = 0;
    const char* passed = nullptr;
    bool copied = false;
};

// Stands for `target` while the serialiser fills it. A whole discarding lock (the serialiser's) is staged and
// written on unlock in one write; any other access goes to `target` itself. `Base` is OGRE's vertex or index
// buffer class, made with the arguments that follow `target`.
template <class Base, class TargetPtr> class StagedBuffer : public Base
{
public:
    template <class... BaseArguments>
    StagedBuffer(PassingStream& stream, Placeholder& placeholder, TargetPtr target, BaseArguments&&... arguments)
        : Base(std::forward<BaseArguments>(arguments)...), stream(stream), placeholder(placeholder),
          realTarget(std::move(target))
    {
    }
    void readData(size_t offset, size_t length, void* destination) override
    {
        realTarget->readData(offset, length, destination);
    }
    void writeData(size_t offset, size_t length, const void* source, bool discard) override
    {
        realTarget->writeData(offset, length, source, discard);
    }
    const TargetPtr& target() const { return realTarget; }

protected:
    void* lockImpl(size_t offset, size_t length, Ogre::HardwareBuffer::LockOptions options) override
    {
        staged = offset == 0 && length == this->mSizeInBytes && options == Ogre::HardwareBuffer::HBL_DISCARD;
        if (!staged)
            return realTarget->lock(offset, length, options);
        char* room = placeholder.room(length);
        stream.stage(room, length);
        return room;
    }
    void unlockImpl() override
    {
        if (staged)
            realTarget->writeData(0, this->mSizeInBytes, stream.unstage(), true);
        else
            realTarget->unlock();
        staged = false;
    }

private:
    PassingStream& stream;
    Placeholder& placeholder;
    TargetPtr realTarget;
    bool staged = false;
};

using StagedVertexBuffer = StagedBuffer<Ogre::HardwareVertexBuffer, Ogre::HardwareVertexBufferSharedPtr>;
using StagedIndexBuffer = StagedBuffer<Ogre::HardwareIndexBuffer, Ogre::HardwareIndexBufferSharedPtr>;

// The mesh's buffer manager while it is read: every buffer is made by the render system's manager at once and
// filled through a staged stand-in, which `settle` then replaces by the real buffer.
class StagingBufferManager : public Ogre::HardwareBufferManagerBase
{
public:
    explicit StagingBufferManager(PassingStream& stream) : stream(stream) {}

    Ogre::HardwareVertexBufferSharedPtr createVertexBuffer(size_t vertexSize, size_t vertices,
                                                           Ogre::HardwareBuffer::Usage usage, bool shadowed) override
    {
        auto* buffer = new StagedVertexBuffer(
            stream, placeholder,
            Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(vertexSize, vertices, usage, shadowed),
            this, vertexSize, vertices, usage, true, false);
        mVertexBuffers.insert(buffer);
        return Ogre::HardwareVertexBufferSharedPtr(buffer);
    }
    Ogre::HardwareIndexBufferSharedPtr createIndexBuffer(Ogre::HardwareIndexBuffer::IndexType type, size_t indices,
                                                         Ogre::HardwareBuffer::Usage usage, bool shadowed) override
    {
        auto* buffer = new StagedIndexBuffer(
            stream, placeholder,
            Ogre::HardwareBufferManager::getSingleton().createIndexBuffer(type, indices, usage, shadowed), this,
            type, indices, usage, true, false);
        mIndexBuffers.insert(buffer);
        return Ogre::HardwareIndexBufferSharedPtr(buffer);
    }

private:
    PassingStream& stream;
    Placeholder placeholder;
};

Ogre::HardwareVertexBufferSharedPtr realBuffer(const Ogre::HardwareVertexBufferSharedPtr& buffer)
{
    const auto* staged = dynamic_cast<const StagedVertexBuffer*>(buffer.get());
    return staged ? staged->target() : buffer;
}

Ogre::HardwareIndexBufferSharedPtr realBuffer(const Ogre::HardwareIndexBufferSharedPtr& buffer)
{
    const auto* staged = dynamic_cast<const StagedIndexBuffer*>(buffer.get());
    return staged ? staged->target() : buffer;
}

// The same vertex data made by the render system's manager, on the real buffers; `staged` is deleted.
Ogre::VertexData* settle(Ogre::VertexData* staged)
{
    if (!staged)
        return nullptr;
    auto* data = new Ogre::VertexData();
    for (const Ogre::VertexElement& element : staged->vertexDeclaration->getElements())
        data->vertexDeclaration->addElement(element.getSource(), element.getOffset(), element.getType(),
                                            element.getSemantic(), element.getIndex());
    for (const auto& [source, buffer] : staged->vertexBufferBinding->getBindings())
        data->vertexBufferBinding->setBinding(source, realBuffer(buffer));
    data->vertexStart = staged->vertexStart;
    data->vertexCount = staged->vertexCount;
    data->hwAnimationDataList = staged->hwAnimationDataList;
    data->hwAnimDataItemsUsed = staged->hwAnimDataItemsUsed;
    delete staged;
    return data;
}

void settle(Ogre::IndexData* data)
{
    if (data && data->indexBuffer)
        data->indexBuffer = realBuffer(data->indexBuffer);
}

// Everything the staging manager made belongs to the mesh's geometry, which goes before the manager does.
void dropGeometry(Ogre::Mesh* mesh)
{
    while (mesh->getNumSubMeshes() > 0)
        mesh->destroySubMesh(0);
    delete mesh->sharedVertexData;
    mesh->sharedVertexData = nullptr;
}
}

void readCachedMesh(std::string_view bytes, Ogre::Mesh* mesh)
{
    // A small mesh's buffers come from memory in use already, and its second allocation costs less than the
    // staging's own set-up (for a model of thousands of small meshes, more than the whole read).
    const size_t stagedFrom = 1 << 20;
    if (bytes.size() < stagedFrom)
    {
        QuietOgreLog quiet;
        Ogre::MeshSerializer().importMesh(
            std::make_shared<Ogre::MemoryDataStream>(const_cast<char*>(bytes.data()), bytes.size(), false, true), mesh);
        return;
    }
    auto stream = std::make_shared<PassingStream>(bytes);
    StagingBufferManager manager(*stream);
    mesh->setHardwareBufferManager(&manager);
    try
    {
        QuietOgreLog quiet;
        Ogre::MeshSerializer().importMesh(stream, mesh);
    }
    catch (...)
    {
        dropGeometry(mesh);
        mesh->setHardwareBufferManager(nullptr);
        throw;
    }
    mesh->setHardwareBufferManager(nullptr);
    mesh->sharedVertexData = settle(mesh->sharedVertexData);
    for (Ogre::SubMesh* subMesh : mesh->getSubMeshes())
    {
        subMesh->vertexData = settle(subMesh->vertexData);
        settle(subMesh->indexData);
        for (Ogre::IndexData* level : subMesh->mLodFaceList)
            settle(level);
    }
}

// The cached-mesh reader against OGRE's own mesh reader on the same bytes: the same sub-meshes, declarations,
// buffer bytes (through the shadow and, for a mesh without shadows, from GL itself), indices, bone assignments and
// bounds, on buffers of the render system's own manager.

#include "Engine/Import/CachedMeshReader.h"

#include "Engine/Services/Engine.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <Ogre.h>
#include <OgreMeshFileFormat.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// readData takes the bytes from the shadow copy where there is one and from GL otherwise, so this
// serves both kinds of buffer.
std::vector<char> bufferBytes(Ogre::HardwareBuffer& buffer)
{
    std::vector<char> data(buffer.getSizeInBytes());
    buffer.readData(0, data.size(), data.data());
    return data;
}

// Builds a filled buffer whose vertices take size bytes each. The vertex count follows from the
// values: 900 floats at 12 bytes a vertex give 900 * 4 / 12 = 300. The values must make up whole
// vertices, since the division drops a remainder.
template <class T>
Ogre::HardwareVertexBufferSharedPtr vertexBuffer(const std::vector<T>& values, size_t size, bool shadow)
{
    // A write-only buffer can still be read back through its shadow; without a shadow the usage
    // must allow reading, because bufferBytes then fetches the data from GL.
    auto buffer = Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
        size, values.size() * sizeof(T) / size,
        shadow ? Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY : Ogre::HardwareBuffer::HBU_STATIC, shadow);
    buffer->writeData(0, buffer->getSizeInBytes(), values.data(), true);
    return buffer;
}

// `vertices` vertices of a position (on its own source) and a normal and UV interleaved on a second one.
Ogre::VertexData* vertexData(size_t vertices, float seed, bool shadow)
{
    // The mesh or sub-mesh that receives this pointer owns it and deletes it.
    auto* data = new Ogre::VertexData();
    data->vertexCount = vertices;
    data->vertexDeclaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
    data->vertexDeclaration->addElement(1, 0, Ogre::VET_FLOAT3, Ogre::VES_NORMAL);
    // The UV starts after the normal's three floats, 3 * 4 = 12, and its two floats bring the
    // vertex to the 20 bytes used for the second buffer.
    data->vertexDeclaration->addElement(1, 12, Ogre::VET_FLOAT2, Ogre::VES_TEXTURE_COORDINATES, 0);
    std::vector<float> positions, rest;
    for (size_t v = 0; v < vertices; ++v)
    {
        // Positions change from vertex to vertex, so a block that is skipped or shifted alters the
        // digest. With seed 5 and 300 vertices, vertex 2 has f = 7, the position (7, 3.5, -7) and
        // u = 7 / 300.
        const float f = seed + float(v);
        positions.insert(positions.end(), {f, f * 0.5f, -f});
        rest.insert(rest.end(), {0.0f, 1.0f, 0.0f, f / float(vertices), seed});
    }
    data->vertexBufferBinding->setBinding(0, vertexBuffer(positions, 12, shadow));
    data->vertexBufferBinding->setBinding(1, vertexBuffer(rest, 20, shadow));
    return data;
}

// Fills a triangle list that counts down to index 0. The count is rounded down to whole triangles:
// 40000 vertices give 39999 indices, from 39998 to 0.
void setTriangles(Ogre::SubMesh* subMesh, size_t vertices, bool shadow)
{
    // Among the meshes built here only the one with 70000 vertices passes this limit and gets
    // 32-bit indices.
    const bool wide = vertices > 65535;
    const size_t count = (vertices / 3) * 3;
    auto buffer = Ogre::HardwareBufferManager::getSingleton().createIndexBuffer(
        wide ? Ogre::HardwareIndexBuffer::IT_32BIT : Ogre::HardwareIndexBuffer::IT_16BIT, count,
        shadow ? Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY : Ogre::HardwareBuffer::HBU_STATIC, shadow);
    std::vector<uint32_t> wideIndices(count);
    for (size_t i = 0; i < count; ++i)
        wideIndices[i] = static_cast<uint32_t>(count - 1 - i);
    if (wide)
        buffer->writeData(0, buffer->getSizeInBytes(), wideIndices.data(), true);
    else
    {
        // Narrowing loses nothing, because in this branch the largest index is below 65535.
        std::vector<uint16_t> indices(wideIndices.begin(), wideIndices.end());
        buffer->writeData(0, buffer->getSizeInBytes(), indices.data(), true);
    }
    subMesh->indexData->indexBuffer = buffer;
    subMesh->indexData->indexStart = 0;
    subMesh->indexData->indexCount = count;
}

// One mesh to build, export and read back. The shadowed flag sets the buffer policy of the meshes,
// while build passes the matching flag to the buffers it creates itself.
struct MeshCase
{
    const char* name;
    std::function<void(Ogre::Mesh&)> build;
    bool shadowed;
};

// Exports the mesh to memory and returns the part that was written; the stream's position after
// the export is the length.
std::string meshBytes(Ogre::Mesh& mesh)
{
    // The six values differ in magnitude, so swapped corners or axes show in the comparison. The
    // radius is set apart from the box, whose far corner lies sqrt(16 + 25 + 36), about 8.77, from
    // the origin, so a reader that recomputed it would differ.
    mesh._setBounds(Ogre::AxisAlignedBox(-1, -2, -3, 4, 5, 6));
    mesh._setBoundingSphereRadius(7.5f);
    // Far above the largest case, where 70000 vertices of 32 bytes and 69999 indices of 4 bytes
    // take about 2.5 MB. The stream does not grow, so a much larger mesh would need more room.
    const size_t room = 64 << 20;
    std::unique_ptr<char[]> bytes(new char[room]);
    // The first flag leaves the memory to the unique_ptr, and the second keeps the stream writable
    // for the export.
    auto memory = std::make_shared<Ogre::MemoryDataStream>(bytes.get(), room, false, false);
    Ogre::MeshSerializer().exportMesh(&mesh, memory);
    return std::string(bytes.get(), memory->tell());
}

// Everything the mesh holds that a reader could get wrong, as text; buffer bytes as a digest.
std::string describe(const Ogre::Mesh& mesh)
{
    std::ostringstream out;
    auto digest = [](const std::vector<char>& bytes)
    {
        // Multiplying after each byte makes the digest depend on the order of the bytes as well as
        // their values. The cast to unsigned char keeps a byte above 127 from spreading its sign
        // into the upper bits.
        uint64_t value = 14695981039346656037ull;
        for (char c : bytes)
            value = (value ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        return value;
    };
    auto vertices = [&](const Ogre::VertexData* data)
    {
        // Null for a mesh without shared vertices and for a sub-mesh that uses the shared ones;
        // both add nothing to the text.
        if (!data)
            return;
        out << " vertices " << data->vertexStart << "+" << data->vertexCount;
        for (const Ogre::VertexElement& element : data->vertexDeclaration->getElements())
            out << " element " << element.getSource() << "/" << element.getOffset() << "/" << element.getType() << "/"
                << element.getSemantic() << "/" << element.getIndex();
        // Usage and shadow flag are part of the text, so a reader that copied the bytes but
        // ignored the mesh's buffer policy would differ here.
        for (const auto& [source, buffer] : data->vertexBufferBinding->getBindings())
            out << " buffer " << source << ":" << buffer->getVertexSize() << "x" << buffer->getNumVertices()
                << " usage " << buffer->getUsage() << " shadow " << buffer->hasShadowBuffer() << " bytes "
                << digest(bufferBytes(*buffer));
    };
    out << "bounds " << mesh.getBounds() << " radius " << mesh.getBoundingSphereRadius();
    vertices(mesh.sharedVertexData);
    for (const auto& [vertex, assignment] : mesh.getBoneAssignments())
        out << " bone " << vertex << ":" << assignment.boneIndex << "=" << assignment.weight;
    for (const Ogre::SubMesh* subMesh : mesh.getSubMeshes())
    {
        out << "\nsub-mesh " << subMesh->getMaterialName() << " shared " << subMesh->useSharedVertices << " operation "
            << subMesh->operationType;
        vertices(subMesh->vertexData);
        // The index buffer is dereferenced without a check, so each sub-mesh described must have
        // one.
        const Ogre::IndexData& indices = *subMesh->indexData;
        out << " indices " << indices.indexStart << "+" << indices.indexCount << " type "
            << indices.indexBuffer->getType() << " shadow " << indices.indexBuffer->hasShadowBuffer() << " bytes "
            << digest(bufferBytes(*indices.indexBuffer));
        for (const auto& [vertex, assignment] : subMesh->getBoneAssignments())
            out << " bone " << vertex << ":" << assignment.boneIndex << "=" << assignment.weight;
    }
    return out.str();
}

// Every buffer the mesh's rendering uses comes from the render system's manager, and its vertex data copies through
// that manager too.
void expectRenderSystemBuffers(const Ogre::Mesh& mesh)
{
    // A buffer remembers the manager that created it, so comparing with the singleton shows
    // whether one from another manager was left in the mesh.
    Ogre::HardwareBufferManager* own = Ogre::HardwareBufferManager::getSingletonPtr();
    auto vertices = [&](const Ogre::VertexData* data)
    {
        if (!data)
            return;
        for (const auto& binding : data->vertexBufferBinding->getBindings())
            EXPECT_EQ(binding.second->getManager(), own);
        // A deep clone creates new buffers and copies the data into them, which tests that the
        // originals can be read and not merely that they exist.
        std::unique_ptr<Ogre::VertexData> copy(data->clone(true));
        for (const auto& [source, buffer] : copy->vertexBufferBinding->getBindings())
        {
            EXPECT_EQ(buffer->getManager(), own);
            EXPECT_EQ(bufferBytes(*buffer), bufferBytes(*data->vertexBufferBinding->getBuffer(source)));
        }
    };
    vertices(mesh.sharedVertexData);
    for (const Ogre::SubMesh* subMesh : mesh.getSubMeshes())
    {
        vertices(subMesh->vertexData);
        EXPECT_EQ(subMesh->indexData->indexBuffer->getManager(), own);
    }
}

// Gives each test a running engine on a temporary project folder and helpers to make and free
// manual meshes. A mesh from newMesh stays registered with OGRE's mesh manager until release
// removes it.
class CachedMeshReader : public ::testing::Test
{
protected:
    // A manual mesh frees its sub-meshes only when it is unloaded, so each goes loaded.
    static void release(const Ogre::MeshPtr& mesh)
    {
        if (!mesh->isLoaded())
            mesh->load();
        Ogre::MeshManager::getSingleton().remove(mesh);
    }

    // A fatal failure here makes the test framework skip the test body, so the bodies can use
    // OGRE's managers and the engine's scene manager without checking them.
    void SetUp() override { ASSERT_TRUE(host.start()) << host.error; }

    // OGRE refuses a second mesh of the same name in a group, so a counter is appended: the first
    // case makes Source1, ByOgre2 and Read3.
    Ogre::MeshPtr newMesh(const std::string& name, bool shadowed)
    {
        Ogre::MeshPtr mesh =
            Ogre::MeshManager::getSingleton().createManual(name + std::to_string(++made), Ogre::RGN_INTERNAL);
        // Both policies are set before any reading, because OGRE's serializer creates its buffers
        // with the policy the mesh has at that moment.
        mesh->setVertexBufferPolicy(
            shadowed ? Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY : Ogre::HardwareBuffer::HBU_STATIC, shadowed);
        mesh->setIndexBufferPolicy(
            shadowed ? Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY : Ogre::HardwareBuffer::HBU_STATIC, shadowed);
        return mesh;
    }

    // Declared before the host, which takes the folder's path when it is constructed; members are
    // destroyed in reverse, so the folder also outlives the host.
    TempFolder project{"orvik-cached-mesh-reader"};
    EngineTestHost host{project.path()};
    int made = 0;
};
}

// Each case is built, exported once and read twice, by OGRE's serializer and by readCachedMesh.
// The two results are compared with each other and not with the source, so whatever the export
// itself changes does not count as a difference.
TEST_F(CachedMeshReader, ReadsEveryMeshAsOgresReaderDoesOntoTheRenderSystemsBuffers)
{
    const MeshCase cases[] = {
        {"large, 32-bit indices",
         [](Ogre::Mesh& mesh)
         {
             Ogre::SubMesh* subMesh = mesh.createSubMesh();
             subMesh->useSharedVertices = false;
             subMesh->vertexData = vertexData(70000, 0.25f, true);
             setTriangles(subMesh, 70000, true);
             subMesh->setMaterialName("BaseWhite", Ogre::RGN_INTERNAL);
         },
         true},
        {"two materials, 16-bit indices",
         [](Ogre::Mesh& mesh)
         {
             for (int slot = 0; slot < 2; ++slot)
             {
                 Ogre::SubMesh* subMesh = mesh.createSubMesh();
                 subMesh->useSharedVertices = false;
                 // The second sub-mesh has 30006 vertices against 30000, so buffers or counts
                 // exchanged between the two would show. Steps of 6 keep the count divisible by 3.
                 subMesh->vertexData = vertexData(30000 + slot * 6, float(slot), true);
                 setTriangles(subMesh, 30000 + slot * 6, true);
                 subMesh->setMaterialName(slot ? "BaseWhiteNoLighting" : "BaseWhite", Ogre::RGN_INTERNAL);
             }
         },
         true},
        {"shared vertices and bone assignments",
         [](Ogre::Mesh& mesh)
         {
             // The sub-meshes leave their own vertex data null and index this one, so the reader
             // has to fill the mesh's geometry as well as that of sub-meshes.
             mesh.sharedVertexData = vertexData(40000, 3.0f, true);
             for (int slot = 0; slot < 2; ++slot)
             {
                 Ogre::SubMesh* subMesh = mesh.createSubMesh();
                 subMesh->useSharedVertices = true;
                 setTriangles(subMesh, 40000, true);
                 subMesh->setMaterialName("BaseWhite", Ogre::RGN_INTERNAL);
             }
             // Every seventh vertex gets one full-weight assignment, and the bones take turns:
             // vertex 0 goes to bone 0, vertex 7 to bone 1 and vertex 14 to bone 2.
             for (unsigned v = 0; v < 40000; v += 7)
                 mesh.addBoneAssignment(Ogre::VertexBoneAssignment{v, static_cast<unsigned short>(v % 3), 1.0f});
         },
         true},
        {"small, below the staging's size",
         [](Ogre::Mesh& mesh)
         {
             Ogre::SubMesh* subMesh = mesh.createSubMesh();
             subMesh->useSharedVertices = false;
             // 300 vertices take 300 * 32 = 9600 bytes and the indices 600 more. The case has to
             // stay small to keep testing the path its name describes.
             subMesh->vertexData = vertexData(300, 5.0f, true);
             setTriangles(subMesh, 300, true);
             subMesh->setMaterialName("BaseWhite", Ogre::RGN_INTERNAL);
         },
         true},
        // Read back from GL itself: nothing but the driver's memory holds the bytes.
        {"without shadow buffers",
         [](Ogre::Mesh& mesh)
         {
             Ogre::SubMesh* subMesh = mesh.createSubMesh();
             subMesh->useSharedVertices = false;
             subMesh->vertexData = vertexData(40000, 9.0f, false);
             setTriangles(subMesh, 40000, false);
             subMesh->setMaterialName("BaseWhiteNoLighting", Ogre::RGN_INTERNAL);
         },
         false},
    };
    for (const MeshCase& meshCase : cases)
    {
        SCOPED_TRACE(meshCase.name);
        Ogre::MeshPtr source = newMesh("Source", meshCase.shadowed);
        meshCase.build(*source);
        const std::string bytes = meshBytes(*source);

        Ogre::MeshPtr byOgre = newMesh("ByOgre", meshCase.shadowed);
        // The stream wants a non-const pointer, but it is opened read-only and does not free the
        // memory, so the string stays intact for the second reader.
        Ogre::MeshSerializer().importMesh(
            std::make_shared<Ogre::MemoryDataStream>(const_cast<char*>(bytes.data()), bytes.size(), false, true),
            byOgre.get());
        Ogre::MeshPtr read = newMesh("Read", meshCase.shadowed);
        // Reads the same bytes into a mesh with the same policies as the one OGRE filled, so
        // differences in the text come from the reader.
        readCachedMesh(bytes, read.get());

        EXPECT_EQ(describe(*read), describe(*byOgre));
        expectRenderSystemBuffers(*read);
        // A mesh read so is a mesh like any other: it loads, and an entity shows it.
        read->load();
        Ogre::Entity* entity = engine.sceneManager->createEntity(read);
        engine.sceneManager->getRootSceneNode()->attachObject(entity);
        host.renderFrame();
        // The entity refers to the mesh's buffers, so it goes before the mesh is unloaded and
        // removed.
        engine.sceneManager->destroyEntity(entity);
        for (const Ogre::MeshPtr& mesh : {source, byOgre, read})
            release(mesh);
    }
}

// Feeds the same damaged bytes to both readers, which must agree on whether they throw. After a
// throw readCachedMesh must also leave the mesh without sub-meshes and shared vertices, which is
// not asked of OGRE's reader.
TEST_F(CachedMeshReader, DamagedBytesFailAsOgresReaderFailsAndLeaveNoGeometry)
{
    Ogre::MeshPtr source = newMesh("Source", true);
    for (int slot = 0; slot < 2; ++slot)
    {
        Ogre::SubMesh* subMesh = source->createSubMesh();
        subMesh->useSharedVertices = false;
        subMesh->vertexData = vertexData(20000, float(slot), true);
        setTriangles(subMesh, 20000, true);
        subMesh->setMaterialName("BaseWhite", Ogre::RGN_INTERNAL);
    }
    const std::string bytes = meshBytes(*source);
    // Two sub-meshes of 20000 * 32 bytes of vertices and 19998 * 2 bytes of indices come to
    // 1359992 bytes, above the 1048576 required here. Fewer vertices could drop the test out of
    // the staged path.
    ASSERT_GT(bytes.size(), size_t(1) << 20) << "large enough to be staged";
    // The second sub-mesh's interleaved buffer claims 21 bytes a vertex, which its declaration does not: OGRE's
    // reader gives up with the first sub-mesh made.
    const char header[] = {char(Ogre::M_GEOMETRY_VERTEX_BUFFER & 0xff), char(Ogre::M_GEOMETRY_VERTEX_BUFFER >> 8)};
    // Binding index 1 and vertex size 20, each as 16 bits with the low byte first.
    const char bindingAndSize[] = {1, 0, 20, 0};
    size_t chunk = bytes.size();
    // The two identifier bytes can also turn up inside vertex data, so each hit is checked against
    // the four bytes that follow the chunk's header of a 2-byte identifier and a 4-byte length.
    // Later matches replace earlier ones, which leaves the second sub-mesh's buffer.
    for (size_t at = bytes.find(std::string(header, 2)); at != std::string::npos;
         at = bytes.find(std::string(header, 2), at + 1))
        if (bytes.compare(at + 6, 4, bindingAndSize, 4) == 0)
            chunk = at;
    // The search starts from the size of the data as its mark for not found, so this stops the
    // test before a byte outside the mesh is changed.
    ASSERT_LT(chunk, bytes.size()) << "the second sub-mesh's buffer header";
    std::string wrongSize = bytes;
    // Six header bytes and two of binding index come before the vertex size, so offset 8 is its
    // low byte and 20 becomes 21. The data keeps its length, and no other field is touched.
    wrongSize[chunk + 8] = 21;
    // One way to damage the bytes, with fails telling whether OGRE's own reader is expected to
    // throw. Two of the cuts are read without an exception, and then the buffers that were made
    // are checked instead.
    struct Damage
    {
        const char* name;
        std::string bytes;
        bool fails;
    };
    const Damage damages[] = {
        {"cut in the header", bytes.substr(0, 10), true},
        {"cut in the first buffer", bytes.substr(0, bytes.size() / 4), false},
        {"cut before the end", bytes.substr(0, bytes.size() - 40), false},
        {"a buffer of the wrong vertex size", wrongSize, true},
    };
    for (const Damage& damage : damages)
    {
        SCOPED_TRACE(damage.name);
        bool ogreFailed = false, readFailed = false;
        Ogre::MeshPtr byOgre = newMesh("ByOgre", true);
        try
        {
            Ogre::MeshSerializer().importMesh(
                std::make_shared<Ogre::MemoryDataStream>(const_cast<char*>(damage.bytes.data()), damage.bytes.size(),
                                                         false, true),
                byOgre.get());
        }
        catch (const Ogre::Exception&)
        {
            ogreFailed = true;
        }
        Ogre::MeshPtr read = newMesh("Read", true);
        try
        {
            readCachedMesh(damage.bytes, read.get());
        }
        catch (const Ogre::Exception&)
        {
            readFailed = true;
        }
        // Pins OGRE's behaviour first, so a change in the library shows up here and apart from a
        // disagreement between the two readers.
        EXPECT_EQ(ogreFailed, damage.fails);
        EXPECT_EQ(readFailed, ogreFailed);
        if (readFailed)
        {
            EXPECT_EQ(read->getNumSubMeshes(), 0u);
            EXPECT_EQ(read->sharedVertexData, nullptr);
        }
        else
            expectRenderSystemBuffers(*read);
        // Also done after a failed read: the mesh is still registered with the manager, and OGRE's
        // reader may have left a sub-mesh in it to free.
        release(byOgre);
        release(read);
    }
    release(source);
}

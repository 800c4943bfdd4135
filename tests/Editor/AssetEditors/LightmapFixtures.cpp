/*
 * Builds small meshes in memory, puts them and baked lights into the running scene, and reads back
 * the files a bake writes. A test describes geometry as plain vertex and index lists, turns them
 * into an OGRE mesh with hardware buffers, then places that mesh on a node marked for baking.
 * OGRE's singletons and the engine's scene manager are used directly, so the editor session has to
 * be started first. The readers return failure or empty data instead of throwing, which lets a
 * test assert on the result before it indexes pixels.
 */
#include "LightmapFixtures.h"

#include "Engine/OgreExtensions/EngineLight.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"

#include <OgreEntity.h>
#include <OgreHardwareBufferManager.h>
#include <OgreHighLevelGpuProgramManager.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreTechnique.h>
#include <OgreMeshManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubMesh.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <fstream>
#include <iterator>

// u runs with x and v with z, so a lightmap column maps to one x. With x from -10 to 5 and u from
// 0 to 0.75, 15 units cover 24 of 32 columns, or 0.625 units per texel. Keep x0 < x1 and z0 < z1:
// swapping one pair reverses the winding, and the face then looks down while its normals still
// point up.
FixtureSubMesh fixtureQuad(float x0, float x1, float z0, float z1, float height, float u0, float u1, float v0,
                           float v1)
{
    FixtureSubMesh quad;
    const Ogre::Vector3 up = Ogre::Vector3::UNIT_Y;
    // Counter-clockwise seen from above.
    quad.vertices = {{{x0, height, z0}, up, {u0, v0}},
                     {{x0, height, z1}, up, {u0, v1}},
                     {{x1, height, z1}, up, {u1, v1}},
                     {{x1, height, z0}, up, {u1, v0}}};
    quad.indices = {0, 1, 2, 0, 2, 3};
    return quad;
}

// Corners are not shared between faces, because each face needs its own normal: 24 vertices and 36
// indices. Every face spans the whole 0 to 1 UV square, so the six overlap in a lightmap; the box
// suits casting shadows better than having its own texels checked.
FixtureSubMesh fixtureBox(const Ogre::Vector3& centre, float halfSize)
{
    const Ogre::Vector3 x = Ogre::Vector3::UNIT_X, y = Ogre::Vector3::UNIT_Y, z = Ogre::Vector3::UNIT_Z;
    // Each face's normal with two tangents whose cross product is that normal.
    const Ogre::Vector3 faces[6][3] = {{x, y, z}, {-x, z, y}, {y, z, x}, {-y, x, z}, {z, x, y}, {-z, y, x}};
    FixtureSubMesh box;
    for (const auto& face : faces)
    {
        const uint32_t first = static_cast<uint32_t>(box.vertices.size());
        const Ogre::Vector3 middle = centre + face[0] * halfSize;
        // Going round in this order turns from the first tangent towards the second, so the
        // triangles are counter-clockwise seen from outside. For centre (0, 1, 0), half size 1 and
        // the +x face, the first corner lands at (1, 0, -1) with UV (0, 0).
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& corner : corners)
            box.vertices.push_back({middle + (face[1] * corner[0] + face[2] * corner[1]) * halfSize, face[0],
                                    {(corner[0] + 1) * 0.5f, (corner[1] + 1) * 0.5f}});
        for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u})
            box.indices.push_back(first + k);
    }
    return box;
}

namespace
{
// Packs a part into one interleaved buffer and widens bounds by its positions, so the caller can
// pass the same box for several parts. The returned object belongs to the mesh or sub-mesh it is
// assigned to.
Ogre::VertexData* makeVertexData(const FixtureSubMesh& part, Ogre::AxisAlignedBox& bounds)
{
    auto* data = new Ogre::VertexData();
    data->vertexCount = part.vertices.size();
    Ogre::VertexDeclaration* declaration = data->vertexDeclaration;
    // Ends up as the size of one vertex: 12 + 12 + 8 + 8 = 40 bytes with everything, 28 without
    // normals.
    size_t offset = 0;
    offset += declaration->addElement(0, offset, Ogre::VET_FLOAT3, Ogre::VES_POSITION).getSize();
    if (part.normals)
        offset += declaration->addElement(0, offset, Ogre::VET_FLOAT3, Ogre::VES_NORMAL).getSize();
    offset += declaration->addElement(0, offset, Ogre::VET_FLOAT2, Ogre::VES_TEXTURE_COORDINATES, 0).getSize();
    if (part.secondUvSet)
        offset += declaration->addElement(0, offset, Ogre::VET_FLOAT2, Ogre::VES_TEXTURE_COORDINATES, 1).getSize();
    // Must follow the declaration's element order and the same two conditions, or every later
    // vertex is read from the wrong offset. Both UV sets get the same coordinates.
    std::vector<float> floats;
    for (const FixtureVertex& vertex : part.vertices)
    {
        floats.insert(floats.end(), {vertex.position.x, vertex.position.y, vertex.position.z});
        if (part.normals)
            floats.insert(floats.end(), {vertex.normal.x, vertex.normal.y, vertex.normal.z});
        floats.insert(floats.end(), {vertex.uv.x, vertex.uv.y});
        if (part.secondUvSet)
            floats.insert(floats.end(), {vertex.uv.x, vertex.uv.y});
        bounds.merge(vertex.position);
    }
    // The last argument asks for a shadow buffer, a copy in system memory, so the vertices can be
    // read back although the usage is write-only.
    Ogre::HardwareVertexBufferSharedPtr buffer = Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
        offset, data->vertexCount, Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY, true);
    buffer->writeData(0, floats.size() * sizeof(float), floats.data());
    data->vertexBufferBinding->setBinding(0, buffer);
    return data;
}
}

Ogre::MeshPtr makeFixtureMesh(const std::string& name, const std::vector<FixtureSubMesh>& subMeshes)
{
    Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().createManual(name, "Assets");
    Ogre::AxisAlignedBox bounds;
    for (const FixtureSubMesh& part : subMeshes)
    {
        Ogre::SubMesh* subMesh = mesh->createSubMesh();
        subMesh->setMaterialName("BaseWhite", "Assets");
        // A mesh has a single shared vertex block, so only one part per mesh can take this branch;
        // its indices count from the start of that block.
        if (part.sharedVertices)
        {
            mesh->sharedVertexData = makeVertexData(part, bounds);
            subMesh->useSharedVertices = true;
        }
        else
        {
            subMesh->vertexData = makeVertexData(part, bounds);
            subMesh->useSharedVertices = false;
        }
        const auto type = part.wideIndices ? Ogre::HardwareIndexBuffer::IT_32BIT : Ogre::HardwareIndexBuffer::IT_16BIT;
        Ogre::HardwareIndexBufferSharedPtr indices = Ogre::HardwareBufferManager::getSingleton().createIndexBuffer(
            type, part.indices.size(), Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY, true);
        if (part.wideIndices)
            indices->writeData(0, part.indices.size() * 4, part.indices.data());
        else
        {
            // The fixture's indices are 32 bits wide, so a 16-bit buffer needs a narrowed copy.
            // Values above 65535 would wrap.
            std::vector<uint16_t> narrow(part.indices.begin(), part.indices.end());
            indices->writeData(0, narrow.size() * 2, narrow.data());
        }
        subMesh->indexData->indexBuffer = indices;
        subMesh->indexData->indexCount = part.indices.size();
        subMesh->indexData->indexStart = 0;
    }
    // OGRE does not work out the bounds of a mesh filled by hand.
    mesh->_setBounds(bounds);
    // The radius is measured from the mesh's origin, not the box's centre, hence the added
    // distance. A box at (0, 1, 0) of half size 1 gets 1.732 + 1 = 2.732, enough for its furthest
    // corner at 2.449.
    mesh->_setBoundingSphereRadius(bounds.getHalfSize().length() + bounds.getCenter().length());
    mesh->load();
    return mesh;
}

Ogre::SceneNode* placeFixture(const std::string& name, const Ogre::MeshPtr& mesh, const Ogre::Vector3& position)
{
    Ogre::SceneManager* scene = engine.sceneManager;
    Ogre::Entity* entity = scene->createEntity(name, mesh);
    entity->setQueryFlags(2);
    Ogre::SceneNode* node = scene->getRootSceneNode()->createChildSceneNode(name, position);
    node->attachObject(entity);
    // Marks the node for baking; the name given to both entity and node must be unused in the
    // scene.
    asGameObject(node)->lightmapStatic = true;
    return node;
}

Ogre::Light* placeDirectionalLight(const std::string& name, const Ogre::Vector3& direction, float power,
                                   bool castShadows, const Ogre::ColourValue& colour)
{
    Ogre::SceneManager* scene = engine.sceneManager;
    Ogre::Light* light = scene->createLight(name);
    light->setType(Ogre::Light::LT_DIRECTIONAL);
    light->setPowerScale(power);
    light->setDiffuseColour(colour);
    light->setCastShadows(castShadows);
    // The bake skips realtime lights, so a test that wants one changes this mode afterwards.
    asEngineLight(light)->lightMode = EngineLight::Baked;
    Ogre::SceneNode* node = scene->getRootSceneNode()->createChildSceneNode(name);
    // The light takes its direction from the node's orientation.
    node->setDirection(direction.normalisedCopy(), Ogre::Node::TS_WORLD);
    node->attachObject(light);
    return light;
}

// A file that cannot be opened gives an empty string, so two missing files compare equal.
std::string readFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool readPngHeader(const std::string& path, int& width, int& height, int& bitDepth, int& colourType)
{
    const std::string bytes = readFileBytes(path);
    // 33 bytes are the 8-byte signature and the whole IHDR chunk: length 4, type 4, data 13,
    // checksum 4. The data therefore starts at 16. On failure the outputs keep their old values.
    if (bytes.size() < 33 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return false;
    // PNG stores the high byte first: 0, 0, 1, 44 gives 300. Without the unsigned casts, a byte
    // from 128 up would be sign-extended and overwrite the higher bits.
    auto big = [&](size_t at) {
        return int((unsigned char)bytes[at]) << 24 | int((unsigned char)bytes[at + 1]) << 16 |
               int((unsigned char)bytes[at + 2]) << 8 | int((unsigned char)bytes[at + 3]);
    };
    width = big(16);
    height = big(20);
    bitDepth = (unsigned char)bytes[24];
    colourType = (unsigned char)bytes[25];
    return true;
}

std::vector<unsigned char> readPngRgb(const std::string& path, int& width, int& height)
{
    int channels = 0;
    // Asking for 3 channels converts any image to RGB, so a file with alpha looks the same here;
    // readPngHeader shows the stored colour type. Rows come top first.
    unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
    if (!pixels)
        return {};
    std::vector<unsigned char> rgb(pixels, pixels + size_t(width) * height * 3);
    stbi_image_free(pixels);
    return rgb;
}

Ogre::MaterialPtr lightmapPreviewMaterial()
{
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    // Creating the programs or the material twice under one name would fail, so later calls reuse
    // the first result.
    if (Ogre::MaterialPtr existing = materials.getByName("Test/LightmapPreview", "Assets"))
        return existing;
    Ogre::HighLevelGpuProgramManager& programs = Ogre::HighLevelGpuProgramManager::getSingleton();
    Ogre::HighLevelGpuProgramPtr vertex =
        programs.createProgram("Test/LightmapPreviewVP", "Assets", "glsl", Ogre::GPT_VERTEX_PROGRAM);
    vertex->setSource("#version 120\nuniform mat4 worldViewProj;\nvarying vec2 lightUv;\n"
                      "void main() { gl_Position = worldViewProj * gl_Vertex; lightUv = gl_MultiTexCoord1.xy; }\n");
    Ogre::HighLevelGpuProgramPtr fragment =
        programs.createProgram("Test/LightmapPreviewFP", "Assets", "glsl", Ogre::GPT_FRAGMENT_PROGRAM);
    // Magenta remains unless useLightMap is 1, which makes a surface without a lightmap easy to
    // tell from a dark one. Neither that uniform nor lightMap is set in this function.
    fragment->setSource("#version 120\nuniform int useLightMap;\nuniform sampler2D lightMap;\nvarying vec2 lightUv;\n"
                        "void main() {\n gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0);\n"
                        " if (useLightMap == 1) gl_FragColor = vec4(texture2D(lightMap, lightUv).rgb, 1.0);\n}\n");
    vertex->load();
    fragment->load();
    Ogre::MaterialPtr material = materials.create("Test/LightmapPreview", "Assets");
    for (Ogre::Technique* technique : material->getTechniques())
    {
        Ogre::Pass* pass = technique->getPass(0);
        pass->setLightingEnabled(false);
        pass->setVertexProgram("Test/LightmapPreviewVP");
        pass->setFragmentProgram("Test/LightmapPreviewFP");
        // The parameters belong to the assigned program, so this comes after setVertexProgram, and
        // the name must match the uniform in the source.
        pass->getVertexProgramParameters()->setNamedAutoConstant("worldViewProj",
                                                                 Ogre::GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX);
    }
    material->load();
    return material;
}

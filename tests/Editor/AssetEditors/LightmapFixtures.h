#pragma once

#include <OgreColourValue.h>
#include <OgreMesh.h>
#include <OgreVector.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Ogre
{
class Light;
class SceneNode;
}

// Small meshes with a second texture-coordinate set, built in memory for the baking tests.
struct FixtureVertex
{
    Ogre::Vector3 position;
    Ogre::Vector3 normal;
    Ogre::Vector2 uv; // the second set, the lightmap's
};

struct FixtureSubMesh
{
    std::vector<FixtureVertex> vertices;
    std::vector<uint32_t> indices;
    bool secondUvSet = true;
    bool normals = true;
    bool wideIndices = false;    // 32-bit indices
    bool sharedVertices = false; // the mesh's shared vertex data (only one sub-mesh may ask for it)
};

// The quad y = height over x0..x1 and z0..z1, facing up, with the lightmap's u running along x from u0 to u1 and v
// along z from v0 to v1.
FixtureSubMesh fixtureQuad(float x0, float x1, float z0, float z1, float height, float u0, float u1, float v0,
                           float v1);
// A closed box with outward faces; every face maps onto the whole lightmap.
FixtureSubMesh fixtureBox(const Ogre::Vector3& centre, float halfSize);
Ogre::MeshPtr makeFixtureMesh(const std::string& name, const std::vector<FixtureSubMesh>& subMeshes);

// An entity of the mesh on a new lightmap-static node under the root, pickable as the editor's scene entities are.
Ogre::SceneNode* placeFixture(const std::string& name, const Ogre::MeshPtr& mesh,
                              const Ogre::Vector3& position = Ogre::Vector3::ZERO);
// A light of mode Baked on a node of its own.
Ogre::Light* placeDirectionalLight(const std::string& name, const Ogre::Vector3& direction, float power,
                                   bool castShadows, const Ogre::ColourValue& colour = Ogre::ColourValue::White);

// The PNG's width, height, bit depth and colour type from its header; false when it is no PNG.
bool readPngHeader(const std::string& path, int& width, int& height, int& bitDepth, int& colourType);
// The PNG's pixels as 8-bit RGB, rows from the top; empty when it cannot be read.
std::vector<unsigned char> readPngRgb(const std::string& path, int& width, int& height);
std::string readFileBytes(const std::string& path);

// "Test/LightmapPreview": draws a sub-entity's baked lightmap as it is (magenta while it has none), so that a
// screenshot shows what the bake wrote.
Ogre::MaterialPtr lightmapPreviewMaterial();

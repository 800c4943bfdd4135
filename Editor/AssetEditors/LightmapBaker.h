#pragma once

#include "Editor/AssetEditors/LightmapShadowScene.h"

#include <OgreColourValue.h>
#include <OgreVector.h>

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Ogre
{
class Entity;
class SceneManager;
class SubEntity;
}

// A baked or mixed light as the baker sees it, read from OGRE on the main thread.
struct LightmapLight
{
    enum class Type
    {
        Directional,
        Point,
        Spot
    };
    std::string name;
    Type type = Type::Point;
    Ogre::Vector3 position = Ogre::Vector3::ZERO;       // world units
    Ogre::Vector3 direction = Ogre::Vector3::NEGATIVE_UNIT_Z; // normalised
    Ogre::ColourValue diffuse = Ogre::ColourValue::White;
    float powerScale = 1.0f;
    float range = 100.0f;       // attenuation range, world units
    float innerAngle = 0.5f;    // full cone angle, radians
    float outerAngle = 0.7f;    // full cone angle, radians
    bool castShadows = true;
};

// A light's share at one point: its weight and the shadow ray that decides whether it counts.
struct LightmapLightShare
{
    float weight = 0.0f; // 0 when the light does not reach the point
    Ogre::Vector3 rayOrigin = Ogre::Vector3::ZERO;
    Ogre::Vector3 rayDirection = Ogre::Vector3::ZERO;
    float rayLength = 0.0f; // world units
};

// What one bake reads of the scene, taken once on the main thread: the baked and mixed lights in name order and the
// lightmap-static triangles that cast their shadows.
struct LightmapBakeScene
{
    static std::shared_ptr<const LightmapBakeScene> capture(Ogre::SceneManager* sceneManager);

    std::vector<LightmapLight> lights;
    LightmapShadowScene shadows;
};

// One texel of the bake: colour 0 to 1 and a mark, 0 while unlit and 1 once lit.
struct LightmapTexel
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

// The texel buffer of one lightmap, N by N, element i * N + j for column i (along u) and row j (along v).
struct LightmapTexels
{
    explicit LightmapTexels(int size) : size(size), texels(size_t(size) * size) {}
    LightmapTexel& at(int i, int j) { return texels[size_t(i) * size + j]; }
    const LightmapTexel& at(int i, int j) const { return texels[size_t(i) * size + j]; }

    int size;
    std::vector<LightmapTexel> texels;
};

// The steps of a bake that read no OGRE object, so that tests can give them known numbers.
namespace LightmapBaking
{
// The 120 offsets (a along i, b along j) within 5 texels, by ascending a * a + b * b.
const std::vector<std::pair<int, int>>& dilationOffsets();
// The light's weight at point `position` with normal `normal` (normalised) and the shadow ray to test.
LightmapLightShare lightShare(const LightmapLight& light, const Ogre::Vector3& position, const Ogre::Vector3& normal);
// The light at a point: 0.2 plus every light whose shadow ray is free, each channel clamped to 0.2 .. 1; alpha 0.
Ogre::ColourValue lightTexel(const LightmapBakeScene& scene, const Ogre::Vector3& position,
                             const Ogre::Vector3& normal);
// One pass in i then j order: an unlit texel copies the first lit texel among the offsets.
void fillGaps(LightmapTexels& texels);
// Gaussian blur of radius `radius` (texels, used as at most 3; nothing at 0, below 0 or NaN), results rounded to
// whole 8-bit steps; alpha becomes 1.
void blur(LightmapTexels& texels, float radius);
// The file's bytes for a texel channel, as OGRE packs a float into 8 bits.
unsigned char toByte(float value);
}

class LightmapBaker;

// One worker's share of the triangles: positions `first` up to `end` of the index list.
struct LightmapBakeJob
{
    int first = 0;
    int end = 0;
    LightmapBaker* baker = nullptr;
};

// Bakes the lightmap of one sub-entity in its constructor: reads the sub-mesh, rasterises its triangles over the
// second texture-coordinate set on one worker per processor plus one, lights each covered texel, fills the gaps,
// blurs and writes "<folder>" + LightmapFiles::fileName, which becomes the sub-entity's lightmap texture.
// A texel that several triangles cover is lit by the first of them in index order, so a bake always gives the same
// bytes.
class LightmapBaker
{
public:
    // `scene` is what the bake shades with; null takes a fresh one from the entity's scene. The file is written
    // into `outputFolder`; the texture is named after `shownFolder` (where the file will be once the whole bake
    // has finished) when one is given.
    LightmapBaker(Ogre::SubEntity* subEntity, int subEntityIndex, const std::string& nodeName,
                  const std::string& outputFolder, int size,
                  std::shared_ptr<const LightmapBakeScene> scene = nullptr, const std::string& shownFolder = "");
    ~LightmapBaker();
    LightmapBaker(const LightmapBaker&) = delete;
    LightmapBaker& operator=(const LightmapBaker&) = delete;

    // Reads the sub-mesh and fills the texel buffer; false (with a console line) when it cannot be baked.
    bool bake();
    // A stale texture of the baker's texture name goes; the buffer starts with every texel (0, 0, 0, 0).
    void allocate();
    void threadProc(LightmapBakeJob* job);
    // Claims the texels whose centres lie in the triangle (corners in index order) unless an earlier triangle has.
    void rasterizeTriangle(int triangle);
    Ogre::ColourValue lightTexel(const Ogre::Vector3& position, const Ogre::Vector3& normal) const;
    void blur(float radius);
    // Writes the file and binds the texture; false (with a console line) when the file cannot be written.
    bool save();

    std::string outputFolder;
    std::string shownFolder;
    std::string nodeName;
    int subEntityIndex = 0;
    Ogre::SubEntity* subEntity = nullptr;
    std::unique_ptr<LightmapTexels> texels;
    std::string textureName; // "LightMap" and a number
    int size = 0;            // texels along one edge
    bool saved = false;      // the file was written
    std::string filePath;    // the file's full path once saved

private:
    std::shared_ptr<const LightmapBakeScene> scene;
    // The sub-mesh in world space, read once and shared read-only by the workers.
    std::vector<uint32_t> indices;
    std::vector<Ogre::Vector3> positions;
    std::vector<Ogre::Vector3> normals;
    std::vector<Ogre::Vector2> uvs;
    // Per texel the first triangle (in index order) whose centre test passed; claimed before any texel is lit.
    std::unique_ptr<std::atomic<uint32_t>[]> owners;
};

// The lightmaps of every sub-entity of the entity in index order; the caller deletes the bakers.
std::vector<LightmapBaker*> bakeEntityLightmaps(Ogre::Entity* entity, const std::string& outputFolder, int size,
                                                std::shared_ptr<const LightmapBakeScene> scene = nullptr,
                                                const std::string& shownFolder = "");

// Workers of one sub-entity's bake: one per logical processor plus one.
int lightmapWorkerCount();
// The range of index positions of worker k among `workers` for `indexCount` positions.
std::pair<int, int> lightmapWorkerRange(int indexCount, int workers, int k);

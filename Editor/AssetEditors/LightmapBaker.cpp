/*
 * Bakes one lightmap per sub-entity: direct light from the scene's lights that are not realtime,
 * with shadows, over a fixed ambient floor. bakeEntityLightmaps() creates the bakers, and each
 * constructor does the whole job. bake() copies the mesh into world space, lets worker threads
 * claim texels for triangles, lights the claimed texels against a shared LightmapBakeScene and
 * fills the gaps; save() blurs, writes the PNG file and gives the texture to the sub-entity. All
 * claims must be finished before lighting starts. Meshes, textures and scene nodes are touched
 * only on the calling thread; workers see plain copies.
 */
#include "Editor/AssetEditors/LightmapBaker.h"

#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/OgreExtensions/EngineLight.h"
#include "Engine/OgreExtensions/SubEntityData.h"
#include "Engine/Scene/LightmapFiles.h"
#include "Engine/Services/Engine.h"

#include <OgreBitwise.h>
#include <OgreEntity.h>
#include <OgreHardwareBufferManager.h>
#include <OgreImage.h>
#include <OgreLogManager.h>
#include <OgreMesh.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubEntity.h>
#include <OgreSubMesh.h>
#include <OgreTextureManager.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>
#include <thread>

namespace
{
constexpr float AMBIENT = 0.2f;      // light of a texel that no light reaches
constexpr float LIGHT_SCALE = 0.8f;  // every light's share is scaled by it
constexpr int DILATION_REACH = 5;    // texels the gap filling looks around
constexpr float MAX_BLUR_RADIUS = 3; // texels
// Larger than every triangle number, so in the contest of rasterizeTriangle(), where the lowest
// number wins, an unclaimed texel loses to the first triangle that covers it.
constexpr uint32_t UNCLAIMED = std::numeric_limits<uint32_t>::max();
constexpr int MAX_SIZE = 4096; // texels along one edge: 256 MB of texels while baking

// Gives each baker a texture name of its own. It is a plain int, so bakers must be constructed on
// one thread at a time, as bakeEntityLightmaps() does.
int lightmapTextureCounter = 0;

void report(const std::string& text, ConsoleWindow::LogMessageType type)
{
    Ogre::LogManager::getSingleton().logMessage("LightmapBaker: " + text);
    if (consoleWindow)
        consoleWindow->log(text, type);
}

// Barycentric weights of texture point (x, y) in the triangle's texture corners; false when one is negative.
// A triangle whose corners span no area in texture space gives the whole weight to its third corner.
bool texelWeights(const Ogre::Vector2& a, const Ogre::Vector2& b, const Ogre::Vector2& c, float x, float y,
                  float& wa, float& wb, float& wc)
{
    // Twice the signed area of the triangle in texture space. Dividing by the signed value makes
    // the weights come out the same for both windings. For a = (0, 0), b = (1, 0), c = (0, 1) it
    // is 1, and the point (0.25, 0.5) gets the weights 0.25, 0.25 and 0.5.
    const float det = a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y);
    if (std::fabs(det) >= 1e-6f)
    {
        wa = (x * (b.y - c.y) + y * (c.x - b.x) + b.x * c.y - c.x * b.y) / det;
        wb = (x * (c.y - a.y) + y * (a.x - c.x) + c.x * a.y - a.x * c.y) / det;
    }
    else
    {
        // With these weights the test below passes for any point, so such a triangle covers every
        // texel of its bounding box.
        wa = wb = 0.0f;
    }
    wc = 1.0f - wa - wb;
    // A weight of zero counts as inside, so a texel centre on an edge shared by two triangles
    // belongs to both; rasterizeTriangle() settles which one keeps it.
    return wa >= 0.0f && wb >= 0.0f && wc >= 0.0f;
}

int texelIndex(float coordinate, int size)
{
    // Truncation toward zero, then into the buffer; a NaN coordinate lands on 0.
    const float scaled = std::trunc(coordinate * static_cast<float>(size));
    if (!(scaled > 0.0f))
        return 0;
    // Compared as floats before the cast, since casting a float beyond the range of int is
    // undefined. With size 64, coordinate 0.5 gives 32, and 1.0 gives 64, which is held at 63.
    return scaled >= static_cast<float>(size - 1) ? size - 1 : static_cast<int>(scaled);
}

// Runs `work(k)` for k from 0 to count - 1, each on a thread of its own, and waits for all of them. A thread the
// system refuses runs its share on the calling thread instead.
template <typename Work>
void runWorkers(int count, Work work)
{
    std::vector<std::thread> threads;
    // Reserved up front, so the list does not have to grow while threads are already running.
    threads.reserve(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k)
    {
        try
        {
            // Each thread gets its own copy of `work`. The lambdas passed in capture by reference,
            // so the copies still share the caller's data, which outlives them because of the
            // joins below.
            threads.emplace_back(work, k);
        }
        catch (const std::system_error&)
        {
            // This share runs to its end before the next thread is started, so no share may wait
            // for another one.
            work(k);
        }
    }
    // Needed on two counts: destroying a thread that was not joined ends the program, and callers
    // rely on all shares being finished on return.
    for (std::thread& thread : threads)
        thread.join();
}

// One vertex element as floats, `count` of them per vertex, from the start of the vertex data.
std::vector<float> readElement(const Ogre::VertexData* data, const Ogre::VertexElement* element, size_t count)
{
    // Copies the whole buffer, then picks the element out of each vertex. The element must consist
    // of at least `count` floats; bake() has checked the types before calling.
    Ogre::HardwareVertexBufferSharedPtr buffer = data->vertexBufferBinding->getBuffer(element->getSource());
    std::vector<unsigned char> bytes(buffer->getSizeInBytes());
    buffer->readData(0, bytes.size(), bytes.data());
    const size_t stride = buffer->getVertexSize();
    std::vector<float> values(data->vertexCount * count);
    for (size_t k = 0; k < data->vertexCount; ++k)
    {
        // With a stride of 32, a vertex start of 10 and an element offset of 12, vertex k = 2 is
        // read at 12 * 32 + 12 = 396.
        const size_t offset = (data->vertexStart + k) * stride + element->getOffset();
        // Checked before every copy, so a buffer that is too short ends in an exception, which
        // bake() catches and reports, and not in a read past the end.
        if (offset + count * sizeof(float) > bytes.size())
            OGRE_EXCEPT(Ogre::Exception::ERR_INVALIDPARAMS, "vertex data shorter than its count", "readElement");
        std::memcpy(&values[k * count], bytes.data() + offset, count * sizeof(float));
    }
    return values;
}
}

std::shared_ptr<const LightmapBakeScene> LightmapBakeScene::capture(Ogre::SceneManager* sceneManager)
{
    auto scene = std::make_shared<LightmapBakeScene>();
    scene->shadows = LightmapShadowScene::capture(sceneManager);
    // OGRE keeps the lights by name, so they come in name order.
    for (const auto& entry : sceneManager->getMovableObjects("Light"))
    {
        auto* light = static_cast<Ogre::Light*>(entry.second);
        const EngineLight* engineLight = asEngineLight(light);
        // A light without a scene node has no place in the scene, and its node is used below.
        // Realtime lights are left out of the bake.
        if (!engineLight || engineLight->lightMode == EngineLight::Realtime || !light->getParentSceneNode())
            continue;
        LightmapLight baked;
        baked.name = light->getName();
        switch (light->getType())
        {
        case Ogre::Light::LT_DIRECTIONAL: baked.type = LightmapLight::Type::Directional; break;
        case Ogre::Light::LT_SPOTLIGHT: baked.type = LightmapLight::Type::Spot; break;
        // Every type other than directional and spot is baked as a point light.
        default: baked.type = LightmapLight::Type::Point; break;
        }
        Ogre::SceneNode* node = light->getParentSceneNode();
        baked.position = node->_getDerivedPosition();
        baked.direction = light->getDerivedDirection().normalisedCopy(); // as the renderer lights it
        baked.diffuse = light->getDiffuseColour();
        baked.powerScale = light->getPowerScale();
        baked.range = light->getAttenuationRange();
        // These are the angles across the whole cone; lightShare() halves them before comparing.
        baked.innerAngle = light->getSpotlightInnerAngle().valueRadians();
        baked.outerAngle = light->getSpotlightOuterAngle().valueRadians();
        baked.castShadows = light->getCastShadows();
        scene->lights.push_back(baked);
    }
    return scene;
}

const std::vector<std::pair<int, int>>& LightmapBaking::dilationOffsets()
{
    // Built once, on the first call, and shared afterwards; C++ makes that first initialisation
    // work from several threads too. The list has 11 * 11 - 1 = 120 entries, nearest first,
    // beginning with (-1, 0), (0, -1), (0, 1), (1, 0).
    static const std::vector<std::pair<int, int>> offsets = [] {
        std::vector<std::pair<int, int>> list;
        for (int a = -DILATION_REACH; a <= DILATION_REACH; ++a)
            for (int b = -DILATION_REACH; b <= DILATION_REACH; ++b)
                if (a != 0 || b != 0)
                    list.emplace_back(a, b);
        // Stable, so that offsets of equal length keep a fixed order and every bake fills alike.
        std::stable_sort(list.begin(), list.end(), [](const std::pair<int, int>& x, const std::pair<int, int>& y) {
            return x.first * x.first + x.second * x.second < y.first * y.first + y.second * y.second;
        });
        return list;
    }();
    return offsets;
}

LightmapLightShare LightmapBaking::lightShare(const LightmapLight& light, const Ogre::Vector3& position,
                                              const Ogre::Vector3& normal)
{
    LightmapLightShare share;
    if (light.type == LightmapLight::Type::Directional)
    {
        const Ogre::Vector3 d = light.direction.normalisedCopy();
        // Light falling along (0, -1, 0) on a normal of (0, 1, 0) with power 1 gives 1, so a
        // weight of 0.8. The negated test also turns away NaN. Unlike the point and spot case
        // below, the value is not capped at 1.
        const float facing = light.powerScale * -d.dotProduct(normal);
        if (!(facing > 0.0f))
            return share;
        share.weight = facing * LIGHT_SCALE;
        // A directional light has no position, so the shadow ray starts 1000 units back against
        // the light. It ends 0.001 short of the texel, so that the surface being lit does not
        // shadow itself. An occluder farther away than 1000 units casts no shadow here.
        share.rayOrigin = position - 1000.0f * d;
        share.rayDirection = d;
        share.rayLength = 999.999f;
        return share;
    }
    const Ogre::Vector3 toLight = light.position - position;
    const float distance = toLight.length();
    // Both values are divisors below. A texel exactly at the light, or a light without range, gets
    // nothing.
    if (!(distance > 0.0f) || !(light.range > 0.0f))
        return share;
    const Ogre::Vector3 l = toLight / distance;
    // Falls off in a straight line and reaches zero at 1.2 times the range. With range 10, a
    // distance of 6 gives 1 - 6 / 12 = 0.5, and from 12 on there is no light.
    const float attenuation = Ogre::Math::Clamp(1.0f - distance / (1.2f * light.range), 0.0f, 1.0f);
    float cone = 1.0f;
    if (light.type == LightmapLight::Type::Spot)
    {
        // Cosine of the angle between the spot's axis and the line to the texel: 1 on the axis,
        // and 0 for everything sideways or behind.
        const float c = Ogre::Math::Clamp(-light.direction.normalisedCopy().dotProduct(l), 0.0f, 1.0f);
        const float cosInner = std::cos(light.innerAngle * 0.5f);
        const float cosOuter = std::cos(light.outerAngle * 0.5f);
        // Equal cones have no soft edge: inside lit, outside not (the division would be by zero).
        const float f = (cosOuter != cosInner) ? Ogre::Math::Clamp((c - cosInner) / (cosOuter - cosInner), 0.0f, 1.0f)
                                               : (c >= cosInner ? 0.0f : 1.0f);
        // f runs from 0 at the inner cone to 1 at the outer one. Inner and outer angles of 40 and
        // 60 degrees give half-angle cosines of about 0.940 and 0.866; a texel at 0.903 has f =
        // 0.5 and gets half the light.
        cone = 1.0f - f;
    }
    const float reach = l.dotProduct(normal) * light.powerScale * attenuation * cone;
    if (!(reach > 0.0f))
        return share;
    // Capped before scaling, so one point or spot light adds at most 0.8 times its colour; with
    // the ambient 0.2 a single white light can just reach 1.
    share.weight = std::min(reach, 1.0f) * LIGHT_SCALE;
    // The ray runs from the light to the texel and stops 0.001 before it, again to keep the
    // surface from shadowing itself.
    share.rayOrigin = light.position;
    share.rayDirection = -l;
    share.rayLength = distance - 0.001f;
    return share;
}

Ogre::ColourValue LightmapBaking::lightTexel(const LightmapBakeScene& scene, const Ogre::Vector3& position,
                                             const Ogre::Vector3& normal)
{
    float r = 0.0f, g = 0.0f, b = 0.0f;
    for (const LightmapLight& light : scene.lights)
    {
        const LightmapLightShare share = lightShare(light, position, normal);
        // Tested before the shadow ray, so that no ray is cast for a light that would add nothing.
        if (!(share.weight > 0.0f))
            continue;
        // A shadowed light gives nothing here; it takes nothing from the others.
        if (light.castShadows && scene.shadows.occluded(share.rayOrigin, share.rayDirection, share.rayLength))
            continue;
        r += share.weight * light.diffuse.r;
        g += share.weight * light.diffuse.g;
        b += share.weight * light.diffuse.b;
    }
    // One white light of weight 0.5 gives 0.7; two of them give 1.2, held at 1. The alpha of 0 has
    // no meaning for the caller: bake() writes an alpha of its own.
    return Ogre::ColourValue(Ogre::Math::Clamp(r + AMBIENT, AMBIENT, 1.0f),
                             Ogre::Math::Clamp(g + AMBIENT, AMBIENT, 1.0f),
                             Ogre::Math::Clamp(b + AMBIENT, AMBIENT, 1.0f), 0.0f);
}

// Alpha serves as the mark here: 0 is a texel that no triangle covers, 1 one that holds a colour.
// Runs after lighting and before the blur, so that the blur mixes neighbouring colours and not
// empty texels into the edges of the lit areas.
void LightmapBaking::fillGaps(LightmapTexels& texels)
{
    const int n = texels.size;
    const std::vector<std::pair<int, int>>& offsets = dilationOffsets();
    for (int i = 0; i < n; ++i)
    {
        for (int j = 0; j < n; ++j)
        {
            LightmapTexel& texel = texels.at(i, j);
            if (texel.a != 0.0f)
                continue;
            // The offsets come nearest first, so the first hit is the closest filled texel. If (3,
            // 7) is empty and, of its direct neighbours, only (3, 6) is filled, then (2, 7) is
            // tried first and (3, 6) supplies the colour. A texel with nothing filled in reach
            // keeps alpha 0.
            for (const std::pair<int, int>& offset : offsets)
            {
                const int p = i + offset.first;
                const int q = j + offset.second;
                if (p < 0 || q < 0 || p >= n || q >= n || texels.at(p, q).a != 1.0f)
                    continue;
                texel = texels.at(p, q);
                // From now on this texel counts as filled and can supply those visited later in
                // the same pass, so the result depends on the scan order; splitting these loops
                // among threads would change it.
                texel.a = 1.0f;
                break;
            }
        }
    }
}

// A Gaussian blur over a square window. Changes the texels in place, reading from a copy taken
// beforehand.
void LightmapBaking::blur(LightmapTexels& texels, float radius)
{
    if (!(radius > 0.0f))
        return;
    const float r = std::min(radius, MAX_BLUR_RADIUS);
    const int n = texels.size;
    // The window grows with the radius: radius 1 gives ceil(2.57) = 3 and a width of 7, the
    // largest radius of 3 gives ceil(7.71) = 8 and a width of 17.
    const int reach = static_cast<int>(std::ceil(2.57f * r));
    const int width = 2 * reach + 1;
    std::vector<double> weights(static_cast<size_t>(width) * width);
    for (int dp = -reach; dp <= reach; ++dp)
        for (int dq = -reach; dq <= reach; ++dq)
            weights[(dp + reach) * width + dq + reach] =
                std::exp(-double(dq * dq + dp * dp) / (2.0 * r * r)) / (2.0 * M_PI * r * r);
    // Scaled to 0 to 255, so that the result can be rounded to whole colour steps below.
    std::vector<float> copy(texels.texels.size() * 3);
    for (size_t k = 0; k < texels.texels.size(); ++k)
    {
        copy[k * 3] = texels.texels[k].r * 255.0f;
        copy[k * 3 + 1] = texels.texels[k].g * 255.0f;
        copy[k * 3 + 2] = texels.texels[k].b * 255.0f;
    }
    // The result reads only the copy, so the columns may go to several threads without changing a byte.
    const int workers = std::max(1, std::min(lightmapWorkerCount(), n));
    runWorkers(workers, [&](int worker) {
        // Each worker takes every `workers`-th column beginning with its own number, so no two of
        // them write the same texel.
        for (int i = worker; i < n; i += workers)
        {
            for (int j = 0; j < n; ++j)
            {
                double sum[3] = {0.0, 0.0, 0.0};
                double total = 0.0;
                for (int p = i - reach; p <= i + reach; ++p)
                {
                    // Samples past the border repeat the nearest edge texel, so the window always
                    // has its full number of samples.
                    const int sp = std::min(std::max(p, 0), n - 1);
                    for (int q = j - reach; q <= j + reach; ++q)
                    {
                        const int sq = std::min(std::max(q, 0), n - 1);
                        const double weight = weights[(p - i + reach) * width + q - j + reach];
                        const float* sample = &copy[(size_t(sp) * n + sq) * 3];
                        sum[0] += weight * sample[0];
                        sum[1] += weight * sample[1];
                        sum[2] += weight * sample[2];
                        total += weight;
                    }
                }
                LightmapTexel& texel = texels.at(i, j);
                // Dividing by the total makes up for the window cutting off the tails of the
                // curve, so an even colour stays as it is. An average of 127.6 becomes 128 and is
                // stored as 128 / 255.
                texel.r = static_cast<float>(std::round(sum[0] / total) / 255.0);
                texel.g = static_cast<float>(std::round(sum[1] / total) / 255.0);
                texel.b = static_cast<float>(std::round(sum[2] / total) / 255.0);
                texel.a = 1.0f;
            }
        }
    });
}

unsigned char LightmapBaking::toByte(float value)
{
    // Values outside 0 to 1 are held at the ends of the byte range. The ambient floor of 0.2
    // becomes 51, so that is the darkest value a lit texel can have.
    return static_cast<unsigned char>(Ogre::Bitwise::floatToFixed(value, 8));
}

int lightmapWorkerCount()
{
    // hardware_concurrency() may return 0 when the number is unknown; it then counts as 1. The
    // result is therefore at least 2, and 9 on a machine that reports 8.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())) + 1;
}

std::pair<int, int> lightmapWorkerRange(int indexCount, int workers, int k)
{
    // Rounded down to whole triangles, so that no triangle is split between workers; the last
    // worker takes the remainder. With 99 indices and 5 workers a share is 18, and the last range
    // is 72 to 99. With 6 indices the share is 0 and the last worker takes them all.
    const int share = (indexCount / workers) / 3 * 3;
    if (k == workers - 1)
        return {k * share, indexCount};
    return {k * share, (k + 1) * share};
}

LightmapBaker::LightmapBaker(Ogre::SubEntity* subEntity, int subEntityIndex, const std::string& nodeName,
                             const std::string& outputFolder, int size,
                             std::shared_ptr<const LightmapBakeScene> scene, const std::string& shownFolder)
    : outputFolder(outputFolder), shownFolder(shownFolder), nodeName(nodeName), subEntityIndex(subEntityIndex),
      subEntity(subEntity),
      textureName("LightMap" + std::to_string(lightmapTextureCounter++)), size(size), scene(std::move(scene))
{
    LightmapBaking::dilationOffsets();
    // `this->` matters: the parameter of the same name has been moved from and is empty by now.
    if (!this->scene)
        this->scene = LightmapBakeScene::capture(subEntity->getParent()->_getManager());
    // save() needs the texel buffer that bake() allocates, so it may only run after a bake that
    // succeeded.
    if (bake())
        save();
}

LightmapBaker::~LightmapBaker() = default;

bool LightmapBaker::bake()
{
    const std::string what = "The object \"" + nodeName + "\" (sub-entity " + std::to_string(subEntityIndex) + ")";
    // A power of two has a single bit set, so 64 & 63 is 0, while 96 & 95 is 64 and is refused.
    // The lower bound also keeps zero and negative sizes away from the allocation.
    if (size < 1 || size > MAX_SIZE || (size & (size - 1)) != 0)
    {
        report(what + " is not baked: its lightmap size " + std::to_string(size) +
                   " is not a power of two from 1 to " + std::to_string(MAX_SIZE),
               ConsoleWindow::Error);
        return false;
    }
    const Ogre::SubMesh* subMesh = subEntity->getSubMesh();
    const Ogre::Mesh* mesh = subMesh->parent;
    // A sub-mesh either uses the mesh's shared vertices or has its own; its indices refer to
    // whichever of the two is chosen here.
    const Ogre::VertexData* data = subMesh->useSharedVertices ? mesh->sharedVertexData : subMesh->vertexData;
    const Ogre::IndexData* indexData = subMesh->indexData;
    if (!data || !indexData)
    {
        report(what + " has no vertices to bake", ConsoleWindow::Warning);
        return false;
    }
    const Ogre::VertexDeclaration* declaration = data->vertexDeclaration;
    const Ogre::VertexElement* positionElement = declaration->findElementBySemantic(Ogre::VES_POSITION, 0);
    const Ogre::VertexElement* normalElement = declaration->findElementBySemantic(Ogre::VES_NORMAL, 0);
    const Ogre::VertexElement* uvElement = declaration->findElementBySemantic(Ogre::VES_TEXTURE_COORDINATES, 1);
    if (!uvElement || uvElement->getType() != Ogre::VET_FLOAT2)
    {
        report(what + " has no second texture-coordinate set, so it gets no lightmap", ConsoleWindow::Warning);
        return false;
    }
    if (!positionElement || positionElement->getType() != Ogre::VET_FLOAT3)
    {
        report(what + " has no positions of three floats, so it gets no lightmap", ConsoleWindow::Warning);
        return false;
    }
    // Normals in another format are treated like missing ones, and the face normals made further
    // down replace them.
    if (normalElement && normalElement->getType() != Ogre::VET_FLOAT3)
        normalElement = nullptr;

    const size_t vertexCount = data->vertexCount;
    // Indices left over after the last whole triangle are dropped: 100 indices give 33 triangles.
    const size_t triangleCount = indexData->indexCount / 3;
    try
    {
        const std::vector<float> rawPositions = readElement(data, positionElement, 3);
        const std::vector<float> rawNormals =
            normalElement ? readElement(data, normalElement, 3) : std::vector<float>();
        const std::vector<float> rawUvs = readElement(data, uvElement, 2);

        const Ogre::HardwareIndexBufferSharedPtr& buffer = indexData->indexBuffer;
        indices.assign(triangleCount * 3, 0);
        if (triangleCount > 0)
        {
            if (!buffer)
                OGRE_EXCEPT(Ogre::Exception::ERR_INVALIDPARAMS, "no index buffer", "LightmapBaker::bake");
            const bool wide = buffer->getType() == Ogre::HardwareIndexBuffer::IT_32BIT;
            const size_t indexSize = wide ? 4 : 2;
            const size_t start = indexData->indexStart * indexSize;
            // Checked against the buffer's real size before reading. An empty sub-mesh never gets
            // here and needs no index buffer.
            if (start + indices.size() * indexSize > buffer->getSizeInBytes())
                OGRE_EXCEPT(Ogre::Exception::ERR_INVALIDPARAMS, "index buffer shorter than its count",
                            "LightmapBaker::bake");
            std::vector<unsigned char> bytes(indices.size() * indexSize);
            buffer->readData(start, bytes.size(), bytes.data());
            for (size_t k = 0; k < indices.size(); ++k)
            {
                if (wide)
                    std::memcpy(&indices[k], &bytes[k * 4], 4);
                else
                {
                    uint16_t narrow;
                    std::memcpy(&narrow, &bytes[k * 2], 2);
                    indices[k] = narrow;
                }
                // The workers index the vertex arrays without checks of their own, so this test is
                // what keeps them inside.
                if (indices[k] >= vertexCount)
                    OGRE_EXCEPT(Ogre::Exception::ERR_INVALIDPARAMS,
                                "index " + std::to_string(indices[k]) + " past the " + std::to_string(vertexCount) +
                                    " vertices",
                                "LightmapBaker::bake");
            }
        }

        Ogre::SceneNode* node = subEntity->getParent()->getParentSceneNode();
        const Ogre::Affine3 transform = node ? node->_getFullTransform() : Ogre::Affine3::IDENTITY;
        const Ogre::Quaternion orientation = node ? node->_getDerivedOrientation() : Ogre::Quaternion::IDENTITY;
        positions.resize(vertexCount);
        normals.resize(vertexCount);
        uvs.resize(vertexCount);
        for (size_t k = 0; k < vertexCount; ++k)
        {
            // Positions go into world space, where the lights and the shadow scene are. Normals
            // get the node's rotation only, so its position and scale do not enter into them.
            positions[k] = transform * Ogre::Vector3(&rawPositions[k * 3]);
            if (normalElement)
                normals[k] = orientation * Ogre::Vector3(&rawNormals[k * 3]);
            uvs[k] = Ogre::Vector2(rawUvs[k * 2], rawUvs[k * 2 + 1]);
        }
    }
    catch (const Ogre::Exception& error)
    {
        report(what + " cannot be read for baking: " + error.getDescription(), ConsoleWindow::Error);
        return false;
    }
    if (!normalElement)
    {
        // Without normals every corner takes its face's, so the corners are made one per triangle.
        std::vector<Ogre::Vector3> cornerPositions(indices.size()), cornerNormals(indices.size());
        std::vector<Ogre::Vector2> cornerUvs(indices.size());
        for (size_t k = 0; k < indices.size(); k += 3)
        {
            // A vertex shared by several triangles would need several normals at once, so each
            // triangle gets three corners of its own and the shared vertices are no longer used.
            const Ogre::Vector3& a = positions[indices[k]];
            const Ogre::Vector3& b = positions[indices[k + 1]];
            const Ogre::Vector3& c = positions[indices[k + 2]];
            const Ogre::Vector3 face = (b - a).crossProduct(c - a).normalisedCopy();
            for (size_t corner = 0; corner < 3; ++corner)
            {
                cornerPositions[k + corner] = positions[indices[k + corner]];
                cornerUvs[k + corner] = uvs[indices[k + corner]];
                cornerNormals[k + corner] = face;
                // Must come last in the loop, because the two copies above still read the old
                // index.
                indices[k + corner] = static_cast<uint32_t>(k + corner);
            }
        }
        positions.swap(cornerPositions);
        normals.swap(cornerNormals);
        uvs.swap(cornerUvs);
        report(what + " has no normals; each triangle is lit by its face normal", ConsoleWindow::Warning);
    }

    allocate();
    const int texelCount = size * size;
    owners.reset(new std::atomic<uint32_t>[static_cast<size_t>(texelCount)]);
    // Every texel has to start as unclaimed before the first worker runs; the lighting pass skips
    // those that still are.
    for (int k = 0; k < texelCount; ++k)
        owners[k].store(UNCLAIMED, std::memory_order_relaxed);

    // Every worker claims the texels of its triangles, then every worker lights its share of the claimed texels.
    const int workers = lightmapWorkerCount();
    const int indexCount = static_cast<int>(indices.size());
    std::vector<LightmapBakeJob> jobs(static_cast<size_t>(workers));
    for (int k = 0; k < workers; ++k)
    {
        const std::pair<int, int> range = lightmapWorkerRange(indexCount, workers, k);
        jobs[k] = LightmapBakeJob{range.first, range.second, this};
    }
    // Returns only when all claims are made. The joins inside it also make the claims visible to
    // the next set of threads, which is why relaxed atomic access is enough.
    runWorkers(workers, [&](int k) { threadProc(&jobs[k]); });
    runWorkers(workers, [&](int k) {
        const float n = static_cast<float>(size);
        // Columns are dealt out in turn, so each texel is written by one worker and `texels` needs
        // no locking.
        for (int i = k; i < size; i += workers)
        {
            for (int j = 0; j < size; ++j)
            {
                const uint32_t triangle = owners[static_cast<size_t>(i) * size + j].load(std::memory_order_relaxed);
                if (triangle == UNCLAIMED)
                    continue;
                const uint32_t* corner = &indices[size_t(triangle) * 3];
                float wa, wb, wc;
                // Worked out again from the same texel centre as in rasterizeTriangle(), so only
                // the triangle number has to be stored per texel. With size 64 the centre of texel
                // 0 lies at 0.5 / 64.
                texelWeights(uvs[corner[0]], uvs[corner[1]], uvs[corner[2]], (i + 0.5f) / n, (j + 0.5f) / n, wa, wb,
                             wc);
                const Ogre::Vector3 position =
                    wa * positions[corner[0]] + wb * positions[corner[1]] + wc * positions[corner[2]];
                Ogre::Vector3 normal = wa * normals[corner[0]] + wb * normals[corner[1]] + wc * normals[corner[2]];
                // Interpolation shortens a normal between corners that point different ways. One
                // of length zero stays as it is; it faces no light, so the texel keeps the ambient
                // value.
                if (normal.length() > 0.0f)
                    normal.normalise();
                const Ogre::ColourValue colour = lightTexel(position, normal);
                texels->at(i, j) = LightmapTexel{colour.r, colour.g, colour.b, 1.0f};
            }
        }
    });
    owners.reset();
    LightmapBaking::fillGaps(*texels);
    return true;
}

void LightmapBaker::allocate()
{
    Ogre::TextureManager& textures = Ogre::TextureManager::getSingleton();
    // Drops a texture still registered under this baker's name before the bake begins.
    if (textures.resourceExists(textureName, "Assets"))
        textures.remove(textureName, "Assets");
    texels.reset(new LightmapTexels(size));
}

void LightmapBaker::threadProc(LightmapBakeJob* job)
{
    // The range starts and ends on whole triangles, so k / 3 is the triangle's number in the whole
    // mesh and not within the job, which the contest for texels depends on.
    for (int k = job->first; k + 2 < job->end; k += 3)
        rasterizeTriangle(k / 3);
}

void LightmapBaker::rasterizeTriangle(int triangle)
{
    const uint32_t* corner = &indices[size_t(triangle) * 3];
    const Ogre::Vector2& a = uvs[corner[0]];
    const Ogre::Vector2& b = uvs[corner[1]];
    const Ogre::Vector2& c = uvs[corner[2]];
    // Only the texels in the triangle's bounding box are tried. The box is held inside the image,
    // so texture coordinates outside 0 to 1 cannot lead past the buffer.
    const int iFirst = texelIndex(std::min({a.x, b.x, c.x}), size);
    const int iLast = texelIndex(std::max({a.x, b.x, c.x}), size);
    const int jFirst = texelIndex(std::min({a.y, b.y, c.y}), size);
    const int jLast = texelIndex(std::max({a.y, b.y, c.y}), size);
    const float n = static_cast<float>(size);
    for (int i = iFirst; i <= iLast; ++i)
    {
        for (int j = jFirst; j <= jLast; ++j)
        {
            float wa, wb, wc;
            // A texel is covered only when its centre lies in the triangle. A very thin triangle
            // may therefore cover none.
            if (!texelWeights(a, b, c, (i + 0.5f) / n, (j + 0.5f) / n, wa, wb, wc))
                continue;
            // The first triangle in index order wins, whichever worker gets there first.
            std::atomic<uint32_t>& owner = owners[static_cast<size_t>(i) * size + j];
            uint32_t current = owner.load(std::memory_order_relaxed);
            // An atomic minimum. If triangle 7 holds the texel, triangle 3 replaces it; if 3 came
            // first, 7 gives up at once. A failed exchange loads the present owner into `current`,
            // so the comparison is made anew. This keeps the result the same for any number of
            // workers.
            while (static_cast<uint32_t>(triangle) < current &&
                   !owner.compare_exchange_weak(current, static_cast<uint32_t>(triangle), std::memory_order_relaxed))
            {
            }
        }
    }
}

Ogre::ColourValue LightmapBaker::lightTexel(const Ogre::Vector3& position, const Ogre::Vector3& normal) const
{
    return LightmapBaking::lightTexel(*scene, position, normal);
}

void LightmapBaker::blur(float radius)
{
    LightmapBaking::blur(*texels, radius);
}

bool LightmapBaker::save()
{
    const float radius = std::min(engine.lightmapBlurRadius, MAX_BLUR_RADIUS);
    if (radius > 0.0f)
        blur(radius);

    Ogre::Image image(Ogre::PF_BYTE_RGB, static_cast<uint32_t>(size), static_cast<uint32_t>(size));
    unsigned char* bytes = image.getData();
    for (int i = 0; i < size; ++i)
    {
        for (int j = 0; j < size; ++j)
        {
            // Image x follows u and y follows v, v = 0 in the first row.
            const LightmapTexel& texel = texels->at(i, j);
            // The buffer is stored row by row, so v chooses the row and u the place in it. With
            // size 64, texel (2, 1) starts at byte (1 * 64 + 2) * 3 = 198.
            unsigned char* pixel = bytes + (static_cast<size_t>(j) * size + i) * 3;
            pixel[0] = LightmapBaking::toByte(texel.r);
            pixel[1] = LightmapBaking::toByte(texel.g);
            pixel[2] = LightmapBaking::toByte(texel.b);
        }
    }
    // The image now holds the result, so the large float buffer is freed early. After this neither
    // blur() nor save() may run again on this baker.
    texels.reset();

    const std::string file = LightmapFiles::fileName(nodeName, subEntityIndex);
    const std::string written = outputFolder + file;
    // The texture is named after where the file ends up once the bake is finished.
    const std::string path = (shownFolder.empty() ? outputFolder : shownFolder) + file;
    // OGRE's PNG codec here adds an alpha channel; the lightmap files are plain RGB.
    if (!stbi_write_png(written.c_str(), size, size, 3, bytes, size * 3))
    {
        report("The lightmap \"" + written + "\" cannot be written", ConsoleWindow::Error);
        return false;
    }
    // Set as soon as the file is on disk; a texture that cannot be loaded below is reported but
    // does not undo the success.
    saved = true;
    filePath = path;

    try
    {
        Ogre::TextureManager& textures = Ogre::TextureManager::getSingleton();
        // A bake again over a texture that is still loaded replaces it, so the new image is shown.
        if (textures.resourceExists(path, "Assets"))
            textures.remove(path, "Assets");
        // Made from the image in memory and not read from `path`, since during a full bake the
        // file still lies in the staging folder and reaches that path only with the final rename.
        const Ogre::TexturePtr texture = textures.loadImage(path, "Assets", image, Ogre::TEX_TYPE_2D,
                                                            Ogre::MIP_DEFAULT, 1.0f, false, Ogre::PF_UNKNOWN, false);
        SubEntityData::setLightmapTexture(subEntity, texture);
    }
    catch (const Ogre::Exception& error)
    {
        report("The lightmap \"" + path + "\" was written but cannot be shown: " + error.getDescription(),
               ConsoleWindow::Error);
    }
    return true;
}

// Bakes one sub-entity after the other; the threads work inside each bake. The caller owns the
// returned bakers and has to delete them. A baker is returned for every sub-entity, also for one
// that could not be baked.
std::vector<LightmapBaker*> bakeEntityLightmaps(Ogre::Entity* entity, const std::string& outputFolder, int size,
                                                std::shared_ptr<const LightmapBakeScene> scene,
                                                const std::string& shownFolder)
{
    // A caller with many entities passes one snapshot for all of them; without it the scene is
    // captured here, once for the entity and not again for each sub-entity.
    if (!scene)
        scene = LightmapBakeScene::capture(entity->_getManager());
    const std::string nodeName = entity->getParentSceneNode() ? entity->getParentSceneNode()->getName() : "";
    std::vector<LightmapBaker*> bakers;
    for (size_t index = 0; index < entity->getNumSubEntities(); ++index)
        bakers.push_back(
            new LightmapBaker(entity->getSubEntity(index), static_cast<int>(index), nodeName, outputFolder, size, scene,
                              shownFolder));
    return bakers;
}

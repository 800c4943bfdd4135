#pragma once

#include <OgreAxisAlignedBox.h>
#include <OgreHardwareIndexBuffer.h>
#include <OgreMesh.h>
#include <OgreMovableObject.h>
#include <OgreRenderable.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The engine's static geometry: merges the sub-meshes of static entities into a few large buffers per region
// of 1000 units, one geometry bucket per region, level of detail, material and vertex format. Unlike OGRE's
// own, each geometry bucket renders with its own instance material and carries its own region lightmap, an
// atlas of the lightmaps of the objects merged into it, whose cells the lightmap coordinates (set 1) point to.
class StaticBatcher
{
public:
    class Region;
    class LodBucket;
    class MaterialBucket;

    // One sub-mesh of an added entity, in world space.
    struct QueuedSubMesh
    {
        Ogre::MeshPtr mesh; // keeps the source buffers alive until the build
        Ogre::SubMesh* subMesh = nullptr;
        std::string materialName;
        Ogre::Vector3 position;
        Ogre::Quaternion orientation;
        Ogre::Vector3 scale;
        Ogre::AxisAlignedBox worldBounds;
        Ogre::TexturePtr lightmapTexture;
    };

    // One level of detail of a queued sub-mesh, as placed into a geometry bucket.
    struct QueuedGeometry
    {
        const QueuedSubMesh* source = nullptr;
        Ogre::VertexData* vertexData = nullptr; // the mesh's, not owned
        Ogre::IndexData* indexData = nullptr;   // the mesh's, not owned
        Ogre::TexturePtr lightmapTexture;
        Ogre::Vector2 lightmapOffset = Ogre::Vector2::ZERO; // texels from the atlas's top-left corner
    };

    // Merged geometry of one vertex format and material; what the render queue draws.
    class GeometryBucket : public Ogre::Renderable
    {
    public:
        GeometryBucket(MaterialBucket* parent, const std::string& formatKey,
                       Ogre::HardwareIndexBuffer::IndexType indexType);
        ~GeometryBucket() override;

        // False when the bucket's index type cannot address the geometry's vertices as well.
        bool assign(QueuedGeometry* geometry);
        // Lays out the lightmap cells, then copies every queued geometry into the bucket's own buffers.
        void build();

        // The instance material once it exists, the original before (the first frame after a build).
        const Ogre::MaterialPtr& getMaterial() const override;
        Ogre::Technique* getTechnique() const override;
        void getRenderOperation(Ogre::RenderOperation& operation) override;
        void getWorldTransforms(Ogre::Matrix4* transform) const override;
        Ogre::Real getSquaredViewDepth(const Ogre::Camera* camera) const override;
        const Ogre::LightList& getLights() const override;
        bool getCastsShadows() const override;

        MaterialBucket* getParent() const { return parent; }
        const std::string& getFormatKey() const { return formatKey; }
        const std::vector<QueuedGeometry*>& getQueuedGeometries() const { return queuedGeometries; }
        Ogre::VertexData* getVertexData() const { return vertexData.get(); }
        Ogre::IndexData* getIndexData() const { return indexData.get(); }

        Ogre::MaterialPtr mInstanceMaterial;
        Ogre::MaterialPtr mOriginalMaterial;
        Ogre::TexturePtr mLightmapTexture;

    private:
        MaterialBucket* parent;
        std::string formatKey;
        Ogre::HardwareIndexBuffer::IndexType indexType;
        size_t vertexCount = 0;
        std::vector<QueuedGeometry*> queuedGeometries;
        std::vector<std::vector<uint32_t>> usedVertices; // per queued geometry, the source vertices it indexes
        std::unique_ptr<Ogre::VertexData> vertexData;
        std::unique_ptr<Ogre::IndexData> indexData;
        mutable Ogre::LightList lights;
    };

    // The geometry buckets of one material at one level of detail.
    class MaterialBucket
    {
    public:
        MaterialBucket(LodBucket* parent, const std::string& materialName);
        void assign(QueuedGeometry* geometry);
        // Finds the material in any group (OGRE's exception "Material '<name>' not found." when it cannot).
        void build();

        LodBucket* getParent() const { return parent; }
        const std::string& getMaterialName() const { return materialName; }
        const Ogre::MaterialPtr& getMaterial() const { return material; }
        const std::vector<std::unique_ptr<GeometryBucket>>& getGeometryBuckets() const { return geometryBuckets; }

    private:
        LodBucket* parent;
        std::string materialName;
        Ogre::MaterialPtr material;
        std::vector<std::unique_ptr<GeometryBucket>> geometryBuckets; // in order of creation
        std::map<std::string, GeometryBucket*> currentBuckets;        // by vertex format, the one still filling
    };

    // Everything of one region at one level of detail, by material name in ascending order.
    class LodBucket
    {
    public:
        LodBucket(Region* parent, unsigned short lod);
        void assign(const QueuedSubMesh* subMesh, unsigned short meshLod);
        void build();

        Region* getParent() const { return parent; }
        unsigned short getLod() const { return lod; }
        const std::map<std::string, std::unique_ptr<MaterialBucket>>& getMaterialBuckets() const
        {
            return materialBuckets;
        }

    private:
        Region* parent;
        unsigned short lod;
        std::map<std::string, std::unique_ptr<MaterialBucket>> materialBuckets;
        std::vector<std::unique_ptr<QueuedGeometry>> geometries;
    };

    // A cube of the region grid with its own scene node at its centre; renders one level of detail at a time.
    class Region : public Ogre::MovableObject
    {
    public:
        Region(StaticBatcher* batcher, uint32_t id, const Ogre::Vector3& centre);
        ~Region() override;

        void assign(const QueuedSubMesh* subMesh);
        void build();

        const Ogre::String& getMovableType() const override;
        const Ogre::AxisAlignedBox& getBoundingBox() const override { return bounds; }
        Ogre::Real getBoundingRadius() const override { return boundingRadius; }
        void _notifyCurrentCamera(Ogre::Camera* camera) override;
        void _updateRenderQueue(Ogre::RenderQueue* queue) override;
        void visitRenderables(Ogre::Renderable::Visitor* visitor, bool debugRenderables) override;

        StaticBatcher* getBatcher() const { return batcher; }
        uint32_t getId() const { return id; }
        const Ogre::Vector3& getCentre() const { return centre; }
        unsigned short getCurrentLod() const { return currentLod; }
        const std::vector<std::unique_ptr<LodBucket>>& getLodBuckets() const { return lodBuckets; }

    private:
        StaticBatcher* batcher;
        uint32_t id;
        Ogre::Vector3 centre;
        Ogre::AxisAlignedBox bounds; // relative to the centre
        Ogre::Real boundingRadius = 0;
        Ogre::Mesh::MeshLodUsageList lodUsages; // of the mesh with the most levels of detail
        const Ogre::LodStrategy* lodStrategy = nullptr;
        unsigned short currentLod = 0;
        std::vector<const QueuedSubMesh*> subMeshes;
        std::vector<std::unique_ptr<LodBucket>> lodBuckets;
    };

    static constexpr float REGION_SIZE = 1000.0f; // world units along each axis

    StaticBatcher(Ogre::SceneManager* manager, const std::string& name);
    ~StaticBatcher();
    StaticBatcher(const StaticBatcher&) = delete;
    StaticBatcher& operator=(const StaticBatcher&) = delete;

    // Queues every sub-mesh of the entity at the given world transform, with its sub-entity's lightmap.
    void addEntity(Ogre::Entity* entity, const Ogre::Vector3& position, const Ogre::Quaternion& orientation,
                   const Ogre::Vector3& scale);
    // Replaces the regions by ones built from the queue; the queue stays until `reset`.
    void build();
    // Destroys every region and forgets the queue.
    void reset();

    // The packed grid index x + 1024 y + 1048576 z of the region that holds the point.
    static uint32_t regionIdAt(const Ogre::Vector3& point);
    static Ogre::Vector3 regionCentre(uint32_t id);

    const std::string& getName() const { return name; }
    Ogre::SceneManager* getSceneManager() const { return sceneManager; }
    // In ascending order of their identifiers.
    const std::map<uint32_t, std::unique_ptr<Region>>& getRegions() const { return regions; }
    const std::vector<std::unique_ptr<QueuedSubMesh>>& getQueuedSubMeshes() const { return queuedSubMeshes; }
    void setRegionLightmapSize(int size) { mRegionLightmapSize = size; }
    int getRegionLightmapSize() const { return mRegionLightmapSize; }

private:
    void destroyRegions();

    Ogre::SceneManager* sceneManager;
    std::string name;
    int mRegionLightmapSize = 1024; // texels along one edge of every region lightmap
    std::vector<std::unique_ptr<QueuedSubMesh>> queuedSubMeshes;
    std::map<uint32_t, std::unique_ptr<Region>> regions;
};

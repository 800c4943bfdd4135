/*
 * Saves a converted model as one binary file and reads it back. A single walk, `transfer`, runs
 * with either archive: the writer appends to a byte string and the reader steps through the mapped
 * file, so the two must offer the same methods. The reader turns a failure into a lasting flag, so
 * the walk needs no checks, and the model is judged at its end, first for completeness and then
 * for its indices. In place, a geometry's large lists stay as views into the mapping, which the
 * model then keeps alive.
 */
#include "Engine/Import/ModelSourceCache.h"

#include "Engine/Import/MappedFile.h"
#include "Engine/Import/ModelSource.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

namespace
{
const char MAGIC[] = "OrvikModelSource";
// To be raised with each change to what `transfer` lays out, as the file holds no field names or
// sizes to notice the change by.
const uint32_t VERSION = 2;

class Writer
{
public:
    // The value goes out as it lies in memory, so the file suits only machines with the same byte
    // order and type layout.
    template <class T> void plain(const T& value)
    {
        static_assert(std::is_trivially_copyable<T>::value, "plain values only");
        bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    // A 64-bit count, then the raw entries: three 4-byte ints take 8 + 12 = 20 bytes.
    template <class T> void plainList(const std::vector<T>& values)
    {
        static_assert(std::is_trivially_copyable<T>::value, "plain values only");
        plain(static_cast<uint64_t>(values.size()));
        bytes.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
    }
    void text(const std::string& value)
    {
        plain(static_cast<uint64_t>(value.size()));
        bytes.append(value);
    }
    template <class T, class Each> void list(const std::vector<T>& values, Each each)
    {
        plain(static_cast<uint64_t>(values.size()));
        for (const T& value : values)
            each(value);
    }
    // A list of a geometry still left in the bytes it was read from is written from there.
    template <class T> void largeList(const std::vector<T>& values, const std::string_view* deferred)
    {
        if (!deferred)
            return plainList(values);
        // The count is in entries, as in `plainList`, so the file is the same whether the list was
        // loaded or not: 24 bytes of 4-byte ints give a count of 6.
        plain(static_cast<uint64_t>(deferred->size() / sizeof(T)));
        bytes.append(*deferred);
    }
    const DeferredGeometry* deferredOf(const ModelSource& model, const ModelGeometry& geometry) const
    {
        // The index comes from the address, so `geometry` must be an element of `model.geometries`
        // and not a copy.
        const size_t index = static_cast<size_t>(&geometry - model.geometries.data());
        return index < model.deferredGeometries.size() && model.deferredGeometries[index].deferred
                   ? &model.deferredGeometries[index]
                   : nullptr;
    }
    std::string bytes;
};

class Reader
{
public:
    Reader(std::string_view data, size_t start) : data(data), at(start) {}
    template <class T> void plain(T& value)
    {
        if (!take(sizeof value))
            return;
        // `take` has already moved past the value, so it starts one size back.
        std::memcpy(&value, data.data() + at - sizeof value, sizeof value);
    }
    template <class T> void plainList(std::vector<T>& values)
    {
        // `size` has checked that the entries fit in the rest, so a damaged count cannot cause a
        // huge allocation and the product below cannot overflow.
        const uint64_t count = size(sizeof(T));
        values.resize(count);
        if (count && take(count * sizeof(T)))
            std::memcpy(values.data(), data.data() + at - count * sizeof(T), count * sizeof(T));
    }
    void text(std::string& value)
    {
        const uint64_t count = size(1);
        if (take(count))
            value.assign(data, at - count, count);
    }
    template <class T, class Each> void list(std::vector<T>& values, Each each)
    {
        // Entries vary in length, so one byte each is the least assumed. The list gets its final
        // size before the first entry is read, which `deferredOf` relies on. After a failure the
        // loop runs on, but its reads bring in nothing more.
        values.resize(size(1));
        for (T& value : values)
            each(value);
    }
    // Reading in place, a geometry's large list is only noted where it stands.
    template <class T> void largeList(std::vector<T>& values, std::string_view* deferred)
    {
        if (!deferred)
            return plainList(values);
        const uint64_t count = size(sizeof(T));
        if (take(count * sizeof(T)))
            *deferred = data.substr(at - count * sizeof(T), count * sizeof(T));
    }
    DeferredGeometry* deferredOf(ModelSource& model, const ModelGeometry& geometry)
    {
        if (!deferring)
            return nullptr;
        // Only the first call resizes, since all geometries are in the list by then, so pointers
        // handed out stay valid during the walk.
        model.deferredGeometries.resize(model.geometries.size());
        DeferredGeometry& lists = model.deferredGeometries[static_cast<size_t>(&geometry - model.geometries.data())];
        lists.deferred = true;
        return &lists;
    }
    bool deferring = false;
    // Bytes left over count as damage as much as missing ones.
    bool whole() const { return !failed && at == data.size(); }

private:
    bool take(uint64_t count)
    {
        // `at` never exceeds the size, so the subtraction cannot wrap, whereas `at + count` could.
        // The flag lasts, so every later read fails too.
        if (failed || count > data.size() - at)
            return failed = true, false;
        at += count;
        return true;
    }
    // A count read from the file, refused when its entries of at least `entryBytes` each could not fit in the rest.
    uint64_t size(uint64_t entryBytes)
    {
        uint64_t count = 0;
        plain(count);
        // Dividing avoids an overflow that multiplying the count could bring. With 40 bytes left
        // and 4-byte entries, a count of 10 passes and 11 fails.
        if (failed || count > (data.size() - at) / entryBytes)
            return failed = true, 0;
        return count;
    }
    std::string_view data;
    size_t at;
    bool failed = false;
};

template <class Index> bool within(Index index, size_t count, bool noneAllowed = false)
{
    // -1 stands for no entry and passes only where the caller allows it.
    return (noneAllowed && index == -1) || (index >= 0 && static_cast<size_t>(index) < count);
}

template <class Index> bool allWithin(const std::vector<Index>& indices, size_t count)
{
    for (Index index : indices)
        if (!within(index, count))
            return false;
    return true;
}

// The `index`th value of a list left in the bytes read, which need not be aligned.
template <class T> T valueAt(std::string_view bytes, size_t index)
{
    T value;
    std::memcpy(&value, bytes.data() + index * sizeof(T), sizeof(T));
    return value;
}

template <class Index> bool allWithin(std::string_view deferred, size_t count)
{
    for (size_t i = 0; i < deferred.size() / sizeof(Index); ++i)
        if (!within(valueAt<Index>(deferred, i), count))
            return false;
    return true;
}

bool consistent(const DeferredGeometry& lists, const ModelGeometry& geometry)
{
    // The geometry's own lists are still empty here, so the counts come from the byte lengths.
    const size_t corners = lists.corners.size() / sizeof(int);
    const size_t uvs = lists.cornerUVs.size() / sizeof(Ogre::Vector2);
    return allWithin<int>(lists.corners, lists.controlPoints.size() / sizeof(Ogre::Vector3)) &&
           (uvs == 0 || uvs == corners) && allWithin<int>(lists.triangleMaterials, geometry.materials.size());
}

// Every index the import follows points into its list, so that a damaged file cannot lead it astray.
bool consistent(const ModelSource& model)
{
    const size_t nodes = model.nodes.size();
    // A parent or geometry of -1 is proper, for the root and for nodes without triangles; children
    // and meshes must exist.
    for (const ModelNode& node : model.nodes)
        if (!within(node.parent, nodes, true) || !allWithin(node.children, nodes) ||
            !allWithin(node.meshes, model.meshes.size()) || !within(node.geometry, model.geometries.size(), true))
            return false;
    for (const ModelGeometry& geometry : model.geometries)
    {
        const size_t index = static_cast<size_t>(&geometry - model.geometries.data());
        // Deferred lists are checked where they stand in the file's bytes, so their indices are
        // proven before anything loads them.
        const bool deferred = index < model.deferredGeometries.size() && model.deferredGeometries[index].deferred;
        const size_t controlPoints = deferred
                                         ? model.deferredGeometries[index].controlPoints.size() / sizeof(Ogre::Vector3)
                                         : geometry.controlPoints.size();
        if (deferred ? !consistent(model.deferredGeometries[index], geometry)
                     : !allWithin(geometry.corners, controlPoints) ||
                           (!geometry.cornerUVs.empty() && geometry.cornerUVs.size() != geometry.corners.size()) ||
                           !allWithin(geometry.triangleMaterials, geometry.materials.size()))
            return false;
        for (const ModelCluster& cluster : geometry.clusters)
            if (!within(cluster.boneNode, nodes, true) || !allWithin(cluster.controlPoints, controlPoints) ||
                cluster.weights.size() != cluster.controlPoints.size())
                return false;
    }
    for (const ModelAnimation& animation : model.animations)
        for (const ModelNodeTrack& track : animation.tracks)
            if (!within(track.node, nodes, true))
                return false;
    return true;
}

// One walk over the model for both directions, so that the layout is written down once.
template <class Archive, class Model> void transfer(Archive& archive, Model& model)
{
    // The order of the calls is the file's layout, and a field added to the model is lost on
    // reading unless it is added here.
    archive.list(model.nodes,
                 [&](auto& node)
                 {
                     archive.text(node.name);
                     archive.plain(node.parent);
                     archive.plainList(node.children);
                     archive.plain(node.localTransform);
                     archive.plainList(node.meshes);
                     archive.plain(node.geometry);
                     archive.plain(node.skeleton);
                     archive.plain(node.skeletonRoot);
                 });
    // Of a mesh only name and material are kept, since its triangles already stand welded in the
    // geometries. A model read back therefore has meshes without positions, indices or bones.
    archive.list(model.meshes,
                 [&](auto& mesh)
                 {
                     archive.text(mesh.name);
                     archive.plain(mesh.materialIndex);
                 });
    archive.list(model.materials,
                 [&](auto& material)
                 {
                     archive.text(material.name);
                     archive.list(material.diffuseTextures, [&](auto& texture) { archive.text(texture); });
                 });
    archive.list(model.geometries,
                 [&](auto& geometry)
                 {
                     auto* deferred = archive.deferredOf(model, geometry);
                     archive.largeList(geometry.controlPoints, deferred ? &deferred->controlPoints : nullptr);
                     archive.largeList(geometry.corners, deferred ? &deferred->corners : nullptr);
                     archive.largeList(geometry.cornerUVs, deferred ? &deferred->cornerUVs : nullptr);
                     archive.largeList(geometry.triangleMaterials, deferred ? &deferred->triangleMaterials : nullptr);
                     // Slots and clusters are read at once even in place; the check of the
                     // triangle materials needs the number of slots.
                     archive.plainList(geometry.materials);
                     archive.list(geometry.clusters,
                                  [&](auto& cluster)
                                  {
                                      archive.plain(cluster.boneNode);
                                      archive.plainList(cluster.controlPoints);
                                      archive.plainList(cluster.weights);
                                      archive.plain(cluster.transformLink);
                                  });
                 });
    archive.list(model.animations,
                 [&](auto& animation)
                 {
                     archive.text(animation.name);
                     archive.plain(animation.duration);
                     archive.plain(animation.firstFrame);
                     archive.plain(animation.lastFrame);
                     archive.list(animation.tracks,
                                  [&](auto& track)
                                  {
                                      archive.text(track.nodeName);
                                      archive.plain(track.node);
                                      // Field by field: a key's padding would write whatever the memory held.
                                      const auto vectorKey = [&](auto& key)
                                      {
                                          archive.plain(key.time);
                                          archive.plain(key.value.x);
                                          archive.plain(key.value.y);
                                          archive.plain(key.value.z);
                                      };
                                      archive.list(track.positions, vectorKey);
                                      archive.list(track.rotations,
                                                   [&](auto& key)
                                                   {
                                                       archive.plain(key.time);
                                                       archive.plain(key.value.w);
                                                       archive.plain(key.value.x);
                                                       archive.plain(key.value.y);
                                                       archive.plain(key.value.z);
                                                   });
                                      archive.list(track.scales, vectorKey);
                                  });
                 });
}
}

namespace ModelSourceCache
{
bool write(const std::string& path, const ModelSource& model)
{
    Writer writer;
    writer.bytes.append(MAGIC, sizeof MAGIC);
    writer.plain(VERSION);
    // The whole file is put together in memory before the old one is touched, because deferred
    // lists may be views into that old file.
    transfer(writer, model);
    // Renamed over the old file: another editor may be reading it in place.
    if (replaceCacheFile(path, [&](std::ostream& out)
                         { out.write(writer.bytes.data(), static_cast<std::streamsize>(writer.bytes.size())); }))
        return true;
    // A failed replacement removes what stands at the path, so that an outdated cache is not read
    // for the new model.
    std::remove(path.c_str());
    return false;
}

std::unique_ptr<ModelSource> read(const std::string& path, bool geometryInPlace)
{
    // Read in place: a large model's lists are copied once, into the model, or not at all while they stay here.
    const std::shared_ptr<const MappedFile> file = MappedFile::open(path);
    if (!file)
        return nullptr;
    const std::string_view data = file->bytes();
    // The length goes first, as comparing would read beyond a shorter file.
    if (data.size() < sizeof MAGIC || std::memcmp(data.data(), MAGIC, sizeof MAGIC) != 0)
        return nullptr;
    Reader reader(data, sizeof MAGIC);
    reader.deferring = geometryInPlace;
    uint32_t version = 0;
    // A file cut off here leaves 0, which does not match the version.
    reader.plain(version);
    if (version != VERSION)
        return nullptr;
    auto model = std::make_unique<ModelSource>();
    transfer(reader, *model);
    // Completeness goes first: a failed read leaves a half-filled model, whose indices are not
    // worth checking.
    if (!reader.whole() || !consistent(*model))
        return nullptr;
    // The views point into the mapping, so the model must share it. With everything copied, or no
    // geometries at all, the hold on the mapping ends with this call.
    if (!model->deferredGeometries.empty())
        model->deferredBytes = file;
    return model;
}
}

/*
 * Pins the bytes of the model cache on disk: sampleCache builds a small cache in memory and
 * sampleFile spells out, record by record, the file it has to become. The tests write and read
 * through ModelCache in temporary folders and compare the result with those bytes or with a
 * RecordArchive capture, so a changed member order, type or class version shows up as a byte
 * difference. The rest covers missing, cut and foreign files, and how a resource name and a suffix
 * become a cache file name.
 */
#include "Engine/Import/ModelCacheRecords.h"

#include "Engine/Core/MD5.h"

#include "../Scene/RecordBytes.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A change here has to be mirrored in sampleFile. The second animation node keeps its defaults, so
// the file also holds a node index of -1 and an empty key list.
FBXCache sampleCache()
{
    FBXCache cache;
    FBXDataNode node;
    node.nodeIndex = 3;
    node.normals.push_back({{{0, 1, 0}, {1, 0, 0}}});
    node.blendWeights.push_back({0.5, "12", 7});
    node.lightmapUVs.push_back({{{0.25f, 0.75f}}});
    cache.dataNodes.push_back(node);
    FBXAnimationNode animated;
    animated.nodeIndex = 5;
    animated.keys.push_back({0, true, {1, 2, 3}, {0, 0, 0, 1}, {1, 1, 1}});
    animated.keys.push_back({1, true, {4, 5, 6}, {0, 1, 0, 0}, {2, 2, 2}});
    cache.animationNodes.push_back(animated);
    cache.animationNodes.push_back(FBXAnimationNode());
    return cache;
}

// A cls call stands for the class record that comes before the first item of a class only. The
// second normal and the key positions are therefore bare floats.
std::string sampleFile()
{
    Bytes bytes;
    bytes.cls(1).i32(0);
    bytes.cls(0).count(1, 1).cls(1).i32(3); // dataNodes, FBXDataNode
    bytes.cls(0).count(1, 1).cls(1).cls(0).count(2, 1).cls(1).f32(0).f32(1).f32(0).f32(1).f32(0).f32(0); // normals
    bytes.cls(0).count(1, 1).cls(1).f64(0.5).str("12").i32(7);                             // blend weights
    bytes.cls(0).count(1, 1).cls(1).cls(0).count(1, 1).cls(1).f32(0.25f).f32(0.75f);       // lightmap UVs
    bytes.cls(0).count(2, 1).cls(1).i32(5).cls(0).count(2, 1).cls(1).i32(0).boolean(true); // animation nodes
    // The first key's position, its rotation after the class record of that type, and its scale.
    // The second key has the same order without any record.
    bytes.f32(1).f32(2).f32(3).cls(1).f32(0).f32(0).f32(0).f32(1).f32(1).f32(1).f32(1);
    bytes.i32(1).boolean(true).f32(4).f32(5).f32(6).f32(0).f32(1).f32(0).f32(0).f32(2).f32(2).f32(2);
    bytes.i32(-1).count(0, 1);
    return recordFile(bytes);
}
}

// 83 bytes less these 43 leave a header of 40, which the cut sizes and the patched offset further
// down rely on.
TEST(ModelCacheRecords, AnEmptyCacheFileIsTheHeaderAnd43Bytes)
{
    TempFolder folder("orvik-cache");
    ModelCache::writeFile(folder.filePath("empty.cache"), FBXCache());
    const std::string written = folder.readFile("empty.cache");
    EXPECT_EQ(written.size(), 83u);
    EXPECT_EQ(written, recordFile(Bytes().cls(1).i32(0).emptyVector(1).emptyVector(1)));
}

// The loaded cache is captured again at the end, so members without a check of their own must
// survive the round trip too.
TEST(ModelCacheRecords, DataAndAnimationEntriesAreLaidOutMemberByMember)
{
    TempFolder folder("orvik-cache");
    const std::string path = folder.filePath("sample.cache");
    ModelCache::writeFile(path, sampleCache());
    EXPECT_EQ(folder.readFile("sample.cache"), sampleFile());

    FBXCache loaded;
    ASSERT_TRUE(ModelCache::readFile(path, loaded));
    ASSERT_EQ(loaded.dataNodes.size(), 1u);
    const FBXBlendWeightsCache& weight = loaded.dataNodes[0].blendWeights.at(0);
    EXPECT_EQ(weight.weight, 0.5);
    EXPECT_EQ(weight.boneName, "12");
    EXPECT_EQ(weight.controlPointIndex, 7);
    EXPECT_EQ(loaded.dataNodes[0].normals.at(0).normals.at(1).x, 1.0f);
    EXPECT_EQ(loaded.animationNodes.at(0).keys.at(1).rotation.y, 1.0f);
    EXPECT_EQ(loaded.animationNodes.at(1).nodeIndex, -1);
    EXPECT_EQ(RecordArchive::capture(loaded), sampleFile());
}

TEST(ModelCacheRecords, AMissingFileIsNoErrorAndLeavesTheCacheAlone)
{
    TempFolder folder("orvik-cache");
    // Starting from a filled cache shows that a failed read does not clear it.
    FBXCache cache = sampleCache();
    EXPECT_FALSE(ModelCache::readFile(folder.filePath("Models/none.cache"), cache));
    EXPECT_EQ(RecordArchive::capture(cache), sampleFile());
}

TEST(ModelCacheRecords, DamagedOrNewerFilesAreArchiveErrors)
{
    TempFolder folder("orvik-cache");
    const std::string whole = sampleFile();
    // The cuts leave nothing, one byte less than the 40-byte header, two lengths inside the
    // payload, and all but the last byte.
    for (std::size_t size : {std::size_t(0), std::size_t(39), std::size_t(60), std::size_t(100), whole.size() - 1})
    {
        const std::string path = folder.writeFile("cut.cache", whole.substr(0, size));
        FBXCache cache;
        try
        {
            ModelCache::readFile(path, cache);
            ADD_FAILURE() << "cut at " << size << " read";
        }
        catch (const boost::archive::archive_exception& error)
        {
            EXPECT_EQ(std::string(error.what()), "input stream error") << size;
        }
    }
    std::string newer = whole;
    // The payload starts at offset 40 with the class record of FBXCache, so this raises the
    // version in it from 1 to 2.
    newer[41] = 2;
    EXPECT_EQ(readError<FBXCache>(newer), "class version FBXCache");
    EXPECT_EQ(readError<FBXCache>("\x89PNG\r\n\x1a\n not a cache at all, long enough to hold a header"),
              "invalid signature");
}

TEST(ModelCacheRecords, AWriteIntoAMissingModelsFolderIsAnOutputStreamError)
{
    TempFolder folder("orvik-cache");
    try
    {
        // writeFile does not create the Models folder; that is left to its caller.
        ModelCache::writeFile(folder.filePath("Models/x.cache"), FBXCache());
        FAIL() << "no error";
    }
    catch (const boost::archive::archive_exception& error)
    {
        EXPECT_EQ(error.code, boost::archive::archive_exception::output_stream_error);
    }
}

TEST(ModelCacheRecords, FileNamesAreTheDigestOfTheResourceNameAndNoTwoNamesShareOne)
{
    EXPECT_EQ(ModelCache::fileName("/p/Assets/Cache/", "Characters/Hero.fbx", ModelCache::DATA_SUFFIX),
              "/p/Assets/Cache/Models/0cfa6d5d3d1e369c39f09445a69a1d09.cache");
    // md5("Characters_Hero.fbx_anim") and md5("/a_b.fbx_data"): names with "_" take the key with a leading "/".
    EXPECT_EQ(ModelCache::fileName("C/", "Characters/Hero.fbx", ModelCache::ANIMATION_SUFFIX),
              "C/Models/" + md5Hex("Characters_Hero.fbx_anim") + ".cache");
    EXPECT_EQ(ModelCache::fileName("C/", "a_b.fbx", ModelCache::DATA_SUFFIX),
              "C/Models/" + md5Hex("/a_b.fbx_data") + ".cache");
    for (const char* suffix :
         {ModelCache::DATA_SUFFIX, ModelCache::ANIMATION_SUFFIX, ModelCache::SKELETAL_ANIMATION_SUFFIX})
    {
        EXPECT_NE(ModelCache::fileName("C/", "a/b.fbx", suffix), ModelCache::fileName("C/", "a_b.fbx", suffix));
        // With slashes merely replaced, both names would become "a_b_c.fbx" and share a file.
        EXPECT_NE(ModelCache::fileName("C/", "a/b_c.fbx", suffix), ModelCache::fileName("C/", "a_b/c.fbx", suffix));
    }
    EXPECT_NE(ModelCache::fileName("C/", "a\\b.fbx", "_data"), ModelCache::fileName("C/", "a_b.fbx", "_data"))
        << "backslashes stay";
    EXPECT_NE(ModelCache::fileName("C/", "Hero.fbx", "_anim"), ModelCache::fileName("C/", "Hero.fbx", "_skelanim"));
}

TEST(ModelCacheRecords, TheDirectWriterGivesBoostsBytes)
{
    FBXCache emptyFirst; // class information comes with the first item of each class, wherever it lies
    emptyFirst.dataNodes.resize(3);
    emptyFirst.dataNodes[0].normals.resize(1);
    emptyFirst.dataNodes[1].nodeIndex = 4;
    // -0.0f compares equal to 0 but differs in its sign bit, which only a comparison of bytes
    // notices.
    emptyFirst.dataNodes[1].normals.push_back({{{-0.0f, 1, 2}, {3, 4, 5}}});
    emptyFirst.dataNodes[1].lightmapUVs.resize(2);
    emptyFirst.dataNodes[2].lightmapUVs.push_back({{{0.5f, 1}}});
    emptyFirst.dataNodes[2].blendWeights = {{1.0, "", 0}, {0.25, "bone", -3}};
    FBXCache animationOnly;
    // With no data nodes, the class record of the vectors first appears inside a key instead of
    // among the normals.
    animationOnly.animationNodes.resize(2);
    animationOnly.animationNodes[1].keys.push_back({7, false, {1, 2, 3}, {0.5f, 0, 0, 0.5f}, {2, 2, 2}});
    animationOnly.animationNodes[1].keys.push_back({8, true, {}, {}, {}});
    const std::pair<const char*, FBXCache> cases[] = {
        {"empty", FBXCache()},
        {"sample", sampleCache()},
        {"empty lists first", emptyFirst},
        {"animation only", animationOnly},
    };
    for (const auto& [why, cache] : cases)
        EXPECT_EQ(ModelCache::capture(cache), RecordArchive::capture(cache)) << why;
}

/*
 * Checks a navigation manager and the plug-ins it hands to Recast and Detour by reading their
 * public fields and return values directly. The compressor tests make repeatable input, pass it
 * through a helper that trims the block to its real length, then decompress it, first alone and
 * later through Detour's own layer functions. The remaining tests drive the allocator, the polygon
 * flagging and the build timers without a manager. No state passes between tests, since each one
 * builds its own objects, and fixed seeds keep the random bytes the same on every run.
 */
#include "Engine/Components/NavigationManager.h"
#include "Engine/Components/NavigationPlugins.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
// Even-numbered runs of 64 bytes hold the run number and odd ones hold noise: bytes 0 to 63 are 0,
// 64 to 127 are random, 128 to 191 are 2. The compressor thus meets both long matches and literals
// in one buffer.
std::vector<unsigned char> sampleBuffer(int size)
{
    // Runs of equal bytes (like a layer's areas) mixed with noise (like its heights).
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    std::mt19937 random(7);
    for (int index = 0; index < size; ++index)
        bytes[index] = (index / 64) % 2 ? static_cast<unsigned char>(random()) : static_cast<unsigned char>(index / 64);
    return bytes;
}

std::vector<unsigned char> compress(FastLZCompressor& compressor, const std::vector<unsigned char>& input)
{
    // The block starts at the worst-case size because the compressed length is known only after
    // the call; the resize below then drops the unused tail, so callers can treat the vector's
    // size as the block's length.
    std::vector<unsigned char> block(static_cast<std::size_t>(compressor.maxCompressedSize(int(input.size()))));
    int size = 0;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so cannot
    // be used in a function that returns a vector.
    EXPECT_EQ(compressor.compress(input.data(), int(input.size()), block.data(), int(block.size()), &size), DT_SUCCESS);
    block.resize(static_cast<std::size_t>(size));
    return block;
}
}

TEST(NavigationManager, ConstructionSetsTheTenBuildSettingsToTheirDefaults)
{
    NavigationManager manager;
    // Exact float comparison is fine here: a default written as the same literal has the same
    // bits, and no arithmetic comes between.
    EXPECT_EQ(manager.walkableSlopeAngle, 45.0f);
    EXPECT_EQ(manager.walkableHeight, 2.0f);
    EXPECT_EQ(manager.walkableClimb, 3.9f);
    EXPECT_EQ(manager.walkableRadius, 1.6f);
    EXPECT_EQ(manager.maxEdgeLength, 12.0f);
    EXPECT_EQ(manager.maxSimplificationError, 3.0f);
    EXPECT_EQ(manager.minRegionArea, 4.0f);
    EXPECT_EQ(manager.mergeRegionArea, 20.0f);
    EXPECT_EQ(manager.cellSize, 1.0f);
    EXPECT_EQ(manager.cellHeight, 0.2f);
}

TEST(NavigationManager, ConstructionCreatesTheQueryAndThePlugInsButNoMeshOrTileCache)
{
    NavigationManager manager;
    EXPECT_NE(manager.navMeshQuery, nullptr);
    EXPECT_NE(manager.buildContext, nullptr);
    // Fatal, because the next lines dereference the pointer; the same holds for meshProcess below.
    ASSERT_NE(manager.allocator, nullptr);
    EXPECT_EQ(manager.allocator->capacity, 32000u);
    EXPECT_NE(manager.allocator->buffer, nullptr);
    EXPECT_NE(manager.compressor, nullptr);
    ASSERT_NE(manager.meshProcess, nullptr);
    EXPECT_EQ(manager.meshProcess->geometry, nullptr);
    EXPECT_EQ(manager.navMesh, nullptr);
    EXPECT_EQ(manager.tileCache, nullptr);
    EXPECT_TRUE(manager.scenePath.empty());
    EXPECT_FALSE(manager.debugMeshDirty);
    EXPECT_TRUE(manager.agents.empty());
    EXPECT_TRUE(manager.obstacles.empty());
}

TEST(NavigationManager, ResetSettingsWritesTheDefaultsBack)
{
    NavigationManager manager;
    // Each value differs from its default, so a setting that the reset skipped would show up
    // below.
    manager.walkableSlopeAngle = 10.0f;
    manager.cellSize = 0.3f;
    manager.mergeRegionArea = 1.0f;
    manager.resetSettings();
    EXPECT_EQ(manager.walkableSlopeAngle, 45.0f);
    EXPECT_EQ(manager.cellSize, 1.0f);
    EXPECT_EQ(manager.mergeRegionArea, 20.0f);
}

TEST(NavigationManager, ClearNavMeshFreesTheMeshAndKeepsTileCacheAndQuery)
{
    NavigationManager manager;
    // The mesh is handed over to the manager, whose clearNavMesh has to free it, so the test does
    // not.
    manager.navMesh = dtAllocNavMesh();
    dtNavMeshParams params{};
    params.tileWidth = params.tileHeight = 48.0f;
    // Detour packs tile, polygon and salt into one reference: 16 tiles take 4 bits and 1024
    // polygons take 10, which leaves 18 salt bits in a 32-bit reference. Init fails when fewer
    // than 10 remain, so raising these limits can break the setup.
    params.maxTiles = 16;
    params.maxPolys = 1024;
    ASSERT_EQ(manager.navMesh->init(&params), DT_SUCCESS);
    manager.tileCache = dtAllocTileCache();
    // Remembered so that the check below proves the same query object is kept, not merely that
    // some query exists.
    dtNavMeshQuery* query = manager.navMeshQuery;

    manager.clearNavMesh();
    EXPECT_EQ(manager.navMesh, nullptr);
    EXPECT_NE(manager.tileCache, nullptr);
    EXPECT_EQ(manager.navMeshQuery, query);
    manager.clearNavMesh(); // nothing left to free
    EXPECT_EQ(manager.navMesh, nullptr);
}

TEST(NavigationCompressor, ABufferSurvivesCompressionAndDecompression)
{
    FastLZCompressor compressor;
    for (int size : {0, 1, 100, 48 * 48 * 4, 100000})
    {
        const std::vector<unsigned char> input = sampleBuffer(size);
        const std::vector<unsigned char> block = compress(compressor, input);
        // The 16 spare bytes give even the empty case a real output buffer, and they mean the
        // length must come from the produced count, not from the capacity.
        std::vector<unsigned char> output(input.size() + 16);
        // Starts at -1 so that the empty input passes only if the call really writes 0.
        int produced = -1;
        ASSERT_EQ(compressor.decompress(block.data(), int(block.size()), output.data(), int(output.size()), &produced),
                  DT_SUCCESS)
            << size;
        ASSERT_EQ(produced, size);
        output.resize(static_cast<std::size_t>(produced));
        EXPECT_EQ(output, input) << size;
    }
}

TEST(NavigationCompressor, IncompressibleDataFitsTheAdvertisedBound)
{
    FastLZCompressor compressor;
    std::mt19937 random(99);
    for (int size : {1, 16, 300, 5000})
    {
        std::vector<unsigned char> noise(static_cast<std::size_t>(size));
        for (unsigned char& byte : noise)
            byte = static_cast<unsigned char>(random());
        // The product is cut to a whole number, so 16 bytes give 16.8 and a minimum of 16. The
        // bound may be larger, and the next line checks that it holds for real noise.
        EXPECT_GE(compressor.maxCompressedSize(size), static_cast<int>(static_cast<float>(size) * 1.05f));
        EXPECT_LE(static_cast<int>(compress(compressor, noise).size()), compressor.maxCompressedSize(size));
    }
}

TEST(NavigationCompressor, ADamagedBlockIsAnErrorNeverSuccess)
{
    FastLZCompressor compressor;
    const std::vector<unsigned char> input = sampleBuffer(4000);
    const std::vector<unsigned char> block = compress(compressor, input);
    std::vector<unsigned char> output(input.size());
    int produced = 7;

    std::vector<unsigned char> levelTwo = block;
    // FastLZ keeps the level in the top three bits of the first byte, with 0 for level 1, so
    // setting 0x20 turns that field into 1, which marks level 2.
    levelTwo[0] |= 0x20;
    // 0x00 copies one literal, 'a'. 0x3F is a three-byte match whose low five bits, 31, form the
    // high part of the distance: 31 * 256 + 255 + 1 = 8192, while only one byte has been written.
    std::vector<unsigned char> farBack = {0x00, 'a', 0x3F, 0xFF}; // a match 8192 bytes before the start
    const struct
    {
        const char* name;
        std::vector<unsigned char> bytes;
        int capacity;
    } cases[] = {
        {"level 2 block", levelTwo, int(output.size())},
        {"match before the start", farBack, int(output.size())},
        {"output one byte too small", block, int(output.size()) - 1},
    };
    for (const auto& item : cases)
    {
        // Set to a nonzero value before each case, so the 0 expected below must have been written
        // by the failing call.
        produced = 7;
        EXPECT_TRUE(dtStatusFailed(
            compressor.decompress(item.bytes.data(), int(item.bytes.size()), output.data(), item.capacity, &produced)))
            << item.name;
        EXPECT_EQ(produced, 0) << item.name;
    }
    // A block cut inside an instruction fails; one cut between instructions yields fewer bytes, which the file
    // reader refuses because a layer's cells must come out whole.
    int failures = 0;
    // Tries every proper prefix of the block, from one byte up to one short of the whole.
    for (int size = 1; size < int(block.size()); ++size)
    {
        const dtStatus status = compressor.decompress(block.data(), size, output.data(), int(output.size()), &produced);
        failures += dtStatusFailed(status) ? 1 : 0;
        if (dtStatusSucceed(status))
        {
            EXPECT_LT(produced, int(input.size())) << "cut at " << size;
        }
    }
    // Without this the loop would also pass if no cut were ever reported as an error.
    EXPECT_GT(failures, 0);
}

TEST(NavigationCompressor, DetourTileCacheBuildsAndReadsBackALayerThroughIt)
{
    FastLZCompressor compressor;
    dtTileCacheLayerHeader header{};
    header.magic = DT_TILECACHE_MAGIC;
    header.version = DT_TILECACHE_VERSION;
    header.tx = 3;
    header.ty = 4;
    header.width = header.height = 48;
    // The maximum coordinates are inclusive, so a width of 48 ends at 47.
    header.maxx = header.maxy = 47;
    const int cells = 48 * 48;
    std::vector<unsigned char> heights(cells), areas(cells), cons(cells);
    for (int cell = 0; cell < cells; ++cell)
    {
        // The three planes get different patterns, so a swapped or shifted plane cannot compare
        // equal. Together they are 3 * 2304 = 6912 bytes, which Detour joins into one buffer
        // before compressing.
        heights[cell] = static_cast<unsigned char>(cell % 7);
        areas[cell] = cell % 48 < 24 ? DT_TILECACHE_WALKABLE_AREA : DT_TILECACHE_NULL_AREA;
        cons[cell] = static_cast<unsigned char>(cell % 16);
    }
    // Detour allocates this buffer and the caller owns it, hence the dtFree at the end; it must
    // outlive both decompression attempts.
    unsigned char* data = nullptr;
    int dataSize = 0;
    ASSERT_EQ(dtBuildTileCacheLayer(&compressor, &header, heights.data(), areas.data(), cons.data(), &data, &dataSize),
              DT_SUCCESS);

    dtTileCacheAlloc allocator;
    dtTileCacheLayer* layer = nullptr;
    ASSERT_EQ(dtDecompressTileCacheLayer(&allocator, &compressor, data, dataSize, &layer), DT_SUCCESS);
    EXPECT_EQ(layer->header->tx, 3);
    EXPECT_EQ(layer->header->ty, 4);
    EXPECT_EQ(std::memcmp(layer->heights, heights.data(), cells), 0);
    EXPECT_EQ(std::memcmp(layer->areas, areas.data(), cells), 0);
    EXPECT_EQ(std::memcmp(layer->cons, cons.data(), cells), 0);
    // The layer goes back to the allocator that produced it.
    dtFreeTileCacheLayer(&allocator, layer);

    // The same layer whose block claims another level is refused, not decoded into garbage.
    data[56] |= 0x20;
    // Byte 56 starts the compressed block: the header's 54 bytes of fields are padded to a
    // multiple of four. The pointer is cleared because it still refers to the freed layer, and a
    // failed call must leave it null.
    layer = nullptr;
    EXPECT_TRUE(dtStatusFailed(dtDecompressTileCacheLayer(&allocator, &compressor, data, dataSize, &layer)));
    EXPECT_EQ(layer, nullptr);
    dtFree(data);
}

// Detour puts structures with pointers in these blocks, so each one starts aligned (a misaligned one is undefined
// behaviour that the sanitizer build reports).
TEST(NavigationLinearAllocator, HandsOutAlignedBlocksInOrderAndStartsAgainAtAReset)
{
    constexpr std::size_t align = LinearAllocator::ALIGNMENT;
    // The extra alignment unit covers the padding after the first block, so 60 and 30 bytes both
    // fit.
    LinearAllocator allocator(100 + align);
    void* first = allocator.alloc(60);
    ASSERT_EQ(first, allocator.buffer);
    void* second = allocator.alloc(30);
    // Rounds 60 up to the next multiple of the alignment; with 16, for example, (60 + 15) / 16 *
    // 16 = 64.
    EXPECT_EQ(second, allocator.buffer + (60 + align - 1) / align * align);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second) % align, 0u);
    EXPECT_EQ(allocator.alloc(align * 4), nullptr) << "past the capacity";
    EXPECT_TRUE(allocator.exhausted);
    const std::size_t top = allocator.top;
    allocator.free(first); // nothing comes back before the reset
    EXPECT_EQ(allocator.top, top);
    allocator.reset();
    EXPECT_EQ(allocator.top, 0u);
    // The peak use survives the reset, although top returns to zero.
    EXPECT_EQ(allocator.high, top);
    EXPECT_FALSE(allocator.exhausted);
    // One request may take the entire capacity, after which even a single byte is refused.
    EXPECT_EQ(allocator.alloc(100 + align), allocator.buffer);
    EXPECT_EQ(allocator.alloc(1), nullptr);
    // A larger buffer when a tile needs one.
    ASSERT_TRUE(allocator.grow());
    // Growing at least doubles the capacity and starts again from an empty buffer.
    EXPECT_GE(allocator.capacity, 2 * (100 + align));
    EXPECT_EQ(allocator.top, 0u);
}

TEST(NavigationMeshProcess, GivesPolygonsTheirFlagsByArea)
{
    MeshProcess process;
    dtNavMeshCreateParams params{};
    unsigned char areas[] = {DT_TILECACHE_WALKABLE_AREA, 0, 1, 2, 3, 4, 9};
    unsigned short flags[] = {0, 0, 0, 0, 0, 0, 77};
    params.polyCount = 7;
    process.process(&params, areas, flags);
    // The walkable area is rewritten to 0 and then flagged like 0; the other areas keep their
    // numbers.
    EXPECT_EQ(std::vector<unsigned char>(areas, areas + 7), (std::vector<unsigned char>{0, 0, 1, 2, 3, 4, 9}));
    // Areas 0, 2 and 4 get flag 1, area 1 gets 2 and area 3 gets 5. Area 9 has no rule, so its
    // earlier 77 must stay.
    EXPECT_EQ(std::vector<unsigned short>(flags, flags + 7), (std::vector<unsigned short>{1, 1, 2, 1, 5, 1, 77}));
}

TEST(NavigationBuildContext, AccumulatesTimeOfStartedTimersOnly)
{
    BuildContext context;
    // -1 means the timer has not run, which keeps it apart from a measured time of 0.
    EXPECT_EQ(context.getAccumulatedTime(RC_TIMER_TOTAL), -1);
    context.startTimer(RC_TIMER_TOTAL);
    context.stopTimer(RC_TIMER_TOTAL);
    // Start and stop can fall within one clock tick, so 0 is a valid result.
    EXPECT_GE(context.getAccumulatedTime(RC_TIMER_TOTAL), 0);
    context.resetTimers();
    EXPECT_EQ(context.getAccumulatedTime(RC_TIMER_TOTAL), -1);
    context.log(RC_LOG_ERROR, "dropped %d", 1); // no log is kept
}

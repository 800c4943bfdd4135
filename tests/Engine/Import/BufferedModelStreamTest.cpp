/*
 * Reads a model held in memory through Assimp's file interface. The system hands out streams over
 * the same ten bytes, each with its own position, and opens its one file name for reading only.
 * The seek table then moves one stream step by step, each row starting where the row before it
 * ended.
 */
#include "Engine/Import/BufferedModelStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

TEST(BufferedModelStream, EveryStreamKeepsItsOwnPositionAndSeeksFromEachOrigin)
{
    // The array also holds a terminating zero; the length of 10 keeps it out of the file.
    const char bytes[] = "0123456789";
    BufferedModelSystem system("model.fbx", bytes, 10);
    std::unique_ptr<Assimp::IOStream> a(system.Open("model.fbx", "rb"));
    std::unique_ptr<Assimp::IOStream> b(system.Open("model.fbx", "rb"));
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(system.Open("other.fbx", "rb"));
    EXPECT_FALSE(system.Open("model.fbx", "wb"));

    char read[4] = {};
    EXPECT_EQ(a->Read(read, 1, 3), 3u);
    EXPECT_EQ(b->Tell(), 0u) << "reading one stream moves only that one";
    EXPECT_EQ(b->Read(read, 1, 2), 2u);
    EXPECT_EQ(std::string(read, 2), "01");

    // Offsets are unsigned, so a step back is a wrapped value: -3 from the end gives 10 - 3 = 7.
    // Position 10 is allowed, while 13, -1 and 11 are refused and leave the stream at 7.
    const struct
    {
        size_t offset;
        aiOrigin origin;
        aiReturn result;
        size_t position;
    } seeks[] = {
        {4, aiOrigin_SET, aiReturn_SUCCESS, 4},
        {2, aiOrigin_CUR, aiReturn_SUCCESS, 6},
        {0, aiOrigin_END, aiReturn_SUCCESS, 10},
        {size_t(-3), aiOrigin_END, aiReturn_SUCCESS, 7},
        {3, aiOrigin_END, aiReturn_FAILURE, 7},
        {size_t(-11), aiOrigin_END, aiReturn_FAILURE, 7},
        {11, aiOrigin_SET, aiReturn_FAILURE, 7},
    };
    for (const auto& seek : seeks)
    {
        EXPECT_EQ(a->Seek(seek.offset, seek.origin), seek.result) << seek.offset;
        EXPECT_EQ(a->Tell(), seek.position) << seek.offset;
    }
    // Three bytes remain from position 7, which is one item of two bytes; the single byte left
    // over does not count.
    EXPECT_EQ(a->Read(read, 2, 2), 1u) << "only whole items are read";
    EXPECT_EQ(std::string(read, 2), "78");
    EXPECT_EQ(a->FileSize(), 10u);
}

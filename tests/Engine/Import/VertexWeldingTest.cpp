#include "Engine/Import/VertexWelding.h"

#include <gtest/gtest.h>

TEST(VertexWelding, EqualCornersShareTheVertexOfTheirFirstAppearanceWhateverTheHashCollides)
{
    const std::vector<int> values = {7, 3, 7, 7, 5, 3, 9, 5};
    const std::vector<uint32_t> vertexOfCorner = {0, 1, 0, 0, 2, 1, 3, 2};
    const std::vector<uint32_t> firstCorner = {0, 1, 4, 6};
    auto same = [&](uint32_t a, uint32_t b) { return values[a] == values[b]; };
    const std::pair<const char*, std::function<uint64_t(uint32_t)>> hashes[] = {
        {"spread", [&](uint32_t i) { return VertexWelding::mix(0, static_cast<uint32_t>(values[i])); }},
        {"every corner colliding", [](uint32_t) { return uint64_t(42); }},
    };
    for (const auto& [why, hash] : hashes)
    {
        SCOPED_TRACE(why);
        const VertexWelding::Result result = VertexWelding::weld(values.size(), hash, same);
        EXPECT_EQ(result.vertexOfCorner, vertexOfCorner);
        EXPECT_EQ(result.firstCorner, firstCorner);
    }
    EXPECT_TRUE(VertexWelding::weld(0, hashes[0].second, same).firstCorner.empty());
}

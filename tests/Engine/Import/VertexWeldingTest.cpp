/*
 * Checks that weld gives equal corners of one group a single vertex, numbered by first appearance,
 * and that it accepts an empty input.
 */
#include "Engine/Import/VertexWelding.h"

#include <gtest/gtest.h>

TEST(VertexWelding, EqualCornersOfAGroupShareTheVertexOfTheirFirstAppearance)
{
    struct Corner
    {
        uint32_t group;
        int value;
    };
    // Corner 5 equals corner 1 but lies in another group; group 0 holds three vertices.
    const std::vector<Corner> corners = {{0, 7}, {1, 3}, {0, 7}, {0, 5}, {0, 9}, {2, 3}, {0, 5}, {1, 3}};
    const VertexWelding::Result result = VertexWelding::weld(
        corners.size(), 3, [&](uint32_t i) { return corners[i].group; },
        [&](uint32_t a, uint32_t b) { return corners[a].value == corners[b].value; });
    EXPECT_EQ(result.vertexOfCorner, (std::vector<uint32_t>{0, 1, 0, 2, 3, 4, 2, 1}));
    // Lists the corner that opened each vertex: corner 3 opens vertex 2, and corner 6, equal and
    // also in group 0, maps back to it.
    EXPECT_EQ(result.firstCorner, (std::vector<uint32_t>{0, 1, 3, 4, 5}));

    const VertexWelding::Result none = VertexWelding::weld(
        0, 0, [](uint32_t) { return 0u; }, [](uint32_t, uint32_t) { return true; });
    EXPECT_TRUE(none.firstCorner.empty() && none.vertexOfCorner.empty());
}

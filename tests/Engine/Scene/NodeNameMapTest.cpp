#include "Engine/Scene/SceneSerializer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Distinct addresses standing in for nodes: the map only keeps them.
Ogre::SceneNode* node(int index)
{
    static char slots[4096];
    return reinterpret_cast<Ogre::SceneNode*>(&slots[index]);
}
}

TEST(NodeNameMap, findsEveryNameAfterGrowingKeepsTheLaterOfTwoAndKnowsNoOther)
{
    // Names that share long beginnings, the empty name, and enough of them to grow past any first size, with and
    // without room reserved first.
    std::vector<std::string> names{"", "Bench_1", "Bench_10", "Bench_100"};
    for (int index = 0; index < 3000; ++index)
        names.push_back("Node_" + std::to_string(index));
    for (const bool reserved : {false, true})
    {
        SCOPED_TRACE(reserved ? "reserved" : "grown");
        NodeNameMap map;
        EXPECT_EQ(map.find("Bench_1"), nullptr) << "an empty map";
        if (reserved)
            map.reserve(names.size());
        for (std::size_t index = 0; index < names.size(); ++index)
            map.assign(names[index], node(static_cast<int>(index)));
        map.assign("Bench_10", node(4000)); // a second record of that name
        map.assign("Lost", nullptr);       // no node was made for it

        for (std::size_t index = 0; index < names.size(); ++index)
        {
            Ogre::SceneNode* expected = names[index] == "Bench_10" ? node(4000) : node(static_cast<int>(index));
            ASSERT_EQ(map.find(names[index]), expected) << '"' << names[index] << '"';
        }
        for (const char* absent : {"Bench", "Bench_1000", "Node_3000", "node_1", "Lost"})
            EXPECT_EQ(map.find(absent), nullptr) << absent;
    }
}

TEST(NodeNameMap, aLookupBetweenAssignmentsSeesEveryNameGivenSoFarAndTheLaterOfTwo)
{
    std::vector<std::string> names; // the map keeps views of the names, as of the records'
    for (int index = 0; index < 100; ++index)
        names.push_back("N" + std::to_string(index));
    NodeNameMap map;
    map.assign("A", node(1), true);
    EXPECT_EQ(map.find("A"), node(1));
    EXPECT_EQ(map.find("B"), nullptr);
    for (int index = 0; index < 100; ++index)
        map.assign(names[index], node(10 + index), true);
    map.assign("A", node(2));
    EXPECT_EQ(map.find("A"), node(2)) << "given again after the first lookup";
    for (int index = 0; index < 100; ++index)
        ASSERT_EQ(map.find(names[index]), node(10 + index)) << index;
}

TEST(NodeNameMap, namesAreNodeNamesOnlyWhileEveryNameWasItsNodesOwn)
{
    NodeNameMap map;
    EXPECT_TRUE(map.namesAreNodeNames()) << "an empty map";
    map.assign("A", node(1), true);
    map.assign("B", node(2), true);
    map.assign("Lost", nullptr, false); // nothing is kept for no node
    EXPECT_TRUE(map.namesAreNodeNames());
    map.assign("A", node(3), false); // a renamed node under a stored name
    EXPECT_FALSE(map.namesAreNodeNames());
    map.assign("C", node(4), true);
    EXPECT_FALSE(map.namesAreNodeNames()) << "stays false for the rest of the build";
    EXPECT_EQ(map.find("A"), node(3));
}

/*
 * Builds a small tree of nodes and checks the path of each, from the top row's empty one to a path
 * three names deep.
 */
#include "Editor/Inspector/TreeNode.h"

#include <gtest/gtest.h>

TEST(TreeNode, pathIsTheNamesBelowTheTopRowJoinedBySlashes)
{
    TreeNode top("Assets", nullptr);
    TreeNode props("Props", &top);
    TreeNode crates("Crates", &props);
    TreeNode crate("Crate.prefab", &crates);
    TreeNode rock("Rock.png", &top);
    EXPECT_EQ("", top.getPath());
    EXPECT_EQ("Props", props.getPath());
    EXPECT_EQ("Props/Crates/Crate.prefab", crate.getPath());
    EXPECT_EQ("Rock.png", rock.getPath());
}

/*
 * A table of node names and indices checks the escaped file name, the earlier form of that name,
 * and that no two rows end up with the same file.
 */
#include "Engine/Scene/LightmapFiles.h"

#include <gtest/gtest.h>

#include <set>

// Node names from a scene file become plain file names inside the lightmap folder, and two objects never share one.
TEST(LightmapFiles, aNodeNameBecomesAPlainFileNameAndNoTwoObjectsShareOne)
{
    const struct
    {
        std::string node;
        int index;
        const char* file;
        // Name and index run together here: "A1" with 0 and "A" with 10 both gave "A10.png". Empty
        // for names with a slash, backslash or control character, and for ".." and "".
        const char* earlier;
    } cases[] = {
        {"Crate", 0, "Crate_0.png", "Crate0.png"},
        {"A1", 0, "A1_0.png", "A10.png"},
        {"A", 10, "A_10.png", "A10.png"},
        {"../../../../Escape", 0, "..%2F..%2F..%2F..%2FEscape_0.png", ""},
        {"back\\slash", 2, "back%5Cslash_2.png", ""},
        {std::string("nul\0x", 5), 0, "nul%00x_0.png", ""},
        {"tab\there", 1, "tab%09here_1.png", ""},
        {"100%", 3, "100%25_3.png", "100%3.png"},
        {"..", 0, ".._0.png", ""},
        {"", 4, "_4.png", ""},
        {"Stein öl", 0, "Stein öl_0.png", "Stein öl0.png"},
    };
    std::set<std::string> names;
    for (const auto& item : cases)
    {
        const std::string file = LightmapFiles::fileName(item.node, item.index);
        EXPECT_EQ(file, item.file) << item.node;
        EXPECT_EQ(file.find('/'), std::string::npos);
        EXPECT_EQ(LightmapFiles::earlierFileName(item.node, item.index), item.earlier) << item.node;
        names.insert(file);
    }
    EXPECT_EQ(names.size(), sizeof cases / sizeof cases[0]) << "every object has a file of its own";
    // The percent sign is escaped too, so "a/b" turns into "a%2Fb" while "a%2Fb" turns into
    // "a%252Fb".
    EXPECT_NE(LightmapFiles::fileName("a/b", 0), LightmapFiles::fileName("a%2Fb", 0));
}

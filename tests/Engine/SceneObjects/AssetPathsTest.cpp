/*
 * Runs resolveAssetPath over a table of relative paths and compares each result with the expected
 * full path, or with an empty string for a refusal.
 */
#include "Engine/Scene/AssetPaths.h"

#include <gtest/gtest.h>

namespace
{
struct PathCase
{
    const char* relative;
    const char* expected; // empty: refused
};

// Dots count as a step up only when they form a whole path component: "..Button.png" is an
// ordinary file name. "Textures/.." stays inside but names the assets folder itself, and is
// refused.
const PathCase pathCases[] = {
    {"Textures/Button.png", "/project/Assets/Textures/Button.png"},
    {"Textures/./Button.png", "/project/Assets/Textures/Button.png"},
    {"Textures/Old/../Button.png", "/project/Assets/Textures/Button.png"},
    {"Textures\\Button.png", "/project/Assets/Textures/Button.png"},
    {"Textures//Button.png", "/project/Assets/Textures/Button.png"},
    {"Textures/..Button.png", "/project/Assets/Textures/..Button.png"},
    {"../Settings/Main.settings", ""},
    {"Textures/../../Outside.png", ""},
    {"..\\Outside.png", ""},
    {"a/b/../../../Outside.png", ""},
    {"/etc/passwd", ""},
    {"\\\\server\\share\\x.png", ""},
    {"C:/Windows/x.png", ""},
    {"Textures/..", ""},
    {"", ""},
};
}

TEST(AssetPaths, pathsAreResolvedInsideTheAssetsFolderAndThoseThatLeaveItAreRefused)
{
    for (const PathCase& test : pathCases)
        EXPECT_EQ(resolveAssetPath(test.relative, "/project/Assets/"), test.expected) << test.relative;
}

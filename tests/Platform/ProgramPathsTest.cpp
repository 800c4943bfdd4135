/*
 * Checks the program's folder against the link Linux keeps to the running executable, and the user
 * data folder against XDG_DATA_HOME and HOME. The tests point these variables at a temporary
 * folder through a guard object, so the folders that get created stay out of the real home.
 */
#include "Platform/ProgramPaths.h"

#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace
{
// Sets or clears an environment variable for one test and restores it afterwards.
class EnvironmentVariable
{
public:
    EnvironmentVariable(const char* name, const char* value) : name(name)
    {
        // The text is copied, since changing the variable may invalidate the pointer getenv
        // returned. A variable that was not set leaves previous empty, and the destructor then
        // unsets it.
        if (const char* old = std::getenv(name))
            previous = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvironmentVariable()
    {
        if (previous)
            setenv(name, previous->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* name;
    std::optional<std::string> previous;
};
}

TEST(ProgramPathsTest, ProgramFolderIsTheFolderOfTheRunningExecutable)
{
    const std::string folder = Platform::programFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(folder.front(), '/');
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(folder, executable.parent_path().string() + "/");
    EXPECT_TRUE(std::filesystem::exists(folder + executable.filename().string()));
}

TEST(ProgramPathsTest, UserDataFolderFollowsXdgDataHomeAndIsCreated)
{
    TempFolder temp;
    EnvironmentVariable dataHome("XDG_DATA_HOME", (temp.path() + "data").c_str());
    const std::string folder = Platform::userDataFolder();
    EXPECT_EQ(folder, temp.path() + "data/OrvikEngine/");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST(ProgramPathsTest, UserDataFolderDefaultsToLocalShareInHome)
{
    TempFolder temp;
    EnvironmentVariable home("HOME", temp.path().c_str());
    // Unset, empty and relative values must all lead to the default below HOME.
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/path"})
    {
        EnvironmentVariable dataHome("XDG_DATA_HOME", value);
        const std::string folder = Platform::userDataFolder();
        EXPECT_EQ(folder, temp.path() + ".local/share/OrvikEngine/") << (value ? value : "(unset)");
        EXPECT_TRUE(std::filesystem::is_directory(folder));
    }
}

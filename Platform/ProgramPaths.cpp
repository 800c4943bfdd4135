/*
 * Finds the program's own location through /proc/self/exe and the user's data folder through the
 * environment, with the password database as a fallback. Folders are returned with a closing "/",
 * so callers can append a file name directly.
 */
#include "Platform/ProgramPaths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace Platform
{
namespace
{
// An empty folder becomes "/".
std::string withTrailingSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// An empty HOME counts as unset. The last resort, "/tmp", keeps the result from being blank when
// neither source names a home.
std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return home;
    if (const passwd* entry = getpwuid(getuid()))
        if (entry->pw_dir != nullptr)
            return entry->pw_dir;
    return "/tmp";
}
}

std::string programFolder()
{
    std::error_code error;
    // The error_code overload reports an unreadable link through `error` instead of throwing.
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return withTrailingSlash(executable.parent_path().string());
}

std::string programPath()
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : executable.string();
}

std::string userDataFolder()
{
    std::string base;
    // The XDG base-directory rules ignore a relative value.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/')
        base = dataHome;
    else
        base = withTrailingSlash(homeFolder()) + ".local/share";

    // With XDG_DATA_HOME unset and HOME at "/home/u", this gives
    // "/home/u/.local/share/OrvikEngine/".
    std::string folder = withTrailingSlash(base) + "OrvikEngine/";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return folder;
}
}

/*
 * Creates a uniquely named folder, reads and writes files below it, and deletes the tree at
 * destruction. Set-up and file failures throw, while clean-up reports through error codes.
 */
#include "TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

TempFolder::TempFolder(const std::string& prefix)
{
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR gives "/tmp", so back() below has a character to read. With TMPDIR
    // "/var/tmp" and prefix "a" the pattern becomes "/var/tmp/a-XXXXXX".
    std::string pattern = (base != nullptr && base[0] != '\0') ? base : "/tmp";
    if (pattern.back() != '/')
        pattern += '/';
    pattern += prefix + "-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, null-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr)
        throw std::runtime_error("TempFolder: cannot create " + pattern);
    folder = std::string(name.data()) + "/";
}

TempFolder::~TempFolder()
{
    std::error_code error;
    fs::remove_all(folder, error);
    if (!error)
        return;
    // A test may have taken write or search rights away from a folder; give them back and try again.
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
    {
        std::error_code ignored;
        // is_directory follows links, so links are excluded to leave folders outside the tree
        // unchanged. The rights are added before increment() tries to enter the folder.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    error.clear();
    // The iterator visits only the contents, so the top folder gets its rights separately.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(folder, error);
}

std::string TempFolder::writeFile(const std::string& relative, const std::string& bytes) const
{
    const fs::path full = fs::path(folder) / relative;
    fs::create_directories(full.parent_path());
    std::ofstream file(full, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the check below also catches a write that fails late.
    file.close();
    if (!file)
        throw std::runtime_error("TempFolder: cannot write " + full.string());
    return full.string();
}

std::string TempFolder::readFile(const std::string& relative) const
{
    const std::string full = folder + relative;
    std::ifstream file(full, std::ios::binary);
    if (!file)
        throw std::runtime_error("TempFolder: cannot read " + full);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

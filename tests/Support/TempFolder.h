#pragma once

#include <string>

// A fresh folder for one test, under $TMPDIR (default /tmp), removed with everything in it at destruction.
class TempFolder
{
public:
    // `prefix` starts the folder's name, to tell the tests' folders apart.
    explicit TempFolder(const std::string& prefix = "orvik-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder's absolute path, ending in "/".
    const std::string& path() const { return folder; }
    // path() followed by `relative`.
    std::string filePath(const std::string& relative) const { return folder + relative; }
    // Writes `bytes` exactly (creating missing folders on the way) and returns the full path; throws on failure.
    std::string writeFile(const std::string& relative, const std::string& bytes) const;
    // The file's bytes; throws when it cannot be read.
    std::string readFile(const std::string& relative) const;

private:
    std::string folder;
};

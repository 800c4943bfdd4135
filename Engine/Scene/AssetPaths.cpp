/*
 * Splits a stored asset path at its separators, folds the parts on a stack and joins what is left
 * onto the assets folder. Refusal at any stage comes back as an empty string. The one-argument
 * form adds the engine's folder and the error log, and confineAssetPath uses it only as a
 * yes-or-no test.
 */
#include "Engine/Scene/AssetPaths.h"

#include "Engine/Services/Engine.h"

#include <OgreLogManager.h>

#include <vector>

namespace
{
bool isSeparator(char c)
{
    // Stored paths may use either separator.
    return c == '/' || c == '\\';
}

bool isAbsolute(const std::string& path)
{
    if (isSeparator(path[0]))
        return true;
    // One character and a colon are enough, so "C:x" is refused as well as "C:/x".
    return path.size() >= 2 && path[1] == ':'; // a drive letter
}

// The path's folders with "." and ".." folded; false when ".." climbs above the start.
bool normalise(const std::string& path, std::vector<std::string>& parts)
{
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = start;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        const std::string part = path.substr(start, end - start);
        if (part == "..")
        {
            // Checked at each step, not on the final depth: "a/../../b" fails at its second "..",
            // while "a/../b" folds to "b".
            if (parts.empty())
                return false;
            parts.pop_back();
        }
        else if (!part.empty() && part != ".")
        {
            parts.push_back(part);
        }
        start = end + 1;
    }
    return true;
}

void logRefusal(const std::string& relative)
{
    if (Ogre::LogManager* log = Ogre::LogManager::getSingletonPtr())
        log->logError("AssetPaths: the path '" + relative + "' leaves the assets folder and is not opened");
}
}

std::string resolveAssetPath(const std::string& relative, const std::string& assetsFolder)
{
    if (relative.empty() || isAbsolute(relative))
        return std::string();
    std::vector<std::string> parts;
    // A path that folds to nothing, such as "." or "a/..", names the assets folder itself and is
    // refused too.
    if (!normalise(relative, parts) || parts.empty())
        return std::string();
    std::string full = assetsFolder;
    for (size_t index = 0; index < parts.size(); ++index)
    {
        if (index > 0)
            full += '/';
        full += parts[index];
    }
    return full;
}

std::string resolveAssetPath(const std::string& relative)
{
    std::string full = resolveAssetPath(relative, engine.getAssetsPath());
    if (full.empty() && !relative.empty())
        logRefusal(relative);
    return full;
}

std::string confineAssetPath(const std::string& relative)
{
    if (relative.empty())
        return relative;
    // The caller gets its own spelling back, not the folded one: "a/./b" stays as it is.
    return resolveAssetPath(relative).empty() ? std::string() : relative;
}

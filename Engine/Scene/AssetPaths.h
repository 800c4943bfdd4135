#pragma once

#include <string>

// Paths read from scene, prefab and settings files are asset paths, relative to the project's assets folder. They
// are resolved here so that a damaged or hostile file cannot make the engine open anything outside that folder.

// The full path of `relative` inside `assetsFolder` (which ends in "/"), with "." and ".." folded lexically and
// "/" separators; empty when the path is absolute, leaves the folder or is empty. The check is lexical, so
// symbolic links inside the folder still work: the user may link shared folders in on purpose.
std::string resolveAssetPath(const std::string& relative, const std::string& assetsFolder);
// The same inside the engine's assets folder; a refused path logs an error naming it.
std::string resolveAssetPath(const std::string& relative);
// The asset path to hand to OGRE's "Assets" group: `relative` unchanged when it stays inside the assets folder,
// else empty with a log error. An empty path stays empty without an error.
std::string confineAssetPath(const std::string& relative);

#pragma once

#include <string>

// Material and ".cubemap" scripts are read by OGRE's script compiler with the engine's own words added, so their
// targets start the whole engine once, on a GL window (under Xvfb), in a project folder of their own.
void startEngineForScripts();
// Compiles the bytes as a script of that file name into the group "FuzzScripts"; true when it made at least one
// resource. Everything made is removed again, so every input starts from the same state.
bool compileScript(const std::string& fileName, const std::string& bytes);

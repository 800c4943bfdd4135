#pragma once

#include <random>
#include <string>
#include <vector>

// Material, ".cubemap" and ".particle" scripts are read by OGRE's script compiler with the engine's own words added, so their
// targets start the whole engine once, on a GL window (under Xvfb), in a project folder of their own.
void startEngineForScripts();
// Compiles the bytes as a script of that file name into the group "FuzzScripts"; true when it made at least one
// resource or particle template. Everything made is removed again, so every input starts from the same state.
bool compileScript(const std::string& fileName, const std::string& bytes);
// One change in the script's structure: a block opened, closed, added whole or doubled; a property line of OGRE's,
// the engine's or the cubemaps' words added with too few, too many or odd values; a line's values cut or
// extended; a variable put somewhere. The material, cubemap and particle targets share it.
void mutateScript(std::string& bytes, std::mt19937_64& random);
// Inputs that crashed the script compiler once (as ".material", ".cubemap" and ".particle" scripts alike).
std::vector<std::string> scriptFaultSeeds();

#pragma once

#include <string>
#include <vector>

// One fuzz target per reader of outside bytes. Each target's source defines these two; FuzzDriver.cpp mutates the
// seeds and feeds the results to the reader until the time is up or the reader fails.

// Files made by the project's own writer: the starting points of the mutations.
std::vector<std::string> fuzzSeeds();
// Reads the bytes as the program reads such a file: true when they are read, false when they are refused in the
// reader's documented way. Anything else (a sanitizer report, an unexpected exception) is a finding.
bool fuzzRead(const std::string& bytes);

#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

// One fuzz target per reader of outside bytes. Each target's source defines these two; FuzzDriver.cpp mutates the
// seeds and feeds the results to the reader until the time is up or the reader fails.

// Files made by the project's own writer: the starting points of the mutations.
std::vector<std::string> fuzzSeeds();
// Reads the bytes as the program reads such a file: true when they are read, false when they are refused in the
// reader's documented way. Anything else (a sanitizer report, an unexpected exception) is a finding.
bool fuzzRead(const std::string& bytes);

// Optional in a target. Inputs that once crashed the reader: read after the seeds (they may be refused, never
// crash) and mutated like them.
std::vector<std::string> fuzzFaultSeeds() __attribute__((weak));
// Optional in a target. A mutation that knows the format (its blocks, its lines, its fields), so that the inputs
// reach past the first check that plain byte changes trip; the driver uses it for about half of the steps.
void fuzzMutate(std::string& bytes, std::mt19937_64& random) __attribute__((weak));

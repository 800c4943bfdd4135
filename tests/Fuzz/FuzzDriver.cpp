// A seeded mutation loop around one reader, built with the sanitizers: it writes the writer's seeds into the
// corpus folder, then mutates them at random and reads each result until the time is up. The input that makes a
// sanitizer stop the program (or escapes as an unexpected exception) is saved in the findings folder.
//
//   FuzzX <corpus folder> <findings folder> <seconds>   fuzz; prints the executions and findings
//   FuzzX --replay <file>...                              reads the given files once each (to reproduce a finding)

#include "FuzzTarget.h"

#include <sanitizer/common_interface_defs.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace
{
std::string findingsFolder;
std::string targetName;
const std::string* current = nullptr;
unsigned long long executions = 0;

std::uint64_t fnv1a(const std::string& bytes)
{
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned char byte : bytes)
        hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Runs when a sanitizer ends the program, on an exception that escapes the reader, and on an abort (Mono, which
// the script targets start, takes segmentation faults over and aborts after its report).
void saveFinding()
{
    static bool saved = false;
    if (!current || findingsFolder.empty() || saved)
        return;
    saved = true;
    char name[64];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(fnv1a(*current)));
    const std::string path = findingsFolder + "/" + targetName + "-" + name;
    writeFile(path, *current);
    std::fprintf(stderr, "%s: finding after %llu executions saved as %s\n", targetName.c_str(), executions,
                 path.c_str());
}

class Mutator
{
public:
    explicit Mutator(std::uint64_t seed) : random(seed) {}

    std::string mutate(std::string bytes, const std::vector<std::string>& corpus)
    {
        const int steps = 1 + static_cast<int>(below(4));
        for (int step = 0; step < steps; ++step)
        {
            if (fuzzMutate && below(2))
                fuzzMutate(bytes, random);
            else
                mutateOnce(bytes, corpus);
        }
        return bytes;
    }

private:
    std::size_t below(std::size_t limit) { return limit == 0 ? 0 : random() % limit; }

    void mutateOnce(std::string& bytes, const std::vector<std::string>& corpus)
    {
        static const std::uint32_t interesting[] = {0,      1,          2,          0x7f,       0x80, 0xff, 0x100,
                                                    0xffff, 0x7fffffff, 0x80000000, 0xffffffff, 48,   255,  256};
        const std::size_t size = bytes.size();
        switch (below(9))
        {
        case 0: // flip a bit
            if (size)
                bytes[below(size)] ^= static_cast<char>(1 << below(8));
            break;
        case 1: // a random byte
            if (size)
                bytes[below(size)] = static_cast<char>(random());
            break;
        case 2: // an interesting byte
            if (size)
                bytes[below(size)] = static_cast<char>(interesting[below(std::size(interesting))]);
            break;
        case 3: // an interesting little-endian 2- or 4-byte number
        {
            const std::size_t width = below(2) ? 4 : 2;
            if (size >= width)
            {
                const std::uint32_t value = interesting[below(std::size(interesting))];
                const std::size_t at = below(size - width + 1);
                for (std::size_t byte = 0; byte < width; ++byte)
                    bytes[at + byte] = static_cast<char>(value >> (8 * byte));
            }
            break;
        }
        case 4: // add or subtract a little
            if (size)
                bytes[below(size)] += static_cast<char>(static_cast<int>(below(33)) - 16);
            break;
        case 5: // cut the end off
            if (size)
                bytes.resize(below(size));
            break;
        case 6: // remove a range
            if (size)
            {
                const std::size_t at = below(size);
                bytes.erase(at, 1 + below(std::min<std::size_t>(size - at, 64)));
            }
            break;
        case 7: // repeat a range
            if (size)
            {
                const std::size_t at = below(size);
                bytes.insert(below(size + 1), bytes.substr(at, 1 + below(std::min<std::size_t>(size - at, 64))));
            }
            break;
        default: // splice in a piece of another input
        {
            const std::string& other = corpus[below(corpus.size())];
            if (!other.empty() && size)
            {
                const std::size_t from = below(other.size());
                const std::size_t length = 1 + below(std::min<std::size_t>(other.size() - from, 256));
                bytes.replace(below(size), length, other, from, length);
            }
            break;
        }
        }
    }

    std::mt19937_64 random;
};
}

int main(int argc, char** argv)
{
    targetName = argv[0];
    targetName = targetName.substr(targetName.find_last_of('/') + 1);
    std::set_terminate(
        []
        {
            saveFinding();
            std::fprintf(stderr, "%s: an exception escaped the reader\n", targetName.c_str());
            std::abort();
        });
    __sanitizer_set_death_callback(saveFinding);
    std::signal(SIGABRT,
                [](int signal)
                {
                    saveFinding();
                    std::signal(signal, SIG_DFL);
                    std::raise(signal);
                });

    if (argc >= 2 && std::string(argv[1]) == "--replay")
    {
        fuzzSeeds(); // a target may set up what its reader needs while it makes its seeds
        for (int index = 2; index < argc; ++index)
        {
            const std::string bytes = readFile(argv[index]);
            current = &bytes;
            fuzzRead(bytes);
        }
        std::printf("%s: %d files read\n", targetName.c_str(), argc - 2);
        return 0;
    }
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: %s <corpus folder> <findings folder> <seconds> | --replay <file>...\n", argv[0]);
        return 2;
    }
    const std::string corpusFolder = argv[1];
    findingsFolder = argv[2];
    const double seconds = std::atof(argv[3]);

    std::vector<std::string> corpus = fuzzSeeds();
    for (std::size_t index = 0; index < corpus.size(); ++index)
        writeFile(corpusFolder + "/seed-" + std::to_string(index), corpus[index]);
    // A seed that is refused is a reader that refuses its own writer's file: a finding too.
    for (const std::string& seed : corpus)
    {
        current = &seed;
        if (!fuzzRead(seed))
        {
            saveFinding();
            std::fprintf(stderr, "%s: the reader refuses a seed its own writer made\n", targetName.c_str());
            return 1;
        }
        ++executions;
    }
    if (fuzzFaultSeeds)
        for (const std::string& fault : fuzzFaultSeeds())
        {
            current = &fault;
            fuzzRead(fault);
            ++executions;
            corpus.push_back(fault);
        }

    // ORVIK_FUZZ_SEED repeats a run's mutations (CI fixes it, so a landing is not decided by chance); the seed is
    // printed so that any run can be repeated.
    const char* fixedSeed = std::getenv("ORVIK_FUZZ_SEED");
    const std::uint64_t seed = fixedSeed ? std::strtoull(fixedSeed, nullptr, 10) : std::random_device{}();
    std::printf("%s: mutation seed %llu\n", targetName.c_str(), static_cast<unsigned long long>(seed));
    Mutator mutator(seed);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end)
    {
        for (int batch = 0; batch < 64; ++batch)
        {
            const std::string input = mutator.mutate(corpus[executions % corpus.size()], corpus);
            current = &input;
            fuzzRead(input);
            current = nullptr;
            ++executions;
        }
    }
    // Flushed now: the leak check at exit ends the program without flushing when it reports.
    std::printf("%s: %llu executions, 0 findings\n", targetName.c_str(), executions);
    std::fflush(stdout);
    return 0;
}

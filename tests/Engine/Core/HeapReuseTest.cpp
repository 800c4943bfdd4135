#include "Engine/Core/HeapReuse.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Faults taken while 64 MB are allocated in blocks of a scene's sizes and written once, as a load writes them.
long faultsToFill(std::vector<void*>& blocks, std::size_t blockBytes)
{
    const long before = minorFaults();
    for (std::size_t filled = 0; filled < (std::size_t{64} << 20); filled += blockBytes)
    {
        blocks.push_back(std::malloc(blockBytes));
        std::memset(blocks.back(), 1, blockBytes);
    }
    return minorFaults() - before;
}
}

// A scene cleared and the next one loaded: the memory the first gave back is taken again without a fault per page.
TEST(HeapReuse, memoryFreedByOneLoadIsTakenAgainByTheNextWithoutFaultingItIn)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator takes the place of glibc's, whose settings this is about";
#endif
    HeapReuse::keepFreedMemory();
    for (const std::size_t blockBytes : {std::size_t{1024}, std::size_t{256} << 10, std::size_t{4} << 20})
    {
        SCOPED_TRACE(blockBytes);
        std::vector<void*> blocks;
        const long first = faultsToFill(blocks, blockBytes);
        for (void* block : blocks)
            std::free(block);
        blocks.clear();
        const long second = faultsToFill(blocks, blockBytes);
        for (void* block : blocks)
            std::free(block);
        const long pages = (64 << 20) / 4096;
        EXPECT_LT(second, pages / 10) << "the first fill took " << first;
    }
}

#include "Engine/Core/HeapReuse.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace HeapReuse
{
void keepFreedMemory()
{
    // Setting either turns off glibc's own adjustment, which would give back anything above twice the last
    // freed large block.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(HEAP_BLOCK_LIMIT));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(KEPT_FREE_BYTES));
}

void preferHugePages(void* data, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    if (!data || bytes < HUGE_BLOCK_BYTES)
        return;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    // Advice only: a kernel without huge pages leaves the block as it is.
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}
}

#pragma once

#include <cstddef>

// The engine builds and clears whole scenes. By default glibc hands a cleared scene's memory back to the kernel, and
// the next load takes a page fault for every 4 KB of it again: a fifth of loading a scene that replaces another.
namespace HeapReuse
{
// Blocks up to the largest that glibc will take from its heap come from there, and up to `KEPT_FREE_BYTES` of freed
// memory at the heap's top stay with the process for the next allocations. Called once at start-up.
void keepFreedMemory();
// A block of at least `HUGE_BLOCK_BYTES` is a mapping of its own; one that is about to be filled whole asks for
// huge pages, so that filling it takes a fault per 2 MB instead of per 4 KB. Smaller blocks are left as they are.
void preferHugePages(void* data, std::size_t bytes);

constexpr std::size_t KEPT_FREE_BYTES = std::size_t{512} << 20;
constexpr std::size_t HEAP_BLOCK_LIMIT = std::size_t{32} << 20; // glibc's upper bound for heap blocks
constexpr std::size_t HUGE_BLOCK_BYTES = HEAP_BLOCK_LIMIT;
}

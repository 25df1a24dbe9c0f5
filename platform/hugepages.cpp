#include "platform/hugepages.h"
#include "platform/heapreserve.h"

#include <cstdint>
#include <memory>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

void global_memory::advise_huge_pages(void* data, std::size_t bytes)
{
    constexpr std::uintptr_t kHuge = std::uintptr_t{1} << 21;
    if (!data || bytes < 4 * kHuge)
        return;
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHuge - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

bool global_memory::make_present(void* data, std::size_t bytes)
{
#ifndef MADV_POPULATE_WRITE
    constexpr int MADV_POPULATE_WRITE = 23;
#endif
    constexpr std::size_t kSmallest = std::size_t{64} << 10;
    if (!data || bytes < kSmallest)
        return false;
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    // The pages are made present as the first write would make them, their
    // contents kept; a page present already is passed over.
    return to > from && ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) == 0;
}

void global_memory::keep_heap_in_huge_pages(std::size_t reserve)
{
    constexpr std::size_t kLargestHeapBlock = std::size_t{32} << 20;
    constexpr std::size_t kGrowingBlock = std::size_t{1} << 20;
    if (reserve > kLargestHeapBlock * 16)
        return;
    ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargestHeapBlock));
    ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(reserve));
    ::mallopt(M_TOP_PAD, static_cast<int>(reserve));
    // A block larger than what the heap has left grows it by the block and
    // the pad: the range from the block to the heap's end is the reserve.
    // (An allocator not using the program break leaves it alone.)
    void* grown = ::malloc(kGrowingBlock);
    if (!grown)
        return;
    const auto from = reinterpret_cast<std::uintptr_t>(grown);
    const auto to = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    ::free(grown);
    if (to > from && to - from <= reserve + 2 * kGrowingBlock)
        advise_huge_pages(grown, to - from);
}

void global_memory::HugeBlockFree::operator()(void* data) const
{
    if (data)
        ::munmap(data, bytes);
}

global_memory::HugeBlock global_memory::huge_block(std::size_t bytes)
{
    constexpr std::size_t kHuge = std::size_t{1} << 21;
    if (bytes == 0 || bytes > SIZE_MAX - 2 * kHuge)
        return HugeBlock(nullptr, HugeBlockFree{});
    const std::size_t size = (bytes + kHuge - 1) & ~(kHuge - 1);
    // Mapped a huge page larger, the part before the first huge page and
    // after the block given back.
    void* mapped = ::mmap(nullptr, size + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return HugeBlock(nullptr, HugeBlockFree{});
    const auto at = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t from = (at + kHuge - 1) & ~(kHuge - 1);
    if (from > at)
        ::munmap(mapped, from - at);
    if (at + kHuge > from)
        ::munmap(reinterpret_cast<void*>(from + size), at + kHuge - from);
    ::madvise(reinterpret_cast<void*>(from), size, MADV_HUGEPAGE);
    return HugeBlock(reinterpret_cast<std::byte*>(from), HugeBlockFree{size});
}

#include "platform/hugepages.h"
#include "platform/heapreserve.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>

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

namespace {

// The start and end of the mapping of /proc/self/maps holding the address;
// false when none does.
bool mapping_holding(std::uintptr_t at, std::uintptr_t& from, std::uintptr_t& to)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> maps(std::fopen("/proc/self/maps", "r"), &std::fclose);
    if (!maps)
        return false;
    char line[512];
    while (std::fgets(line, sizeof line, maps.get())) {
        unsigned long a = 0, b = 0;
        if (std::sscanf(line, "%lx-%lx", &a, &b) == 2 && at >= a && at < b) {
            from = a;
            to = b;
            return true;
        }
    }
    return false;
}

}  // namespace

void global_memory::keep_thread_heap_in_huge_pages()
{
    // A heap of a thread's own is a mapping of this size starting on a
    // multiple of it, its blocks within (the C library's layout of the heaps
    // of threads); the program's heap lies below the break.
    constexpr std::uintptr_t kThreadHeap = std::uintptr_t{64} << 20;
    thread_local bool asked = false;
    if (asked)
        return;
    asked = true;
    void* probe = ::malloc(64);
    if (!probe)
        return;
    const auto at = reinterpret_cast<std::uintptr_t>(probe);
    ::free(probe);
    if (at < reinterpret_cast<std::uintptr_t>(::sbrk(0)))
        return;
    const std::uintptr_t base = at & ~(kThreadHeap - 1);
    // The heaps given huge pages (a heap stays where it is while the program
    // lives).
    static std::mutex guard;
    static std::set<std::uintptr_t> given;
    const std::lock_guard<std::mutex> lock(guard);
    if (given.count(base))
        return;
    // Only a mapping of the heap's own layout is advised: one starting at
    // the base and ending within the heap's size.
    std::uintptr_t from = 0, to = 0;
    if (!mapping_holding(at, from, to) || from != base || to - from > kThreadHeap)
        return;
    if (::madvise(reinterpret_cast<void*>(base), kThreadHeap, MADV_HUGEPAGE) == 0)
        given.insert(base);
}

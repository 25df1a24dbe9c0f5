#include "platform/heapreserve.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>

#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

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
    // lives). Kept for the program's whole life, past the destruction of
    // statics (a thread started late may still ask), and held across a
    // fork: a child forked while another thread asks finds it free.
    static std::mutex& guard = [] () -> std::mutex& {
        static std::mutex* m = new std::mutex;
        ::pthread_atfork([] { m->lock(); }, [] { m->unlock(); }, [] { m->unlock(); });
        return *m;
    }();
    static std::set<std::uintptr_t>& given = *new std::set<std::uintptr_t>;
    const std::lock_guard<std::mutex> lock(guard);
    if (given.count(base))
        return;
    // Only the heap's own range is advised, where the mapping holding the
    // probe holds its base: the heap's mapping, which starts there, or one
    // the kernel made of it and the heap of another thread lying just below
    // (heaps side by side, their mappings alike, are one mapping).
    std::uintptr_t from = 0, to = 0;
    if (!mapping_holding(at, from, to) || from > base)
        return;
    if (::madvise(reinterpret_cast<void*>(base), kThreadHeap, MADV_HUGEPAGE) != 0)
        return;
    given.insert(base);
    // The heap's first blocks (the probe's, the C library's own) were
    // written before the advice, in small pages: the rest of the first huge
    // page's range would fault in a small page at a time, each first touch
    // dear. That range is made one huge page now, its blocks kept (where
    // the kernel cannot, it stays as it is).
#ifndef MADV_COLLAPSE
    constexpr int MADV_COLLAPSE = 25;
#endif
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    if (to - base >= kHugePage)
        ::madvise(reinterpret_cast<void*>(base), kHugePage, MADV_COLLAPSE);
}

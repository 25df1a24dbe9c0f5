#include "platform/heapreserve.h"
#include "platform/hugepages.h"

#include <algorithm>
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

// A heap of a thread's own is a mapping of this size starting on a
// multiple of it, its blocks within (the C library's layout of the heaps of
// threads); the program's heap lies below the break.
constexpr std::uintptr_t kThreadHeap = std::uintptr_t{64} << 20;
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

// The heaps given huge pages (a heap stays where it is while the program
// lives), by their starts. Kept for the program's whole life, past the
// destruction of statics (a thread started late may still ask), and held
// across a fork: a child forked while another thread asks finds it free.
struct GivenHeaps {
    std::mutex& guard;
    std::set<std::uintptr_t>& starts;
};
GivenHeaps given_heaps()
{
    static std::mutex& guard = []() -> std::mutex& {
        static std::mutex* m = new std::mutex;
        ::pthread_atfork([] { m->lock(); }, [] { m->unlock(); }, [] { m->unlock(); });
        return *m;
    }();
    static std::set<std::uintptr_t>& starts = *new std::set<std::uintptr_t>;
    return {guard, starts};
}

// Whether the calling thread's heap is its own and kept in huge pages.
bool give_thread_heap_huge_pages();

// Whether a block lies within one heap of a thread's own, given huge pages
// where the program asks for them (a block mapped apart would be handed
// back as it is freed).
bool in_given_heap(std::uintptr_t from, std::uintptr_t to)
{
    const GivenHeaps given = given_heaps();
    const std::lock_guard<std::mutex> lock(given.guard);
    return (from & ~(kThreadHeap - 1)) == ((to - 1) & ~(kThreadHeap - 1)) &&
           given.starts.count(from & ~(kThreadHeap - 1)) != 0;
}

}  // namespace

bool global_memory::keep_thread_heap_in_huge_pages()
{
    thread_local bool asked = false, kept = false;
    if (!asked) {
        asked = true;
        kept = give_thread_heap_huge_pages();
    }
    return kept;
}

bool global_memory::make_thread_heap_room_present(std::size_t bytes, const std::function<bool()>& leave)
{
    if (bytes < kHugePage || !keep_thread_heap_in_huge_pages())
        return true;
    void* block = ::malloc(bytes);
    if (!block)
        return true;
    // Written only where it lies within one heap given huge pages: a block
    // mapped apart (a heap set up to map blocks this large on their own)
    // would be handed back as it is freed.
    const auto from = reinterpret_cast<std::uintptr_t>(block);
    const auto to = from + bytes;
    const bool kept = in_given_heap(from, to);
    bool whole = true;
    if (kept) {
        // A huge page at a time, made present in one call and each page then
        // read from here (see global_memory::read_each_page): about half what
        // a fault a page costs on a machine that hands freed memory back to
        // its host. Where that cannot be done (a small piece, a kernel
        // without the call), a byte a page is written: where the kernel had
        // no huge page to give, each small page is made present too.
        const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        volatile char* const at = static_cast<volatile char*>(block);
        for (std::uintptr_t piece = from; piece < to;) {
            if (piece != from && leave()) {
                whole = false;
                break;
            }
            const std::uintptr_t end = std::min(to, (piece & ~(kHugePage - 1)) + kHugePage);
            if (!global_memory::make_present_and_read(reinterpret_cast<void*>(piece), end - piece))
                for (std::uintptr_t p = piece; p < end; p = (p & ~(page - 1)) + page)
                    at[p - from] = 0;
            piece = end;
        }
    }
    ::free(block);
    return whole;
}

void global_memory::keep_thread_heap_top_present(std::size_t ahead)
{
    // The range last made present ahead on this thread: while the heap's
    // next block lies in it, nothing is asked of the system.
    thread_local std::uintptr_t ready_from = 0, ready_to = 0;
    if (ahead == 0 || !heap_keeps_freed_memory() || !keep_thread_heap_in_huge_pages())
        return;
    // The heap's next memory is where a block of that size comes from (its
    // free top mostly, grown to hold it); given back at once, it joins that
    // free memory again, its pages made present meanwhile.
    void* block = ::malloc(ahead);
    if (!block)
        return;
    const auto from = reinterpret_cast<std::uintptr_t>(block);
    if ((from < ready_from || from + ahead / 2 > ready_to) && in_given_heap(from, from + ahead)) {
        global_memory::make_present_and_read(block, ahead);
        ready_from = from;
        ready_to = from + ahead;
    }
    ::free(block);
}

namespace {

bool give_thread_heap_huge_pages()
{
    void* probe = ::malloc(64);
    if (!probe)
        return false;
    const auto at = reinterpret_cast<std::uintptr_t>(probe);
    ::free(probe);
    if (at < reinterpret_cast<std::uintptr_t>(::sbrk(0)))
        return false;
    const std::uintptr_t base = at & ~(kThreadHeap - 1);
    const GivenHeaps given = given_heaps();
    const std::lock_guard<std::mutex> lock(given.guard);
    if (given.starts.count(base))
        return true;
    // Only the heap's own range is advised, where the mapping holding the
    // probe holds its base: the heap's mapping, which starts there, or one
    // the kernel made of it and the heap of another thread lying just below
    // (heaps side by side, their mappings alike, are one mapping).
    std::uintptr_t from = 0, to = 0;
    if (!mapping_holding(at, from, to) || from > base)
        return false;
    if (global_memory::advise_huge(reinterpret_cast<void*>(base), kThreadHeap) != 0)
        return false;
    given.starts.insert(base);
    // The heap's first blocks (the probe's, the C library's own) were
    // written before the advice, in small pages: the rest of the first huge
    // page's range would fault in a small page at a time, each first touch
    // dear. That range is made one huge page now, its blocks kept (where
    // the kernel cannot, it stays as it is).
#ifndef MADV_COLLAPSE
    constexpr int MADV_COLLAPSE = 25;
#endif
    if (to - base >= kHugePage && global_memory::huge_pages_asked())
        ::madvise(reinterpret_cast<void*>(base), kHugePage, MADV_COLLAPSE);
    return true;
}

}  // namespace

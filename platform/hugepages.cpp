#include "platform/hugepages.h"
#include "platform/heapreserve.h"
#include <condition_variable>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// -1 not yet found, else 0 or 1.
std::atomic<int> g_huge_pages_asked{-1};

}  // namespace

bool global_memory::free_pages_reported(const char* devices)
{
    // The balloon's device id, and its feature bit for reporting free pages.
    constexpr unsigned long kBalloon = 5;
    constexpr std::size_t kReporting = 5;
    // (A folder that cannot be read through reads as holding no balloon.)
    try {
        std::error_code error;
        for (std::filesystem::directory_iterator entry(devices, error), end; !error && entry != end;
             entry.increment(error)) {
            std::ifstream device(entry->path() / "device");
            unsigned long id = 0;
            if (!(device >> std::hex >> id) || id != kBalloon)
                continue;
            // One character a feature bit, the first bit first.
            std::ifstream features(entry->path() / "features");
            std::string bits;
            if (features >> bits && bits.size() > kReporting && bits[kReporting] == '1')
                return true;
        }
    } catch (const std::exception&) {
    }
    return false;
}

double global_memory::small_page_first_write_us(int pages)
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    if (pages < 1 || page == 0)
        return 0.0;
    const std::size_t bytes = page * static_cast<std::size_t>(pages);
    void* const mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return 0.0;
    // (Small pages whatever the system gives unasked.)
    ::madvise(mapped, bytes, MADV_NOHUGEPAGE);
    volatile char* const at = static_cast<volatile char*>(mapped);
    // The least of the pages' times: a page the system held the thread up
    // on only takes longer.
    double least = 0.0;
    for (int i = 0; i < pages; ++i) {
        const auto from = std::chrono::steady_clock::now();
        at[static_cast<std::size_t>(i) * page] = 1;
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - from;
        least = i == 0 ? took.count() : std::min(least, took.count());
    }
    ::munmap(mapped, bytes);
    return least;
}

bool global_memory::huge_pages_pay(bool free_pages_handed_back, double small_page_us)
{
    // A small page's first write where the system's own page tables are
    // kept apart by the host: 8-13 microseconds, 4-6.5 ms for 2 MB in small
    // pages against 2-4 ms for a huge page the host backs anew. Where the
    // host does not, a small page costs 1-2 microseconds, under a
    // millisecond for 2 MB against 20-30 ms for such a huge page.
    constexpr double kDearSmallPageUs = 4.0;
    return !free_pages_handed_back || small_page_us >= kDearSmallPageUs;
}

bool global_memory::huge_pages_asked()
{
    int asked = g_huge_pages_asked.load(std::memory_order_relaxed);
    if (asked < 0) {
        const bool handed_back = free_pages_reported("/sys/bus/virtio/devices");
        asked = huge_pages_pay(handed_back, handed_back ? small_page_first_write_us(16) : 0.0) ? 1 : 0;
        int unset = -1;
        if (!g_huge_pages_asked.compare_exchange_strong(unset, asked, std::memory_order_relaxed))
            asked = unset;
    }
    return asked == 1;
}

void global_memory::ask_for_huge_pages(bool asked)
{
    g_huge_pages_asked.store(asked ? 1 : 0, std::memory_order_relaxed);
}

int global_memory::advise_huge(void* data, std::size_t bytes)
{
    return ::madvise(data, bytes, huge_pages_asked() ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
}

void global_memory::advise_huge_pages(void* data, std::size_t bytes)
{
    constexpr std::uintptr_t kHuge = std::uintptr_t{1} << 21;
    if (!data || bytes < 4 * kHuge)
        return;
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHuge - 1);
    if (to > from)
        advise_huge(reinterpret_cast<void*>(from), to - from);
}

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{1} << 21;

// The pages wholly in a range, from its first to past its last; none for a
// small range (or a kernel without the call).
struct Pages {
    std::uintptr_t from = 0, to = 0;
};

Pages pages_to_make_present(const void* data, std::size_t bytes)
{
    constexpr std::size_t kSmallest = std::size_t{64} << 10;
    if (!data || bytes < kSmallest)
        return {};
    // (Asked each time, not kept in a static: a child forked while the thread
    // making ranges present first came here would wait on its guard for ever.)
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    return to > from ? Pages{from, to} : Pages{};
}

}  // namespace

bool global_memory::make_present(void* data, std::size_t bytes)
{
#ifndef MADV_POPULATE_WRITE
    constexpr int MADV_POPULATE_WRITE = 23;
#endif
    // In one call: the thread asking holds the map for all of the range, so
    // no other thread's mmap or munmap, queued for it between pieces, holds
    // this thread up in turn (the thread making ranges present behind goes
    // a piece at a time instead, see below).
    const Pages pages = pages_to_make_present(data, bytes);
    return pages.to > pages.from &&
           ::madvise(reinterpret_cast<void*>(pages.from), pages.to - pages.from, MADV_POPULATE_WRITE) == 0;
}

namespace {

// While read_pages reads on this thread, where a fault it takes jumps to
// (null otherwise).
thread_local sigjmp_buf* t_reading_pages = nullptr;
// The handlers of SIGSEGV and SIGBUS the program had before the reading's
// (see pass_fault_on).
struct sigaction g_segv_before {}, g_bus_before {};

// A fault that is not the reading's, handed to the handler there was
// before: a crash is reported as it would have been.
void pass_fault_on(int signal, siginfo_t* info, void* context)
{
    const struct sigaction& before = signal == SIGSEGV ? g_segv_before : g_bus_before;
    if ((before.sa_flags & SA_SIGINFO) != 0 && before.sa_sigaction) {
        before.sa_sigaction(signal, info, context);
        return;
    }
    if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
        before.sa_handler(signal);
        return;
    }
    // (A signal sent, not a fault, to a program ignoring it stays ignored.)
    if (before.sa_handler == SIG_IGN && info && info->si_code <= 0)
        return;
    // The default action, as the handler returns: the process ends as the
    // fault would have ended it.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

void on_fault(int signal, siginfo_t* info, void* context)
{
    if (sigjmp_buf* reading = t_reading_pages) {
        t_reading_pages = nullptr;
        siglongjmp(*reading, 1);
    }
    pass_fault_on(signal, info, context);
}

// Whether the reading's handler is SIGSEGV's and SIGBUS's now.
bool reading_handler_in_place()
{
    const auto ours = [](int signal) {
        struct sigaction now {};
        return ::sigaction(signal, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) != 0 &&
               now.sa_sigaction == on_fault;
    };
    return ours(SIGSEGV) && ours(SIGBUS);
}

// Whether faults while reading pages are caught: the handler is put in
// place once, the handlers there before kept to pass other faults on to.
// Pages are read only while it stays in place (a runtime that keeps its own
// handler whatever is asked, a sanitizer's, or a handler put in place
// after, leaves them unread).
bool reading_guarded()
{
    static const bool installed = [] {
        struct sigaction guard {};
        guard.sa_sigaction = on_fault;
        guard.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&guard.sa_mask);
        if (::sigaction(SIGSEGV, &guard, &g_segv_before) != 0)
            return false;
        if (::sigaction(SIGBUS, &guard, &g_bus_before) != 0) {
            ::sigaction(SIGSEGV, &g_segv_before, nullptr);
            return false;
        }
        return true;
    }();
    return installed && reading_handler_in_place();
}

// The pages from `from` up to `to`, `page` bytes each.
struct PageSpan {
    std::uintptr_t from, to, page;
};

// Reads a byte of each page of the span. (Not checked by the address
// sanitizer: the memory read may be the heap's free memory.)
[[gnu::noinline, gnu::no_sanitize_address]] void read_page_bytes(const PageSpan* span)
{
    for (std::uintptr_t at = span->from; at < span->to; at += span->page)
        (void)*reinterpret_cast<const volatile unsigned char*>(at);
}

// Reads a byte of each page from `from` up to `to` (page-aligned); false
// where a page is not mapped (the reading ends there). The memory may be
// another thread's, written meanwhile or given back: nothing is written,
// and a fault ends the reading.
bool read_pages(std::uintptr_t from, std::uintptr_t to)
{
    if (to <= from || !reading_guarded())
        return false;
    const PageSpan span{from, to, static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE))};
    sigjmp_buf back;
    if (sigsetjmp(back, 1) != 0)
        return false;
    t_reading_pages = &back;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    read_page_bytes(&span);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    t_reading_pages = nullptr;
    return true;
}

}  // namespace

bool global_memory::read_each_page(const void* data, std::size_t bytes)
{
    const Pages pages = pages_to_make_present(data, bytes);
    return read_pages(pages.from, pages.to);
}

bool global_memory::make_present_and_read(void* data, std::size_t bytes)
{
    return make_present(data, bytes) && read_each_page(data, bytes);
}

namespace {

// The end of the program's heap as last given huge pages (zero while its
// heap is not kept in them).
std::mutex g_heap_guard;
std::uintptr_t g_heap_advised_to = 0;
// Whether the heaps keep their freed memory (keep_heap_in_huge_pages).
std::atomic<bool> g_heap_kept{false};

}  // namespace

bool global_memory::heap_keeps_freed_memory() { return g_heap_kept.load(std::memory_order_relaxed); }

void global_memory::keep_heap_in_huge_pages(std::size_t reserve)
{
    constexpr std::size_t kLargestHeapBlock = std::size_t{32} << 20;
    constexpr std::size_t kGrowingBlock = std::size_t{1} << 20;
    if (reserve > kLargestHeapBlock * 16)
        return;
    ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargestHeapBlock));
    ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(reserve));
    ::mallopt(M_TOP_PAD, static_cast<int>(reserve));
    g_heap_kept.store(true, std::memory_order_relaxed);
    // A block larger than what the heap has left grows it by the block and
    // the pad: the range from the block to the heap's end is the reserve.
    // (An allocator not using the program break leaves it alone.)
    void* grown = ::malloc(kGrowingBlock);
    if (!grown)
        return;
    const auto from = reinterpret_cast<std::uintptr_t>(grown);
    const auto to = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    // (Advised before the block is given back: its address is not used
    // after.)
    if (to > from && to - from <= reserve + 2 * kGrowingBlock) {
        advise_huge_pages(grown, to - from);
        const std::lock_guard lock(g_heap_guard);
        g_heap_advised_to = to;
    }
    ::free(grown);
}

void global_memory::keep_heap_growth_in_huge_pages()
{
    // The break is read without a call into the kernel; the advice is asked
    // for only when the heap has grown since.
    const auto to = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    const std::lock_guard lock(g_heap_guard);
    if (g_heap_advised_to == 0 || to == g_heap_advised_to)
        return;
    // (A heap handed back below the mark is advised from its end when it
    // grows again.)
    if (to > g_heap_advised_to)
        advise_huge_pages(reinterpret_cast<void*>(g_heap_advised_to), to - g_heap_advised_to);
    g_heap_advised_to = to;
}

namespace {

// Makes the pages from `from` up to `to` present, their contents kept (a
// page present already is passed over). The kernel holds the process's map
// for reading while it does, and every other thread's mmap, munmap or brk
// (a large block taken or given back, the heap grown) waits for that hold
// to end: ranges made present behind go a piece at a time, each within one
// huge page, which bounds that wait (a fresh huge page takes 1-4 ms here, a
// range of many tens). The pages are read after (read_pages): the thread
// that writes them next finds them mapped on its side too. False when the
// pages could not be made present or read (the range no longer mapped).
bool make_piece_present(std::uintptr_t from, std::uintptr_t to)
{
#ifndef MADV_POPULATE_WRITE
    constexpr int MADV_POPULATE_WRITE = 23;
#endif
    return ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) == 0 && read_pages(from, to);
}

// The threads that make ranges present behind: a few, as the cores allow,
// the program's thread and its helpers keeping most of them.
std::size_t present_behind_threads()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(cores / 3, 1, 3);
}

// Ranges made present behind, in the order asked for, by a few threads of
// their own taking the pieces of the first range not yet all taken: a
// large range is made present on all of them at once (a fresh huge page
// takes 1-4 ms here to make present, and a drawing of a large plan asks for
// rooms of many tens of megabytes at its start, needed before it ends).
// Making a range present leaves its contents as they are, so its owner may
// write it meanwhile (the pages not yet present fault in as they would
// have anyway) and even let it go: making present what is no longer its
// memory changes nothing in it either.
class PresentBehind {
public:
    static PresentBehind* get()
    {
        static PresentBehind behind;
        return gone || forked ? nullptr : &behind;
    }

    void add(void* data, std::size_t bytes)
    {
        {
            std::lock_guard lock(mutex_);
            ranges_.push_back(Range{data, bytes});
            asked_.store(true, std::memory_order_relaxed);
            // (The first thread starts the others, off the asking thread.)
            if (workers_.empty())
                workers_.emplace_back([this] { run(true); });
        }
        wake_.notify_all();
    }

    void finish()
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return ranges_.empty(); });
    }

    // Drops the ranges starting in memory about to be let go: those not yet
    // begun are passed over, and those at work are left once the pieces at
    // work on them end, which this waits for (the memory's munmap would
    // wait for them anyway; a piece then never lands on memory mapped
    // there after).
    void forget(void* data, std::size_t bytes)
    {
        const auto from = reinterpret_cast<std::uintptr_t>(data);
        const auto in_it = [&](const Range& r) {
            const auto at = reinterpret_cast<std::uintptr_t>(r.data);
            return r.data && at >= from && at - from < bytes;
        };
        std::unique_lock lock(mutex_);
        for (auto r = ranges_.begin(); r != ranges_.end();) {
            if (!in_it(*r)) {
                ++r;
            } else if (r->busy == 0) {
                r = ranges_.erase(r);
            } else {
                // (One being resolved is left so once resolved.)
                r->at = r->to;
                r->resolved = true;
                ++r;
            }
        }
        done_.wait(lock, [&] { return std::none_of(ranges_.begin(), ranges_.end(), in_it); });
        if (ranges_.empty())
            done_.notify_all();
    }

    // Holds the threads back from new pieces (see PresentBehindHold).
    void hold()
    {
        std::lock_guard lock(mutex_);
        ++held_;
    }
    void release()
    {
        {
            std::lock_guard lock(mutex_);
            --held_;
        }
        wake_.notify_all();
    }

    // Whether a range was ever asked for (blocks let go before need not
    // look for theirs).
    static bool asked() { return asked_.load(std::memory_order_relaxed); }

    ~PresentBehind()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        // (The first thread may be starting the others: it has, once it
        // has been joined.)
        for (std::size_t i = 0;; ++i) {
            std::thread worker;
            {
                std::lock_guard lock(mutex_);
                if (i >= workers_.size())
                    break;
                worker = std::move(workers_[i]);
            }
            if (worker.joinable())
                worker.join();
        }
        gone = true;
    }

private:
    // A range asked for; one with no start is the first `bytes` of the
    // heap's free top, as it stands when the range's turn comes (resolved
    // then). Its pieces are taken from `at` on, `busy` of them at work.
    struct Range {
        void* data;
        std::size_t bytes;
        bool resolved = false, resolving = false;
        std::uintptr_t at = 0, to = 0;
        int busy = 0;
    };

    PresentBehind()
    {
        // A child forked from the program has no such threads: its ranges
        // fault in as they are written.
        ::pthread_atfork(nullptr, nullptr, [] { forked = true; });
    }

    // The first range with a piece to take, or one to resolve.
    std::list<Range>::iterator next_range()
    {
        return std::find_if(ranges_.begin(), ranges_.end(), [](const Range& r) {
            return r.resolved ? r.at < r.to : !r.resolving;
        });
    }

    // A range done with (let go or all present) once no piece of it is at
    // work.
    void end_if_done(std::list<Range>::iterator r)
    {
        if (r->resolved && r->at >= r->to && r->busy == 0) {
            ranges_.erase(r);
            done_.notify_all();
        }
    }

    void run(bool first)
    {
        if (first) {
            std::lock_guard lock(mutex_);
            for (std::size_t i = 1; i < present_behind_threads() && !stopping_; ++i)
                workers_.emplace_back([this] { run(false); });
        }
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || (held_ == 0 && next_range() != ranges_.end()); });
            if (stopping_)
                return;
            const auto r = next_range();
            if (!r->resolved) {
                r->resolving = true;
                ++r->busy;
                const std::size_t bytes = r->bytes;
                void* data = r->data;
                lock.unlock();
                const Pages pages = data ? pages_to_make_present(data, bytes) : heap_top(bytes);
                lock.lock();
                r->resolving = false;
                --r->busy;
                // (A range let go meanwhile is left so.)
                if (!r->resolved) {
                    r->resolved = true;
                    r->at = pages.from;
                    r->to = pages.to;
                }
                end_if_done(r);
                wake_.notify_all();
                continue;
            }
            // A piece within one huge page (one huge page where the range
            // is kept in them).
            const std::uintptr_t at = r->at;
            const std::uintptr_t end = std::min(r->to, (at + kHugePage) & ~(kHugePage - 1));
            r->at = end;
            ++r->busy;
            lock.unlock();
            const bool made = make_piece_present(at, end);
            // Between pieces the thread pauses a moment: a thread whose
            // mmap or munmap waited for the piece is woken as it ends, and
            // takes the map before the next piece holds it again.
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            lock.lock();
            --r->busy;
            // (A range no longer mapped is left.)
            if (!made)
                r->at = r->to;
            end_if_done(r);
        }
    }

    static Pages heap_top(std::size_t bytes)
    {
        // (What the heap grew by since it was last given huge pages is
        // given them first.)
        global_memory::keep_heap_growth_in_huge_pages();
        // The main heap's free top ends at the program break; its size is
        // what the heap could hand back (read under the heap's lock).
        const struct mallinfo2 heap = ::mallinfo2();
        const auto end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
        if (heap.keepcost == 0 || heap.keepcost > end)
            return {};
        const std::uintptr_t top = end - heap.keepcost;
        return pages_to_make_present(reinterpret_cast<void*>(top), std::min<std::size_t>(bytes, heap.keepcost));
    }

    static inline bool gone = false;
    static inline bool forked = false;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::list<Range> ranges_;
    static inline std::atomic<bool> asked_ = false;
    std::vector<std::thread> workers_;
    bool stopping_ = false;
    int held_ = 0;
};

}  // namespace

void global_memory::HugeBlockFree::operator()(void* data) const
{
    if (!data)
        return;
    // A block made present behind and let go before its turn came (or
    // while at work on it) is not made present after: its munmap does not
    // wait for the thread, nor the thread work for nothing.
    if (PresentBehind::asked())
        if (PresentBehind* behind = PresentBehind::get())
            behind->forget(data, bytes);
    ::munmap(data, std::max(bytes, reserved));
}

namespace {

// A block's addresses are held for it to grow into, up to this many times
// its size: a room that grows (the copies of a drawing larger than the last)
// then grows where it lies, at no cost, rather than having its pages moved
// (each huge page's move a flush of every processor's map of the memory).
constexpr std::size_t kRoomToGrow = 4;

// `bytes` of addresses, readable and writable, starting on a huge page and
// asked for huge pages; no memory is taken for them (nor counted against
// the system's) till written. Null when the system has none.
std::byte* map_huge(std::size_t bytes)
{
    constexpr int kProt = PROT_READ | PROT_WRITE, kFlags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
    // The kernel mostly starts a mapping of whole huge pages on a huge page:
    // taken at its size, such a block costs one mmap (each mmap and munmap
    // waits its turn at the process's map, behind any range being made
    // present). One that starts elsewhere is given back and mapped a huge
    // page larger, the part before the first huge page and after the block
    // given back.
    void* mapped = ::mmap(nullptr, bytes, kProt, kFlags, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    std::uintptr_t from = reinterpret_cast<std::uintptr_t>(mapped);
    if ((from & (kHugePage - 1)) != 0) {
        ::munmap(mapped, bytes);
        mapped = ::mmap(nullptr, bytes + kHugePage, kProt, kFlags, -1, 0);
        if (mapped == MAP_FAILED)
            return nullptr;
        const auto at = reinterpret_cast<std::uintptr_t>(mapped);
        from = (at + kHugePage - 1) & ~(kHugePage - 1);
        if (from > at)
            ::munmap(mapped, from - at);
        if (at + kHugePage > from)
            ::munmap(reinterpret_cast<void*>(from + bytes), at + kHugePage - from);
    }
    global_memory::advise_huge(reinterpret_cast<void*>(from), bytes);
    return reinterpret_cast<std::byte*>(from);
}

}  // namespace

global_memory::HugeBlock global_memory::huge_block(std::size_t bytes)
{
    if (bytes == 0 || bytes > SIZE_MAX / kRoomToGrow - 2 * kHugePage)
        return HugeBlock(nullptr, HugeBlockFree{});
    const std::size_t size = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    // (Where the system counts every address mapped, and has not that many
    // to spare, the block holds only its own.)
    std::size_t reserved = size * kRoomToGrow;
    std::byte* block = map_huge(reserved);
    if (!block) {
        reserved = size;
        block = map_huge(reserved);
    }
    if (!block)
        return HugeBlock(nullptr, HugeBlockFree{});
    return HugeBlock(block, HugeBlockFree{size, reserved});
}

bool global_memory::grow_huge_block(HugeBlock& block, std::size_t bytes)
{
    if (!block) {
        block = huge_block(bytes);
        return block != nullptr;
    }
    const HugeBlockFree had = block.get_deleter();
    if (bytes <= had.bytes)
        return true;
    if (bytes > SIZE_MAX / kRoomToGrow - 2 * kHugePage)
        return false;
    const std::size_t size = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    // Within the addresses held for it: nothing to map (their pages are
    // taken as they are written, zero).
    if (size <= had.reserved) {
        block.get_deleter().bytes = size;
        return true;
    }
    const std::size_t held = std::max(had.bytes, had.reserved);
    // (The pages it holds are made present whatever its new place: the
    // thread at work on them would find them moved.)
    if (PresentBehind::asked())
        if (PresentBehind* behind = PresentBehind::get())
            behind->forget(block.get(), had.bytes);
    // Where the addresses after it are free it grows in place; else its
    // pages are moved, in whole huge pages (kept huge), to a place of the
    // new size reserved a huge page larger, the reserve's ends given back.
    const auto grow_to = [&](std::size_t reserved) -> void* {
        void* grown = ::mremap(block.get(), held, reserved, 0);
        if (grown != MAP_FAILED)
            return grown;
        void* room = ::mmap(nullptr, reserved + kHugePage, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                            -1, 0);
        if (room == MAP_FAILED)
            return MAP_FAILED;
        const auto at = reinterpret_cast<std::uintptr_t>(room);
        const std::uintptr_t to = (at + kHugePage - 1) & ~(kHugePage - 1);
        grown = ::mremap(block.get(), held, reserved, MREMAP_MAYMOVE | MREMAP_FIXED, reinterpret_cast<void*>(to));
        if (grown == MAP_FAILED) {
            ::munmap(room, reserved + kHugePage);
            return MAP_FAILED;
        }
        if (to > at)
            ::munmap(room, to - at);
        if (at + kHugePage > to)
            ::munmap(reinterpret_cast<void*>(to + reserved), at + kHugePage - to);
        return grown;
    };
    // (Where the system has not the addresses to hold for growing, as
    // huge_block, it holds only its own.)
    std::size_t reserved = size * kRoomToGrow;
    void* grown = grow_to(reserved);
    if (grown == MAP_FAILED) {
        reserved = size;
        grown = grow_to(reserved);
    }
    if (grown == MAP_FAILED)
        return false;
    advise_huge(grown, reserved);
    (void)block.release();
    block = HugeBlock(static_cast<std::byte*>(grown), HugeBlockFree{size, reserved});
    return true;
}

global_memory::PresentBehindHold::PresentBehindHold()
{
    // (Nothing to hold in a child forked from the program: it makes its
    // ranges present itself.)
    if (PresentBehind* behind = PresentBehind::get()) {
        behind->hold();
        held_ = true;
    }
}

global_memory::PresentBehindHold::~PresentBehindHold()
{
    if (held_)
        if (PresentBehind* behind = PresentBehind::get())
            behind->release();
}

void global_memory::make_present_behind(void* data, std::size_t bytes)
{
    if (PresentBehind* behind = PresentBehind::get())
        behind->add(data, bytes);
    else
        make_present(data, bytes);
}

std::size_t global_memory::memory_threads_behind() { return present_behind_threads() + 1; }

void global_memory::make_heap_present_behind(std::size_t bytes)
{
    // A block below the size the heap hands to blocks of their own
    // (keep_heap_in_huge_pages) comes from where the heap's next blocks
    // come from, its free top mostly; given back at once, the block joins
    // that free memory again, its pages made present meanwhile.
    constexpr std::size_t kLargest = (std::size_t{32} << 20) - (std::size_t{1} << 20);
    bytes = std::min(bytes, kLargest);
    if (bytes == 0)
        return;
    void* block = ::malloc(bytes);
    if (!block)
        return;
    // (Made present in huge pages where the block grew the heap.)
    keep_heap_growth_in_huge_pages();
    make_present_behind(block, bytes);
    ::free(block);
}

void global_memory::make_heap_top_present_behind(std::size_t bytes)
{
    // (A child forked from the program leaves it to its first writes.)
    if (PresentBehind* behind = PresentBehind::get(); behind && bytes != 0)
        behind->add(nullptr, bytes);
}

void global_memory::finish_making_present()
{
    if (PresentBehind* behind = PresentBehind::get())
        behind->finish();
}

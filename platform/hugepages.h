#pragma once
#include <cstddef>
#include <memory>

namespace global_memory {
// Whether the program asks for huge pages behind its large ranges
// (huge_pages_pay): found once, from the system's devices and, where those
// hand freed memory back to a host, from the first write of a few fresh
// small pages (a fraction of a millisecond), unless set by
// ask_for_huge_pages. Redraws that read tens of megabytes again and again
// run 10-25 % faster in huge pages.
bool huge_pages_asked();
// Whether huge pages cost less than small ones, given whether the system
// hands the memory freed back to a host (a virtual machine's balloon
// reporting free pages) and what the first write of a fresh small page
// costs (small_page_first_write_us). Where memory is not handed back, a
// huge page costs less than its small pages. Where it is, a huge page is
// taken from memory handed back and its first touch waits for the host to
// back all of it anew: 20-30 ms for 2 MB on a machine whose small pages
// cost 1-2 microseconds each (under a millisecond for the same 2 MB, and
// the first calls after opening a project take three times as long), but
// 2-4 ms on one that keeps its own copy of the process's page tables, where
// each small page costs 8-13 microseconds and a trip to the host again at
// the program's first access after the kernel made it present (huge pages
// there open a large project in a quarter less processor time). So there
// huge pages pay only where small pages are found that dear.
bool huge_pages_pay(bool free_pages_handed_back, double small_page_us);
// The least time, in microseconds, the first write of a fresh small page
// took, over `pages` pages mapped for it and given back after; 0 where no
// memory could be mapped.
double small_page_first_write_us(int pages);
// Has huge pages asked for (or not) from now on, whatever the system's
// devices say (ranges advised before are left as they are).
void ask_for_huge_pages(bool asked);
// Whether one of the virtio devices under `devices` (as
// /sys/bus/virtio/devices lists them) is a memory balloon reporting free
// pages to its host.
bool free_pages_reported(const char* devices);
// Advises a range for huge pages where they are asked for, and against
// them where not (so that a system giving huge pages unasked leaves them
// out too); madvise's result.
int advise_huge(void* data, std::size_t bytes);
// Asks for huge pages behind a picture-sized range of memory not yet
// touched (smaller ranges are left alone), where the program asks for them
// (advise_huge): its first writes then fault once per 2 MB, not once per
// page.
void advise_huge_pages(void* data, std::size_t bytes);
// Makes the pages of a range of memory about to be written present at once
// (their contents unchanged), where a range of some size would otherwise
// take a page fault for each page on its first write; the pages wholly in
// the range are made present, and a small range is left alone. Safe on any
// memory the program holds. Other threads' mmap and munmap wait while it
// works. False when nothing was made present (a small range, or a kernel
// without the call).
bool make_present(void* data, std::size_t bytes);
// A block of memory of its own (not from the heap) for at least `bytes`,
// starting on a huge page and asked for huge pages where the program asks
// for them (huge_pages_asked): its first writes then fault once per 2 MB,
// whatever the heap held before. Its contents are zero.
// Null when the system has none. A block let go while it waits to be made
// present behind (make_present_behind), or is being made present, is not
// made present after. The addresses after it, up to `reserved` bytes from
// its start, are held for it to grow into (no memory, only addresses).
struct HugeBlockFree {
    std::size_t bytes = 0;
    std::size_t reserved = 0;
    void operator()(void* data) const;
};
using HugeBlock = std::unique_ptr<std::byte[], HugeBlockFree>;
HugeBlock huge_block(std::size_t bytes);
// Makes a block (huge_block's) hold at least `bytes`, what it holds and the
// pages present in it kept: grown where it lies, into the addresses held
// for it (its ranges made present behind stay asked for) or the free ones
// after it, or moved whole to where it fits (its pages moved, not copied),
// starting on a huge page again. A block with nothing is made anew. A
// block moved that waited to be made present behind, or was being made
// present, is no longer: ask again for the block grown. False, the block
// as it was, where the system has no room for it.
bool grow_huge_block(HugeBlock& block, std::size_t bytes);
// Makes a range present as make_present does, on threads of their own: a
// block about to be needed (a picture-sized room for the next drawing)
// then costs the thread that writes it first no page faults. Its owner may
// write the range or let it go meanwhile. Ranges are made present in the
// order asked for, a huge page at a time, a few threads taking the pieces
// of the same range (a large one is ready sooner), each pausing between
// its pieces: a large range holds up another thread's mmap or munmap (both
// wait while a piece is made present) for a piece, not for all of it.
void make_present_behind(void* data, std::size_t bytes);
// Makes the memory the program's heap gives out next, about `bytes` of it,
// present as make_present_behind does: a drawing about to take much new
// memory from the heap (every record of a large plan made anew) then
// finds it present rather than faulting it in as it writes. Nothing the
// heap holds changes.
void make_heap_present_behind(std::size_t bytes);
// How many threads of its own the memory work behind the program's threads
// may keep busy at once: those that make ranges present behind, and the
// one that lets go behind (global_memory::let_go_behind).
std::size_t memory_threads_behind();
// Makes about the first `bytes` of the free memory at the top of the
// program's heap present as make_present_behind does, without taking a
// block from the heap: the thread that asks writes nothing (a block taken
// and given back would write its ends, faulting a fresh huge page there on
// the asking thread). Opening a large project then readies what it and the
// plan's first drawing take from the heap while it reads and builds, off
// the program's thread. Only what the heap holds already (up to its end)
// is made present: it is not grown. Nothing the heap holds changes.
void make_heap_top_present_behind(std::size_t bytes);
// While one lives, the threads making ranges present behind start no new
// piece: the ranges asked for meanwhile (and those waiting) are taken once
// the last ends. A thread about to take or give back several blocks at
// once (the rooms a drawing makes at its start: its mmap, munmap, mremap
// and brk each wait while a piece is made present) holds them back and
// asks for its ranges in the meantime; then only the pieces at work as it
// began hold it up. Not to be held across finish_making_present.
class PresentBehindHold {
public:
    PresentBehindHold();
    ~PresentBehindHold();
    PresentBehindHold(const PresentBehindHold&) = delete;
    PresentBehindHold& operator=(const PresentBehindHold&) = delete;

private:
    bool held_ = false;
};
// Reads a byte of each page wholly in a range, from the program's side of
// its mapping: on a virtual machine that keeps its own copy of the
// program's page tables, a page the kernel made present (make_present)
// enters that copy only at the program's first access to it, which waits
// for the host some microseconds (as long as a page fault), however
// present the page is. The threads making ranges present behind read
// their pages so, and the thread writing them next finds them mapped. A
// range let go meanwhile is safe to read: where a page is no longer mapped
// the fault is caught and the reading ends there. False then, and for a
// small range (as make_present).
bool read_each_page(const void* data, std::size_t bytes);
// make_present, then read_each_page over the same range: the range is
// ready for the next thread that writes it, on either side of its mapping.
// False where either could not be done.
bool make_present_and_read(void* data, std::size_t bytes);
// Waits until every range asked for is present (for tests).
void finish_making_present();
}  // namespace global_memory

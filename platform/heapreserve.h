#pragma once
#include <cstddef>
#include <functional>

namespace global_memory {
// Sets the heap up for a program that builds large models: blocks up to
// 32 MB come from the heap, freed memory is kept for reuse rather than
// handed back, and the heap grows by `reserve` bytes at a time, the range
// reserved now given huge pages where the program asks for them
// (huge_pages_asked). The model's first touches of its memory then fault
// once per 2 MB, not once per page. Call it once, early.
void keep_heap_in_huge_pages(std::size_t reserve);
// Whether keep_heap_in_huge_pages has set the heaps up: their freed memory
// (blocks under 32 MB) is kept for reuse, not handed back.
bool heap_keeps_freed_memory();
// Gives huge pages to what the program's heap grew by since the last call
// (or since it was set up), where keep_heap_in_huge_pages set it up: the
// heap grows past its first reserve as a large project is opened and
// drawn, and memory a drawing takes from the new part then faults once per
// 2 MB, as in the reserve, and is made present ahead
// (make_heap_present_behind) in huge pages too. Cheap while the heap has
// not grown; safe on any thread.
void keep_heap_growth_in_huge_pages();
// Gives huge pages to the heap the calling thread takes its blocks from,
// when that is a heap of the thread's own (a worker's, not the program's
// heap above): what a worker builds (a roof's planes, a panel layout and
// its key) then faults once per 2 MB as the program's heap does, not once
// per page. A heap once given them keeps them for every thread that takes
// it after. Cheap after the first call on a thread; safe on any thread.
// True when the heap is the thread's own (given huge pages where the
// program asks for them, advised against them where not).
bool keep_thread_heap_in_huge_pages();
// Makes about `bytes` of room in the calling thread's own heap present
// (see keep_thread_heap_in_huge_pages) while the thread has nothing else to
// do: a block is taken from the heap, written a huge page at a time and
// given back, the heap keeping what it took (it hands back no freed top
// smaller than its trim threshold, which keep_heap_in_huge_pages sets to
// the reserve). The next blocks the thread takes, up to that size, then
// fault nothing: on a machine that hands freed memory back to its host,
// the first touch of a fresh page is dear. leave() is asked between huge
// pages: when it says true the block is given back at once and false is
// returned. Nothing is done (and true returned) where the room would not be
// kept: a heap not the thread's own, a block that
// does not come from it (the heap not set up to keep such blocks).
bool make_thread_heap_room_present(std::size_t bytes, const std::function<bool()>& leave);
// Makes the next `ahead` bytes the calling thread's own heap gives out
// present, and their pages read (see read_each_page), where they are not
// yet: a worker about to take fresh blocks for its next job then takes them
// in memory made present in one call, at about half what a fault a page
// costs where the first touch of a fresh page is dear. Asked before each
// job, it costs a block taken and given back while the heap's next memory
// lies in what was made last. Nothing is done on a heap not the thread's
// own (the program's heap has its rooms made ahead), nor before the heaps
// are set up to keep their freed memory (keep_heap_in_huge_pages): a heap
// that hands back its freed top would hand back what was made.
void keep_thread_heap_top_present(std::size_t ahead);
}  // namespace global_memory

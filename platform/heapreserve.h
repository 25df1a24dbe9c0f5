#pragma once
#include <cstddef>

namespace global_memory {
// Sets the heap up for a program that builds large models: blocks up to
// 32 MB come from the heap, freed memory is kept for reuse rather than
// handed back, and the heap grows by `reserve` bytes at a time, the range
// reserved now given huge pages. The model's first touches of its memory
// then fault once per 2 MB, not once per page. Call it once, early.
void keep_heap_in_huge_pages(std::size_t reserve);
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
void keep_thread_heap_in_huge_pages();
}  // namespace global_memory

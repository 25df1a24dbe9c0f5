#pragma once
#include <cstddef>

namespace global_memory {
// Sets the heap up for a program that builds large models: blocks up to
// 32 MB come from the heap, freed memory is kept for reuse rather than
// handed back, and the heap grows by `reserve` bytes at a time, the range
// reserved now given huge pages. The model's first touches of its memory
// then fault once per 2 MB, not once per page. Call it once, early.
void keep_heap_in_huge_pages(std::size_t reserve);
}  // namespace global_memory

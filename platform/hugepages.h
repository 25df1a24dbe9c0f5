#pragma once
#include <cstddef>

namespace global_memory {
// Asks for huge pages behind a picture-sized range of memory not yet
// touched (smaller ranges are left alone): its first writes then fault
// once per 2 MB, not once per page.
void advise_huge_pages(void* data, std::size_t bytes);
// Makes the pages of a range of memory about to be written present at once
// (their contents unchanged), where a range of some size would otherwise
// take a page fault for each page on its first write; the pages wholly in
// the range are made present, and a small range is left alone. Safe on any
// memory the program holds. False when nothing was made present (a small
// range, or a kernel without the call).
bool make_present(void* data, std::size_t bytes);
}  // namespace global_memory

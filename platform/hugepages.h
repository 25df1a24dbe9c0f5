#pragma once
#include <cstddef>

namespace global_memory {
// Asks for huge pages behind a picture-sized range of memory not yet
// touched (smaller ranges are left alone): its first writes then fault
// once per 2 MB, not once per page.
void advise_huge_pages(void* data, std::size_t bytes);
}  // namespace global_memory

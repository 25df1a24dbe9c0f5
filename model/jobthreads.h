#pragma once
// Independent jobs run on several threads at once: work(i) for every i in
// [0, count), each on one of up to `threads` threads (the caller's among
// them; helpers are started only for jobs enough to share). Each job must
// touch only what is its own; whatever it reports is kept for the caller's
// thread (see DeferredMessages).
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include "platform/heapreserve.h"

template <class Work>
void run_jobs_on_threads(std::size_t count, std::size_t threads, Work&& work)
{
    const std::size_t helpers = count < 2 || threads < 2 ? 0 : std::min(threads - 1, count - 1);
    std::atomic<std::size_t> next{0};
    auto run = [&] {
        for (std::size_t at = next++; at < count; at = next++)
            work(at);
    };
    std::vector<std::thread> pool;
    pool.reserve(helpers);
    // What a helper's jobs leave for the program lies in the helper's own
    // heap: given huge pages, as the program's heap is, it is not faulted
    // in a page at a time.
    for (std::size_t i = 0; i < helpers; ++i)
        pool.emplace_back([&run] {
            global_memory::keep_thread_heap_in_huge_pages();
            run();
        });
    run();
    for (std::thread& t : pool)
        t.join();
}

#pragma once
#include <memory>

namespace global_memory {
// Lets go of what it is given (the caller's share of it) on a thread of its
// own, in the order given: a structure of many small blocks (the strips a
// count cut, most of their pieces made on the helpers' heaps) would hold
// the caller as long as a redraw while it is freed block by block. The
// thread is made once and kept. Where it cannot be had (or in a child
// forked from the program), what is given is let go on the caller's thread.
void let_go_behind(std::shared_ptr<void> what);
// Makes that thread now, where it is not made yet. Making a thread maps its
// stack, and mapping waits for every page fault under way in the program:
// made in the middle of a drawing whose helpers fault in fresh memory, it
// holds the caller for tens of milliseconds. The program makes it first
// thing.
void start_letting_go_behind();
// The program's memory set up as the program sets it up first thing: the
// heap kept with a reserve of 64 MB, in huge pages where the program asks
// for them (huge_pages_asked; an open project of a thousand sections, its
// plan drawing and its windows' pictures take some tens of megabytes, most
// of it first touched while the project opens: see
// keep_heap_in_huge_pages) and the thread that lets go behind made
// before any drawing's threads fault in memory. The benchmarks that time
// the program's first calls set theirs up the same way.
void set_up_program_memory();
// Waits until everything given so far is let go (for tests).
void finish_letting_go();
}  // namespace global_memory

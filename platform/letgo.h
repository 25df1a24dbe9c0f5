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
// Waits until everything given so far is let go (for tests).
void finish_letting_go();
}  // namespace global_memory

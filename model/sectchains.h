#pragma once
// Connection chains and moves in the section tree.
//
// Regular sections can be joined into chains (a doubly linked run through
// the previous/next connected fields); the chain's head, the member
// without a previous one, governs the coverage defaults of every member.
// A damaged chain that loops back on itself ends where it repeats.
#include <vector>

// The number of the head of the chain of section number (number itself
// when unconnected, -1 for no such section).
int chain_head_number(int number);
// The number of the last member of the chain, following the next links
// from section number (-1 for no such section).
int chain_tail_number(int number);
// The members of the chain that holds section number, head first.
std::vector<int> chain_members(int number);

// Appends the chain headed by head behind the tail of the chain that holds
// section number: the tail's next and head's previous are linked. Nothing
// happens when both are in one chain. 1 when linked.
int append_chain(int number, int head);

// Takes section number out of the section tree and out of its chain:
// whatever pointed at it as previous or next connected section, first
// child or next sibling points past it. Its own fields are left as they
// are for the caller to set.
void s_unlink_section(int number);

// Hangs section number (already unlinked) as the first child of parent,
// unconnected and without children.
void hang_under(int number, int parent);

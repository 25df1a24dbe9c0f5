#pragma once
// Copy of a section subtree (command 3008 and the Mirror Roof Section
// mode): the current section with everything below it in the section
// tree and, for a member of a connection chain, every member with theirs,
// copied (and reflected about a line when mirroring) into new sections;
// the copies of a chain are linked into a new chain. The copy becomes the
// current section for Move Roof Section to place it.
#include "geometry/plangeom.h"
#include "platform/win32.h"

// The bounds of a copy's working buffers.
inline constexpr int COPY_OUTLINE_MAX = 500;
inline constexpr int COPY_LOWAREA_MAX = 500;
inline constexpr int COPY_DETAILS_MAX = 3000;

// Copies the current section, its chain and their subtrees; with mirror 1
// every copied point is reflected about the line a-b. 1 when at least the
// first section was copied (the copy is then current), 0 otherwise.
int copyroof_fn(HWND window, int mirror, const PNT2D& a, const PNT2D& b);

// The current section, then each of its children in order, recursively.
// copy_number holds on return the number of this section's copy; lone 1
// for a section that is no chain member.
int copy_subtree(HWND window, int depth, int first_child, int& copy_number, int mirror, const PNT2D& a,
                 const PNT2D& b, int lone);

// The current section alone, linked under (first_child 1) or after the
// section copy_number; on success copy_number is the new section's number
// and the new section is current.
int copy_section(HWND window, int depth, int first_child, int& copy_number, int mirror, const PNT2D& a,
                 const PNT2D& b, int lone);

// The name of a child's copy (out: 21 bytes). A child ROOF1C1 of ROOF1
// copied under ROOF2 becomes ROOF2C1.
void copy_childname(const char* source_parent, const char* source_name, const char* new_parent, char* out);

// 1 when reflecting every point of the current section's chain and their
// subtrees about a-b keeps each at x >= 0 and y >= 0.
int mirror_stays_positive(const PNT2D& a, const PNT2D& b);

#pragma once
// The plot preview's blocks: everything a plot pass draws is also recorded
// into one of twelve display lists, each with an offset the user changes by
// dragging the block on the preview; the offsets apply to the next pass and
// can be saved into the project's header layout.
#include <cstdint>

#include "platform/win32.h"

// The printable rectangle of the sheet in preview pixels; the bands
// outside it are shaded on every redraw.
void pp_setprintable(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
// Shades the four bands outside the printable rectangle (nothing without
// one or without a surface).
void pp_drawmargins(HDC preview);

#pragma once
// The fonts of the plan's dimension and note texts and of plot texts.
#include <memory>

#include "platform/gdi.h"

// A new font description: which 0 the dimension text, 1 the note text, 2
// the plot text of the current output device and plot size. Height and
// width are pixels (at least 1); the escapement is left to the drawing.
std::unique_ptr<LOGFONTA> create_dimenfont(int which);
// The HPGL plotter model (0 small, 1 large) whose scaling points size the
// plot text; installed by the plot output (large until then).
void install_dimenfont_plotter(int (*model)());

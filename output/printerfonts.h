#pragma once
// The printer font list filled from a printer's device context (the list
// itself, its combo filler and "SelectFontDlg" are model/fontlist.h).
#include "model/fontlist.h"

// Under the wait cursor, empties the font list and fills it with the face
// names of the report printer (printer 0) or the plot printer (1): every
// family of the ANSI character set, only the modern (fixed-pitch) family
// when fixed_pitch_only is 1, each name once whatever its case, newest
// first. Returns 1; 0 with the list empty when no device context can be
// made for the printer (its failure was shown).
int enum_printerfonts(int fixed_pitch_only, int printer);

#pragma once
// The title block's header sheets: the Header Layout sheet (one page per
// plot size A..E, each a grid of the header records) and the Header Notes
// sheet (the five note files HDRNOTE1.TXT .. HDRNOTE5.TXT).
#include "platform/win32.h"

// The Header Layout sheet. defaults 1 edits DEFMULT.HDR of the
// auxiliary-files directory ("Setup Default Header Layout"), 0 the open
// project's MULT.HDR ("Project Header Layout"); page is the page to open on
// (0..4 for A..E, -1: the page last left); disable 1 disables the
// plan-image window and the world map while the sheet is open; editorlist
// 1 edits the title block editor's header list instead of a file (the
// editor's "Setup Default Header Layout" entry calls
// header_layout_sheet(dialog, 1, plot_size, 0, 1)). Returns 1 when OK was
// pressed and the records were stored, else 0.
int header_layout_sheet(HWND parent, int defaults, int page, int disable, int editorlist);

// The page procedure of the Header Layout sheet's five pages (page 0..4).
INT_PTR HdrPageHandler(HWND page, UINT message, WPARAM wparam, LPARAM lparam, int p);
// Builds the sheet's record list from the open header file (live records
// in file order) or from the title block editor's list; 1 on success.
int init_hdrrec_list(int editorlist);
// The "&Add Header Line" button of page p: a new record at the end of the
// list and a new last row on every page shown so far. 1 when added.
int ps_hdrlayout_add(int p);

// The Header Notes sheet: defaults 1 edits the auxiliary directory's notes
// ("Setup Default Header Notes"), 0 the open project's ("Project Header
// Notes"). 0 without a project (after "No Project is Currently Open."),
// else 1 after the sheet closed.
int header_notes_sheet(HWND parent, int defaults);

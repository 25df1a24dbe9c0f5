#pragma once
// Operations the project dialogs and the file preview call whose own
// parts come later; each does nothing (recorded while the tests record
// seams) until its owner replaces it.
#include "platform/win32.h"

// The section summary listing "pr_sec.txt", printed (option 0 compressed,
// 1 expanded).
void secsumm_rep(int option);

// The DXF underlay reader as the file preview uses it: the program's
// underlay lists set aside (1) or put back (0), the preview's own list
// read from a file (1 when something was read), fitted so that its larger
// extent is 10000 units placed at 100000, drawn, and freed.
void dxf_setaside_lists(int aside);
int readin_dxffile(const char* path);
void fit_dxfimage(int flag);
void draw_dxfimage(HDC dc, double offset, int rop, int flag);
int dxflist_empty();
void free_dxflist();

#pragma once
// Small plan-view helpers on the active view window.
#include "platform/win32.h"

// 1 when the world point lies strictly inside the active world window
// (whichever way its axes run), else 0.
int pnt_in_window(double x, double y);

// The point marker: a circle of radius about 10 pixels around the world
// point, drawn with the black pen in R2_NOT, so drawing it twice erases
// it. The previous raster operation is restored; the pen stays selected.
void draw_pntmarker(HDC dc, double x, double y);

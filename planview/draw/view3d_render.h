#pragma once
// Drawing of the 3D view's scene: one frame of the hidden-surface tree,
// back to front, into the screen's back buffer, a printer or a picture.
#include "platform/win32.h"

inline constexpr int VIEW3D_SCREEN = 0;
inline constexpr int VIEW3D_PRINTER = 1;
inline constexpr int VIEW3D_PICTURE = 2;

// Draws the scene centred on (cx, cy), `size` pixels covering view_span;
// grid dots are `scale` pixels square. The caller has set the view, the
// limits and the shading brushes and pens. For the screen the state's
// drawn_rect receives the pixel extents drawn.
void render_view3d(HDC dc, int target, int cx, int cy, int size, int scale);
// Sets size x size pixels from (x, y) to black.
void draw_grid_dot(HDC dc, int x, int y, int size);
// Printer pixels per screen pixel, at least 1.
int printer_pixel_scale(HDC printer);
